// The save proposals of the editors: which dialog entry, which name, and whether a dialog shows.
#include "editors/model/iconeditor_save.h"
#include "foundation/filesystem.h"

#include <gtest/gtest.h>

namespace glint {
namespace {

// Entries are numbered from 1 in the order of these lists, so the numbers in the table below
// depend on it: here png is 1, ico 2, bmp 3 and cur 6.
const QStringList IconEntries = {"png", "ico", "bmp", "jpg", "rc", "cur", "gif", "icns", "psd", "tga", "wbmp", "xpm", "xbm", "icpr"};
const QStringList AniEntries = {"ani", "gif", "bmp", "png", "tga", "icpr"};

// Each row describes one situation and the full proposal expected for it. When a dialog shows, the
// name loses its extension, or gets the native one if the file was imported. When the file is
// written in place, the name stays exactly as it was.
TEST(SaveProposal, Table)
{
    struct Case {
        const char* what;
        TSaveSituation s;
        int entry;
        QString name;
        bool dialog;
    };
    // The native, remembered and dialog entries are 2, 3 and 7, all different, so the resulting
    // number tells which source ProposeSave used. The optional flags are store, imported and
    // library item, in that order.
    auto icon = [](bool saveAs, QString file, bool store = true, bool imported = false, bool library = false) {
        TSaveSituation s;
        s.SaveAs = saveAs;
        s.FileName = file;
        s.Entries = IconEntries;
        s.NativeExt = "ico";
        s.Remembered = 3; // bmp, taken from an earlier save
        s.DialogEntry = 7;
        s.StoreSaveFileExt = store;
        s.Imported = imported;
        s.LibraryItem = library;
        return s;
    };
    // The native entry is 1 here and the dialog's entry is 4. Since png is also entry 4 in this
    // list, the row for a .png strip and the untitled row expect the same number for different
    // reasons.
    auto ani = [](bool saveAs, QString file, bool store) {
        TSaveSituation s;
        s.SaveAs = saveAs;
        s.FileName = file;
        s.Entries = AniEntries;
        s.NativeExt = "ani";
        s.Animation = true;
        s.DialogEntry = 4;
        s.StoreSaveFileExt = store;
        return s;
    };
    // Takes the situation by value and returns the changed copy, so it can wrap either of the two
    // builders above.
    auto images = [](TSaveSituation s, int count) {
        s.ImageCount = count;
        return s;
    };
    const Case cases[] = {
        {"one-image format, several images: the dialog with the native entry",
         images(icon(false, "/d/a.png"), 3), 2, "/d/a", true},
        {"one-image format, one image: written in place", images(icon(false, "/d/a.png"), 1), 1, "/d/a.png", false},
        {"whole-icon format, several images: written in place", images(icon(false, "/d/a.icns"), 3), 8, "/d/a.icns", false},
        {"animation strip, several frames: written in place", images(ani(false, "/d/a.png", true), 3), 4, "/d/a.png", false},
        {"named with an entry: written in place", icon(false, "/d/a.PNG"), 1, "/d/a.PNG", false},
        {"named without an entry: remembered", icon(false, "/d/a.foo"), 3, "/d/a", true},
        {"named without an entry, not stored: native", icon(false, "/d/a.foo", false), 2, "/d/a", true},
        {"untitled", icon(false, ""), 3, "", true},
        {"untitled, not stored", icon(false, "", false), 2, "", true},
        {"imported: native entry and extension", icon(false, "/d/p.png", true, true), 2, "/d/p.ico", true},
        {"save as named: its entry", icon(true, "/d/a.cur"), 6, "/d/a", true},
        {"save as named, not stored: remembered", icon(true, "/d/a.cur", false), 3, "/d/a", true},
        {"save as imported", icon(true, "/d/p.png", true, true), 3, "/d/p.ico", true},
        {"save as library item without a name", icon(true, "", true, false, true), 7, "", true},
        {"save as library item without a name, not stored", icon(true, "", false, false, true), 3, "", true},
        {"animation untitled: dialog's entry", ani(false, "", true), 4, "", true},
        {"animation untitled, not stored: native", ani(false, "", false), 1, "", true},
        {"animation save as untitled, not stored: native", ani(true, "", false), 1, "", true},
        {"animation save as named without an entry: native", ani(true, "/d/x.foo", true), 1, "/d/x", true},
    };
    // All three results are checked for each row, and the row's text names the situation that
    // failed.
    for (const Case& c : cases) {
        const TSaveProposal p = ProposeSave(c.s);
        EXPECT_EQ(p.Entry, c.entry) << c.what;
        EXPECT_EQ(p.FileName, c.name) << c.what;
        EXPECT_EQ(p.ShowDialog, c.dialog) << c.what;
    }
}

// An extension that already matches is kept, whatever its case, and a trailing dot is completed,
// not doubled. A different extension counts as part of the name, so a.png becomes a.png.ico.
TEST(SaveProposal, EnsureExt)
{
    EXPECT_EQ(EnsureExt("/d/a", "ico"), "/d/a.ico");
    EXPECT_EQ(EnsureExt("/d/a.", "ico"), "/d/a.ico");
    EXPECT_EQ(EnsureExt("/d/a.ICO", "ico"), "/d/a.ICO");
    EXPECT_EQ(EnsureExt("/d/a.png", "ico"), "/d/a.png.ico");
}

} // namespace
} // namespace glint
