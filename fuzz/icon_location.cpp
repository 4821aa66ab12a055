// Icon locations as the key store holds them: split, unquoted, expanded and looked up; file-type
// locations; and a folder's icon read from a desktop.ini made of the same bytes.
#include "wincustom/model/customizeicons_model.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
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
    static QTemporaryDir folder;
    static glint::TCustomIconsModel model(services, folder.path() + QStringLiteral("/registry.reg"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    (void)glint::ParseIconLocation(text, services);
    (void)glint::ExpandShellVars(text, QStringLiteral("C:\\WINDOWS"));
    (void)glint::ParseTypeIconLocation(text, services);
    QFile ini(folder.path() + QStringLiteral("/desktop.ini"));
    if (ini.open(QIODevice::WriteOnly | QIODevice::Truncate) && ini.write(bytes) == bytes.size()) {
        ini.close();
        (void)model.GetFolderIconLocation(folder.path());
        try {
            model.CheckNotSystemFolder(folder.path());
        } catch (const glint::Exception&) {
            // A shell class folder: refused, as it should be.
        }
    }
    return 0;
}
