// Language files from outside: message lines, form sections and their value syntax, and the
// texts they give filled with arguments.
#include "appbase/model/texts.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = glint::SplitLanguageLines(glint::DecodeLanguageFile(bytes));
    glint::LoadMessagesFromLines(lines);
    for (int i = 1; i <= glint::kMessageCount; ++i)
        (void)glint::FormatText(glint::MsgText(i), {QStringLiteral("x"), int64_t(7)});
    glint::ResetMessageTexts();
    const glint::TFormSection section = glint::ParseFormSection(lines, QStringLiteral("fmMain"));
    for (const auto& [name, value] : section.Entries) {
        QStringList items;
        QString rest, caption, hint;
        glint::SplitItemsValue(value, items, rest);
        glint::SplitCaptionHint(value, caption, hint);
        if (!value.contains(QLatin1Char('|')) && hint != value)
            std::abort();
    }
    return 0;
}
