// The save targets of an icon library and the names its save dialogs propose.
#include "libraries/model/library_save_model.h"

#include "iconformats/fileformats.h"

#include <gtest/gtest.h>

namespace glint {
namespace {

// What a target amounts to: the entry writing it, told apart by its kind.
enum class K { None, Collection, Strip, Zip, WriteBack, Module16, Module32, Other };

K KindOf(const TLibrarySaveTarget& t, const QString& ext)
{
    if (!t.Format)
        return K::None;
    switch (t.Format->Kind) {
    case fkIconCollection:
        return K::Collection;
    case fkBmp:
    case fkPng:
    case fkTga:
        // The strip is written in the picture format the extension names.
        return t.Format->WriteExts.contains(ext) ? K::Strip : K::Other;
    case fkZip:
        return K::Zip;
    case fkModule:
        return t.WriteBack ? K::WriteBack : t.SixteenBit ? K::Module16 : K::Module32;
    default:
        return K::Other;
    }
}

TEST(LibrarySaveModel, TargetByExtensionAndCommand)
{
    struct Case {
        const char* ext;
        bool onSave, oldExists, sixteen;
        K kind;
    } cases[] = {
        {"", true, true, false, K::Collection},     {"icc", true, true, false, K::Collection},
        {"png", true, true, false, K::Strip},       {"tga", false, false, false, K::Strip},
        {"zip", true, true, false, K::Zip},         {"dll", true, true, false, K::WriteBack},
        {"exe", true, true, true, K::WriteBack},    {"icl", true, true, false, K::Module32},
        {"nil", true, true, true, K::Module16},     {"dll", true, false, false, K::Module32},
        {"dll", false, true, false, K::Module32},   {"icl", false, false, true, K::Module16},
        {"BMP", false, false, false, K::Strip},     {"xyz", true, true, false, K::WriteBack},
    };
    for (const Case& c : cases) {
        const QString ext = QString::fromLatin1(c.ext);
        EXPECT_EQ(KindOf(LibrarySaveTarget(ext, false, c.onSave, c.oldExists, c.sixteen), ext.toLower()), c.kind)
            << c.ext << " save " << c.onSave << " exists " << c.oldExists << " 16 " << c.sixteen;
    }
}

// Cursor libraries save as collections or modules, never as strips or zips, and never write back.
TEST(LibrarySaveModel, CursorTargets)
{
    struct Case {
        const char* ext;
        K kind;
    } cases[] = {{"", K::Collection}, {"icc", K::Collection}, {"cl", K::Module32},
                 {"png", K::Module32}, {"zip", K::Module32}, {"dll", K::Module32}};
    for (const Case& c : cases) {
        const QString ext = QString::fromLatin1(c.ext);
        EXPECT_EQ(KindOf(LibrarySaveTarget(ext, true, true, true, false), ext), c.kind) << c.ext;
    }
}

TEST(LibrarySaveModel, ProposalsOfTheSaveDialogs)
{
    const QString filter = QStringLiteral("Icon Collection (*.icc)|*.icc|32-bit Icon Library (*.icl)|*.icl|"
                                          "16-bit Icon Library (*.icl)|*.icl|Image List (*.bmp)|*.bmp");
    const QStringList known = {"icl", "nil", "dll", "icc", "bmp"};
    struct Case {
        const char* file;
        bool storeExt;
        const char* proposal;
        int index; // 9: left alone
    } cases[] = {
        {"/a/lib.icl", true, "/a/lib", 2},   // the first icl entry is the 32-bit one
        {"/a/lib.BMP", false, "/a/lib", 4},
        {"/a/shell32.dll", true, "/a/shell32.dll", 9}, // known without an entry: unchanged
        {"/a/x.ico", true, "/a/x", 9},
        {"/a/x.ico", false, "/a/x.icl", 2},
        {"/a.b/x", true, "/a.b/x", 9},
        {"", false, "", 9},
    };
    for (const Case& c : cases) {
        int index = 9;
        EXPECT_EQ(ProposeSaveName(QString::fromLatin1(c.file), filter, known, c.storeExt, QStringLiteral("icl"), index),
                  QString::fromLatin1(c.proposal))
            << c.file;
        EXPECT_EQ(index, c.index) << c.file;
    }
    EXPECT_EQ(FilterEntryCaption(filter, 3), QStringLiteral("16-bit Icon Library (*.icl)"));
    EXPECT_EQ(FilterEntryCaption(filter, 5), QString());
}

} // namespace
} // namespace glint
