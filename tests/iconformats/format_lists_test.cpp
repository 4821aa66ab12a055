// The dialogs' type lists are made from the format entries; each keeps its exact text.
#include "iconformats/fileformats.h"

#include <gtest/gtest.h>

namespace glint {
namespace {

struct TOpenRow {
    TOpenList list;
    const char* text;
};
const TOpenRow kOpenLists[] = {
    {olLibraryAdd,
     "Icon files (*.png;*.ico;*.dll;*.exe;*.icl;*.nil;*.cur;*.ani...)|*.png;*.exe;*.dll;*.ico;*.cpl;*.icl;*.nil;"
     "*.ocx;*.vbx;*.il;*.cur;*.ani;*.icc;*.icpr;*.icns;*rsrc;*.res;*.dcr|"
     "Libraries (*.icl;*.nil;*.dll;*.exe;*.cpl;*.ocx;*.vbx)|*.icl;*.nil;*.dll;*.exe;*.cpl;*.ocx;*.vbx;*.il;*.icc;"
     "*.res;*.dcr|"
     "Icons (*.ico;*.icpr;*.icns)|*.ico;*.icpr;*.icns|"
     "Mac icons (*.icns;*.rsrc)|*.icns;*.rsrc;icon*.*|"
     "Images (*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.wmf;*.xpm;*.wbmp)|*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.wmf;*.emf;*.psd;"
     "*.pdd;*.wbmp;*.xpm;*.xbm;*.tga;*.tif;*.tiff|"
     "Cursors (*.cur;*.ani)|*.cur;*.ani|"
     "Component resources (*.dcr;*.res)|*.dcr;*.res|"
     "Zip and Rar archives (*.zip;*.rar)|*.zip;*.rar|"
     "All files (*.*)|*.*"},
    {olCursorLibraryAdd,
     "Cursor files (*.cur;*.dll;*.exe;*.cl)|*.exe;*.dll;*.cpl;*.ocx;*.vbx;*.cur;*.cl;*.res|"
     "Cursors (*.cur)|*.cur|"
     "Icons (*.ico)|*.ico;*.icpr|"
     "Cursors and icons (*.cur;*.ico)|*.cur;*.ico;*.icpr|"
     "Libraries (*.cl;*.dll;*.exe;*.cpl;*.ocx;*.vbx)|*.dll;*.exe;*.cpl;*.ocx;*.vbx;*.cl|"
     "Images (*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.wmf;*.wbmp;*.xpm)|*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.wmf;*.emf;*.psd;"
     "*.pdd;*.wbmp;*.xpm;*.xbm|"
     "Animated cursors (*.ani)|*.ani|"
     "Component resources (*.dcr;*.res)|*.dcr;*.res|"
     "All files (*.*)|*.*"},
    {olIconDialog,
     "Icon files (*.ico;*.icl;*.nil;*.exe;*.dll;*.cpl;*.ocx;*.vbx)|*.exe;*.dll;*.ico;*.cpl;*.icl;*.nil;*.ocx;*.vbx;*.il;*.icc;*.icpr|"
     "Libraries (*.icl;*.nil;*.dll;*.exe;*.cpl;*.ocx;*.vbx)|*.exe;*.dll;*.cpl;*.icl;*.nil;*.ocx;*.vbx;*.il;*.icc|"
     "Icons (*.ico)|*.ico|Cursors (*.cur)|*.cur|All files(*.*)|*.*"},
    {olCursorDialog,
     "Cursor files (*.cur;*.ani;*.exe;*.dll;*.cl;*.cpl;*.ocx;*.vbx)|*.exe;*.dll;*.cpl;*.ocx;*.vbx;*.cur;*.cl;*.ani;*.res|"
     "Icons (*.ico)|*.ico;*.icpr|Animated cursors (*.ani)|*.ani|Static cursors (*.cur)|*.cur|"
     "Cursors and icons (*.cur;*.ani;*.ico)|*.cur;*.ani;*.ico;*.icpr|"
     "Libraries (*.dll;*.exe;*.cpl;*.ocx;*.vbx;*.cl)|*.exe;*.dll;*.cpl;*.ocx;*.vbx;*.cl|"
     "Component resource files (*.dcr;*.res)|*.dcr;*.res|All files (*.*)|*.*"},
    {olCursorLibraryOpen,
     "Cursor libraries and modules (*.exe;*.dll;*.cpl;*.cl;*.ocx;*.vbx;*.icc;*.res)|"
     "*.exe;*.dll;*.cpl;*.cl;*.ocx;*.vbx;*.icc;*.res|"
     "Component resources (*.dcr;*.res)|*.dcr;*.res|"
     "Zip and Rar archives (*.zip;*.rar)|*.zip;*.rar|All files(*.*)|*.*"},
    {olImageStrip,
     "Images (*.bmp;*.png;*.tga)|*.bmp;*.png;*.tga|Windows bitmaps (*.bmp)|*.bmp|PNG images (*.png)|*.png|"
     "TGA images (*.tga)|*.tga"},
};

TEST(FormatLists, OpenListsKeepTheirText)
{
    for (const TOpenRow& row : kOpenLists) {
        SCOPED_TRACE(int(row.list));
        EXPECT_EQ(OpenFilterText(row.list), QLatin1String(row.text));
    }
}

// Qt's dialogs take the masks from the caption, apart by blanks.
TEST(FormatLists, NameFiltersOfTheStripList)
{
    EXPECT_EQ(OpenNameFilters(olImageStrip),
              (QStringList{"Images (*.bmp *.png *.tga)", "Windows bitmaps (*.bmp)", "PNG images (*.png)",
                           "TGA images (*.tga)"}));
}

struct TSaveRow {
    TSaveList list;
    const char* text;
};
const TSaveRow kSaveLists[] = {
    {slModule16, "DLL File (*.dll)|*.dll|ICL File (*.icl)|*.icl|IL File (*.il)|*.il|NIL File (*.nil)|*.nil"},
    {slSheet, "Bitmaps (*.bmp)|*.bmp|JPEG Images (*.jpg)|*.jpg|GIF Images (*.gif)|*.gif|PNG Images (*.png)|*.png"},
    {slTestPicture, "PNG Images (*.png)|*.png|Bitmaps (*.bmp)|*.bmp|JPEG Images (*.jpg)|*.jpg|GIF Images (*.gif)|*.gif"},
    {slBitmap, "Windows Bitmap (*.bmp)|*.bmp|PNG Image (*.png)|*.png"},
    {slPortfolio, "PNG Image (*.png)|*.png|Windows Bitmap (*.bmp)|*.bmp"},
    {slWindowsIcon, "Icons (*.ico)|*.ico|All files (*.*)|*.*"},
};

TEST(FormatLists, SaveListsKeepTheirText)
{
    for (const TSaveRow& row : kSaveLists) {
        SCOPED_TRACE(int(row.list));
        EXPECT_EQ(SaveFilterText(row.list), QLatin1String(row.text));
    }
}

TEST(FormatLists, ExportListKeepsItsText)
{
    EXPECT_EQ(ExportTypeItems(),
              (QStringList{"BMP - Windows Bitmap", "CUR - Windows Cursor", "GIF - GIF Image", "ICO - Windows Icon",
                           "ICNS - Mac OS Icon", "JPG - JPEG Image", "PNG - PNG Image", "RC - Recource Code",
                           "TIF - TIFF Image", "WBMP - WAP Bitmap", "PSD - Adobe Photoshop Image", "XPM - X Pixmap",
                           "XBM - X Bitmap"}));
    // Each line names the extension the export writes under.
    for (const QString& item : ExportTypeItems()) {
        const QString ext = item.left(item.indexOf(u' ')).toLower();
        const TFileFormat* f = FileFormatExporting(ext);
        ASSERT_TRUE(f) << item.toStdString();
        EXPECT_TRUE(f->ExportItem || f->ExportImage) << item.toStdString();
    }
}

// Export for Developer Tools: each line's word before the comma is the extension an entry writes
// it under; the 32-bit lines and GIF keep transparency, the others are drawn over the background.
TEST(FormatLists, DeveloperExportListKeepsItsText)
{
    const QStringList items = DevExportTypeItems();
    EXPECT_EQ(items, (QStringList{"BMP, 8-bit", "BMP, 24-bit", "BMP, 32-bit", "PNG, 8-bit", "PNG, 24-bit",
                                  "PNG, 32-bit", "GIF, 8-bit"}));
    for (int i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i].toStdString());
        const TFileFormat* f = FileFormatExportingForDev(items[i].section(u',', 0, 0).toLower());
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->DevExportImage && f->DevExportPicture);
        ASSERT_TRUE(DevExportTypeAt(i));
        EXPECT_EQ(DevExportTypeAt(i)->KeepsAlpha, i == 2 || i == 5 || i == 6);
    }
    EXPECT_EQ(DevExportTypeAt(int(items.size())), nullptr);
    EXPECT_EQ(DevExportTypeAt(-1), nullptr);
}

