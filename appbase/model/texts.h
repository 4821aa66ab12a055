#pragma once
// The message texts with their English defaults, replaceable by position from a language file,
// and the widget-free half of the language engine: reading language files, the form sections and
// their value syntax, the icon and cursor wordings, and filling "%s"/"%d" into a text safely.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <variant>
#include <vector>

namespace glint {

constexpr int kMessageCount = 122;

// Positions of the texts the shell shows itself (from 1).
enum TMessageId : int {
    msgNone = 1,
    msgPaints = 14,
    msgWindowSelection = 15,
    msgInformation = 24,
    msgWarning = 25,
    msgError = 26,
    msgNewIcon = 47,
    msgNewIconLibrary = 48,
    msgConfirmation = 50,
    msgOK = 91,
    msgCancel = 92,
    msgApply = 93,
    msgHelp = 94,
    msgTrueColorWarning = 102,
};

// The current text of a position 1..kMessageCount; empty outside.
QString MsgText(int position);
void SetMsgText(int position, const QString& text);
// Every text back to its English default.
void ResetMessageTexts();

// The selected language; empty means the built-in texts.
extern QString Language;
// The language file of a name: program folder + "Language/" + name + ".lng".
QString LanguageFileName(const QString& name);

// Language files are UTF-8, or Windows-1252 when they are not valid UTF-8.
QString DecodeLanguageFile(const QByteArray& bytes);
QStringList SplitLanguageLines(const QString& text);
// Reads and splits a language file; false when it cannot be read.
bool ReadLanguageFile(const QString& fileName, QStringList& lines);

// Fills the texts from the lines after the exact line "[Messages]", one position per line.
void LoadMessagesFromLines(const QStringList& lines);
void LoadMessages(const QString& fileName);

struct TFormSection {
    bool Found = false;
    bool HasCaption = false;
    QString Caption;
    // Component names in lower case with their trimmed values, in file order.
    std::vector<std::pair<QString, QString>> Entries;
};
// The section "[" + formName + "]" up to its first empty line.
TFormSection ParseFormSection(const QStringList& lines, const QString& formName);

// "caption|hint"; without "|" the whole value is the hint.
void SplitCaptionHint(const QString& value, QString& caption, QString& hint);
// "item!item!...!||rest": the items (empty ones kept, a trailing empty one dropped) and the rest.
// False when the value has no "!||".
bool SplitItemsValue(const QString& value, QStringList& items, QString& rest);

QString IconToCursorWording(const QString& text);
QString CursorToIconWording(const QString& text);

// Fills "%s" with text and "%d" with number arguments in order; "%%" is one "%". A placeholder
// without a matching argument, or of another kind, stays as written, so a translated text with
// other placeholders reads wrong but never reads a missing argument.
using TFormatArg = std::variant<QString, int64_t>;
QString FormatText(const QString& pattern, std::initializer_list<TFormatArg> args);

} // namespace glint
