// The dialogs' type lists are made from the format entries: each line names what it holds.
#include "iconformats/fileformats.h"

#include <gtest/gtest.h>

namespace glint {
namespace {

// The lines of a "caption|masks|..." list.
std::vector<std::pair<QString, QStringList>> Lines(const QString& text)
{
    const QStringList fields = text.split(u'|');
    std::vector<std::pair<QString, QStringList>> lines;
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2)
        lines.emplace_back(fields[i], fields[i + 1].split(u';'));
    return lines;
}

// The masks a caption names in its last parentheses ("Images (*.bmp;*.png...)"), without a
// trailing "...".
QStringList CaptionMasks(const QString& caption)
{
    const qsizetype open = caption.lastIndexOf(u'(');
    if (open < 0 || !caption.endsWith(u')'))
        return {};
    QString inside = caption.mid(open + 1, caption.size() - open - 2);
    if (inside.endsWith(QLatin1String("...")))
        inside.chop(3);
    return inside.split(u';');
}

const TOpenList kOpenLists[] = {olFileOpen,   olOpenImage,    olLibraryAdd,        olCursorLibraryAdd,
                                olIconDialog, olCursorDialog, olCursorLibraryOpen, olImageStrip};

// Every line has a caption naming masks the line holds, and every mask of a line is one an entry
// gives that line.
TEST(FormatLists, OpenListsHoldTheEntriesMasks)
{
    for (TOpenList list : kOpenLists) {
        SCOPED_TRACE(int(list));
        QStringList given;
        for (const TFileFormat& f : FileFormats())
            for (const TFileFormat::TOpenMasks& m : f.OpenMasks)
                if (m.List == list)
                    given += m.Masks.split(u';');
        const auto lines = Lines(OpenFilterText(list));
        ASSERT_FALSE(lines.empty());
        for (const auto& [caption, masks] : lines) {
            SCOPED_TRACE(caption.toStdString());
            const QStringList named = CaptionMasks(caption);
            EXPECT_FALSE(named.isEmpty());
            for (const QString& mask : named)
                EXPECT_TRUE(masks.contains(mask)) << mask.toStdString();
            for (const QString& mask : masks)
                EXPECT_TRUE(given.contains(mask)) << mask.toStdString();
        }
    }
}

// Qt's dialogs take the masks from the caption, apart by blanks.
TEST(FormatLists, NameFiltersCarryEachLinesMasks)
{
    for (TOpenList list : kOpenLists) {
        const auto lines = Lines(OpenFilterText(list));
        const QStringList filters = OpenNameFilters(list);
        ASSERT_EQ(filters.size(), qsizetype(lines.size()));
        for (size_t i = 0; i < lines.size(); ++i) {
            const QString& caption = lines[i].first;
            EXPECT_EQ(filters[qsizetype(i)], caption.left(caption.indexOf(u'(')) + u'(' + lines[i].second.join(u' ') + u')');
        }
    }
}

const TSaveList kSaveLists[] = {slIcon,   slLibrary,     slCursorLibrary, slAnimation, slModule16,
                                slSheet,  slTestPicture, slBitmap,        slPortfolio, slWindowsIcon};

// Each type of a Save list names the extension it writes, in its description too, by place.
TEST(FormatLists, SaveListsNameTheirExtensions)
{
    for (TSaveList list : kSaveLists) {
        SCOPED_TRACE(int(list));
        const auto lines = Lines(SaveFilterText(list));
        ASSERT_FALSE(lines.empty());
        ASSERT_EQ(SaveTypeExts(list).size(), qsizetype(lines.size()));
        for (size_t i = 0; i < lines.size(); ++i) {
            const TFileFormat::TSaveType* type = SaveTypeAt(list, int(i) + 1);
            ASSERT_TRUE(type);
            const QString mask = QStringLiteral("*.") + type->Ext;
            EXPECT_EQ(lines[i].first, type->Description);
            EXPECT_EQ(lines[i].second, QStringList{mask});
            EXPECT_TRUE(type->Description.endsWith(u'(' + mask + u')')) << type->Description.toStdString();
        }
        EXPECT_EQ(SaveTypeAt(list, int(lines.size()) + 1), nullptr);
    }
}

// Each line of the folder export's list names the extension the export writes under.
TEST(FormatLists, ExportListNamesWhatItWrites)
{
    ASSERT_FALSE(ExportTypeItems().isEmpty());
    for (const QString& item : ExportTypeItems()) {
        const QString ext = item.left(item.indexOf(u' ')).toLower();
        const TFileFormat* f = FileFormatExporting(ext);
        ASSERT_TRUE(f) << item.toStdString();
        EXPECT_TRUE(f->ExportItem || f->ExportImage) << item.toStdString();
    }
}

// Export for Developer Tools: each line's word before the comma is the extension an entry writes
// it under; the 32-bit lines and GIF keep transparency, the others are drawn over the background.
TEST(FormatLists, DeveloperExportListNamesWhatItWrites)
{
    const QStringList items = DevExportTypeItems();
    ASSERT_FALSE(items.isEmpty());
    for (int i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i].toStdString());
        const TFileFormat* f = FileFormatExportingForDev(items[i].section(u',', 0, 0).toLower());
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->DevExportImage && f->DevExportPicture);
        ASSERT_TRUE(DevExportTypeAt(i));
        EXPECT_EQ(DevExportTypeAt(i)->KeepsAlpha,
                  items[i].endsWith(QLatin1String("32-bit")) || items[i].startsWith(QLatin1String("GIF")));
    }
    EXPECT_EQ(DevExportTypeAt(int(items.size())), nullptr);
    EXPECT_EQ(DevExportTypeAt(-1), nullptr);
}

// The zip archive's item formats: each line's first word is the extension of its entries.
TEST(FormatLists, ZipItemListNamesWhatItWrites)
{
    const QStringList items = ZipTypeItems();
    ASSERT_FALSE(items.isEmpty());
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