// The zip archive's item formats: each line's first word is the extension of its entries.
TEST(FormatLists, ZipItemListKeepsItsText)
{
    const QStringList items = ZipTypeItems();
    EXPECT_EQ(items, (QStringList{"ICO - Windows Icon", "ICL - Icon Library", "ICPR - Icon Project"}));
    for (int i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i].toStdString());
        ASSERT_TRUE(ZipTypeAt(i));
        EXPECT_EQ(ZipTypeAt(i)->Ext, items[i].section(u' ', 0, 0).toLower());
        const TFileFormat* f = FileFormatZipping(ZipTypeAt(i)->Ext);
        ASSERT_TRUE(f);
        EXPECT_TRUE(bool(f->ZipItem) != bool(f->ZipLibrary));
    }
    EXPECT_EQ(ZipTypeAt(int(items.size())), nullptr);
}

// The extensions files carry name one entry each.
TEST(FormatLists, ExtensionsNameTheirEntry)
{
    const struct {
        const char* ext;
        const char* name;
    } rows[] = {{"ICO", "Windows icon or cursor"}, {".cur", "Windows icon or cursor"}, {"jpeg", "JPEG"},
                {"tif", "TIFF"},  {"j2k", "JPEG 2000"},  {"emf", "Metafile"},  {"rar", "RAR archive"},
                {"dcr", "32-bit resource file"}, {"il", "Windows module"}};
    for (const auto& row : rows) {
        const TFileFormat* f = FileFormatOfExtension(QLatin1String(row.ext));
        ASSERT_TRUE(f) << row.ext;
        EXPECT_EQ(f->Name, QLatin1String(row.name));
    }
    EXPECT_EQ(FileFormatOfExtension(QStringLiteral("txt")), nullptr);
    EXPECT_EQ(FileFormatOfExtension(QString()), nullptr);
    for (const TFileFormat& f : FileFormats())
        for (const QString& ext : f.Exts) {
            EXPECT_EQ(ext, ext.toLower());
            EXPECT_EQ(FileFormatOfExtension(ext), &f) << ext.toStdString();
        }
}

} // namespace
} // namespace glint
