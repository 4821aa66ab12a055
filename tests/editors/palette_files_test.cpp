// The palette menu's open and save dialogs on an editor: the type lists the user is offered, and
// a saved palette written in the chosen type's format under a name that carries its extension.
#include "appbase/model/settings.h"
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/MainHarness.h"

#include "canvas/palettefiledialogs.h"
#include "appbase/appexception.h"
#include "shell/mainwindow.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace glint {
namespace {

// Reads the entries from the dialog's own type box, so the tests compare the text a user sees. A
// dialog without a fileTypeCombo child gives an empty list, which fails the callers' comparison
// instead of crashing.
QStringList TypeListShown(QDialog& d)
{
    QStringList shown;
    auto* combo = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    for (int i = 0; combo && i < combo->count(); ++i)
        shown << combo->itemText(i);
    return shown;
}

// A file that can't be opened reads as empty, so the caller's one check for emptiness covers a
// missing file and an empty one.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct PaletteMenu : ::testing::Test {
    void SetUp() override
    {
        // Set before the window is built, so that messages raised during its construction are
        // collected too.
        SetExceptionHandler([this](const QString& m) { errors << m; });
        window.emplace();
        ASSERT_TRUE(window->New("aFileNewIcon"));
    }
    void TearDown() override
    {
        // The window goes first, while the handler still collects what its closing raises. The
        // handler captures this fixture, so it is removed before the fixture dies.
        window.reset();
        SetExceptionHandler({});
        EXPECT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    }
    // Optional so that SetUp and TearDown, not the fixture's own lifetime, decide when the window
    // is built and destroyed.
    std::optional<test::MainWithEditors> window;
    QTemporaryDir dir;
    QStringList errors;
};

TEST_F(PaletteMenu, OpenOffersThePaletteAndPictureTypes)
{
    QStringList shown;
    window->main->DialogRunner = [&](QDialog& d) {
        shown = TypeListShown(d);
        // Rejected ends the run after the list is read, with no file chosen.
        return int(QDialog::Rejected);
    };
    // QAction::trigger() does nothing on a disabled action, so the idle update runs first.
    window->main->UpdateUIOnIdle();
    window->main->Action(QStringLiteral("aPalOpen"))->trigger();
    EXPECT_EQ(shown, QStringList({QStringLiteral("Palettes and images (*.pal;*.act;*.bmp;*.gif)"),
                                  QStringLiteral("Palettes (*.pal;*.act;*.rc)"),
                                  QStringLiteral("Images (*.bmp;*.gif;*.png;*.ico)"),
                                  QStringLiteral("Microsoft\u00AE palette (*.pal)"),
                                  QStringLiteral("Color tables (*.act)"),
                                  QStringLiteral("Color table resource (*.rc)"), QStringLiteral("All files (*.*)")}));
}

TEST_F(PaletteMenu, SaveWritesTheChosenTypeAndAddsItsExtension)
{
    const struct {
        // Index into the save dialog's name filters, in the order asserted below: 3 is GIF, 4 is
        // PNG.
        int entry;
        const char* typed;
        const char* written;
        // Empty where no signature is checked: startsWith() accepts an empty prefix, so those
        // types get their own checks on size or text.
        QByteArray starts; // the format's first bytes
    } cases[] = {
        {0, "plain", "plain.pal", QByteArray("RIFF")},
        {1, "table", "table.act", QByteArray()}, // 768 raw colour bytes, checked below
        {3, "strip", "strip.gif", QByteArray("GIF8")},
        {4, "swatch.pal", "swatch.pal.png", QByteArray("\x89PNG")},
        {5, "consts", "consts.pas", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        // Fresh for each case, so a dialog that never came up leaves it empty and fails the
        // comparison.
        QStringList shown;
        window->main->DialogRunner = [&](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            shown = TypeListShown(d);
            fd.selectNameFilter(fd.nameFilters().value(c.entry));
            fd.selectFile(dir.filePath(QLatin1String(c.typed)));
            // Accepted is returned without calling accept(), so the file dialog's own checks on
            // accepting don't run here.
            return int(QDialog::Accepted);
        };
        window->main->UpdateUIOnIdle();
        window->main->Action(QStringLiteral("aPalSave"))->trigger();
        EXPECT_EQ(shown, QStringList({QStringLiteral("MS\u00AE Palette (*.pal)"), QStringLiteral("Color Table (*.act)"),
                                      QStringLiteral("Color Table Resource (*.rc)"), QStringLiteral("GIF Image (*.gif)"),
                                      QStringLiteral("PNG Image (*.png)"), QStringLiteral("Pascal TRGB Const (*.pas)")}));
        const QByteArray bytes = ReadAll(dir.filePath(QLatin1String(c.written)));
        ASSERT_FALSE(bytes.isEmpty()) << "nothing written";
        EXPECT_TRUE(bytes.startsWith(c.starts)) << bytes.left(8).toHex().toStdString();
        // 256 colours of 3 bytes make 768; a file 4 bytes longer passes as well.
        if (QByteArray(c.written).endsWith(".act"))
            EXPECT_TRUE(bytes.size() == 768 || bytes.size() == 772) << bytes.size();
        if (QByteArray(c.written).endsWith(".pas"))
            EXPECT_TRUE(bytes.contains("TRGB")) << bytes.left(80).toStdString();
        // For "swatch.pal" saved as PNG only "swatch.pal.png" may exist: the extension is
        // appended, not swapped. A case whose typed and written names are equal would be exempt.
        EXPECT_FALSE(QFile::exists(dir.filePath(QLatin1String(c.typed))) && QLatin1String(c.typed) != QLatin1String(c.written))
            << "a file without the type's extension";
    }
}

} // namespace
} // namespace glint
