// Icon locations as the key store holds them: split, unquoted, expanded and looked up.
#include "wincustom/cicons_model.h"

#include <QString>
#include <cstddef>
#include <cstdint>

namespace {
class FixedFolders : public glint::TWinServices {
public:
    QString WindowsFolder() const override { return QStringLiteral("/nonexistent-windows/"); }
    QString SystemFolder() const override { return QStringLiteral("/nonexistent-windows/System32/"); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FixedFolders services;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)glint::ParseIconLocation(text, services);
    (void)glint::ExpandShellVars(text, QStringLiteral("C:\\WINDOWS"));
    return 0;
}
