// The zip export: names unique by their lower-case forms, archives that unzip, zipinfo and
// icotool read, projects that reopen, and a stopped export that keeps the old file.
#include "libraries/model/library_savezip.h"

#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconproject.h"
#include "iconformats/memoryzip.h"
#include "platform/streams.h"
#include "platform/bitmap.h"
#include "support/Oracle.h"
#include "support/SolidIcon.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

// Splits a tool's output into its non-empty lines and trims each one, so a trailing line break or
// padding cannot upset a comparison with an expected list.
QStringList Lines(const QByteArray& out)
{
    QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& l : lines)
        l = l.trimmed();
    return lines;
}

// A name is taken once its lower-case form is. "icon" clashes with "Icon" and becomes "icon1";
// "ICON" finds both "icon" and "icon1" taken and becomes "ICON2". A number already at the end is
// counted up: "A9" turns into "A10", which pushes "a10" on to "a11". The last case cuts both names
// to 255 letters before comparing them, and the added "1" comes on top of that length.
TEST(ZipExport, NamesAreUniqueByTheirLowerCaseForms)
{
    struct Case {
        QStringList names, entries;
    } cases[] = {
        {{"Icon", "icon", "ICON"}, {"Icon", "icon1", "ICON2"}},
        {{"a9", "A9", "a10"}, {"a9", "A10", "a11"}},
        {{"con", "a/b:c", "", " x "}, {"con_", "a_b_c", "_", "x"}},
        {{QString(300, u'n'), QString(256, u'n')}, {QString(255, u'n'), QString(255, u'n') + "1"}},
    };
    for (const Case& c : cases) {
        TIconList items;
        for (const QString& n : c.names)
            items.AddIcon(n.isEmpty() ? QStringLiteral(" ") : n, test::SolidIcon({16}, 0xFF0000FF));
        // Sets the empty name after the item was added with a blank. Qt compares null and empty
        // strings as equal, so QString() finds the "" of the case; indexOf gives the first match,
        // so a case can hold one empty name.
        if (c.names.contains(QString()))
            items.SetName(c.names.indexOf(QString()), QString());
        QStringList names;
        ASSERT_TRUE(ZipEntryNames(items, names));
        EXPECT_EQ(names, c.entries) << c.names.join(',').left(40).toStdString();
    }
}

// Three items whose names differ only by case, so each test here also goes through the renaming.
// Their size lists differ too, which would show entries written in the wrong order.
class ZipFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        items.AddIcon(QStringLiteral("Icon"), test::SolidIcon({16, 32}, 0xFF112233));
        items.AddIcon(QStringLiteral("icon"), test::SolidIcon({48}, 0x80445566));
        items.AddIcon(QStringLiteral("ICON"), test::SolidIcon({16, 24, 32}, 0xFF778899));
    }
    QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QByteArray Unzip(const QStringList& args)
    {
        QByteArray out;
        EXPECT_TRUE(test::RunOracle(QStringLiteral("unzip"), args, "unzip", &out));
        return out;
    }
    TIconList items;
    QTemporaryDir dir_;
};

TEST_F(ZipFile, IconEntriesAreReadByUnzipAndIcotool)
{
    const QString zip = Path("out.zip");
    ASSERT_TRUE(WriteItemsZip(items, QStringLiteral("ico"), QStringLiteral("Made by us\r\nline 2"), zip));
    // The -t option makes unzip check every entry against its stored checksum.
    Unzip({QStringLiteral("-t"), zip});
    QByteArray listed;
    ASSERT_TRUE(test::RunOracle(QStringLiteral("zipinfo"), {QStringLiteral("-1"), zip}, "unzip", &listed));
    EXPECT_EQ(Lines(listed), QStringList({"Icon.ico", "icon1.ico", "ICON2.ico", "Readme.txt"}));
    // The -p option writes the raw entry to standard output, so the CR LF inside the text must
    // survive byte for byte.
    EXPECT_EQ(Unzip({QStringLiteral("-p"), zip, QStringLiteral("Readme.txt")}), QByteArray("Made by us\r\nline 2"));
    const QStringList entries = {"Icon.ico", "icon1.ico", "ICON2.ico"};
    for (int i = 0; i < entries.size(); ++i) {
        const QString ico = dir_.filePath(entries[i]);
        test::WriteWholeFile(ico, Unzip({QStringLiteral("-p"), zip, entries[i]}));
        QByteArray out;
        ASSERT_TRUE(test::RunOracle(QStringLiteral("icotool"), {QStringLiteral("-l"), ico}, "icoutils", &out));
        QStringList sizes;
        // Cuts the width out of an icotool line: the text after "--width=" up to the next blank,
        // "16" from "--width=16 --height=16".
        for (const QString& line : Lines(out))
            sizes << line.section(QStringLiteral("--width="), 1).section(QLatin1Char(' '), 0, 0);
        QStringList expected;
        for (const auto& image : items.GetIcon(i)->Images())
            expected << QString::number(image->GetWidth());
        EXPECT_EQ(sizes, expected) << entries[i].toStdString();
    }
}

TEST_F(ZipFile, ProjectEntriesReopenAndTheReadmeIsOptional)
{
    const QString zip = Path("projects.zip");
    ASSERT_TRUE(WriteItemsZip(items, QStringLiteral("icpr"), QString(), zip));
    TZipMemoFile read;
    read.LoadFromFile(zip);
    // A null readme text adds no entry, so the count equals the number of items.
    ASSERT_EQ(read.GetCount(), 3);
    EXPECT_EQ(read.EntryName(1), QStringLiteral("icon1.icpr"));
    for (int i = 0; i < 3; ++i) {
        TMemoryStream stream(read.ReadEntry(i));
        TIconProject project;
        project.LoadFromStream(stream);
        EXPECT_TRUE(project.Icon().IsSameAs(*items.GetIcon(i))) << i;
    }
}

TEST_F(ZipFile, StoppedExportKeepsTheOldFile)
{
    const QString zip = Path("old.zip");
    test::WriteWholeFile(zip, "old archive bytes");
    // Stopped while checking the names, and while saving.
    for (const char* stage : {"Checking", "Saving"}) {
        QStringList seen;
        // The callback gets the step's name and the item index, and returning false stops the
        // export. For "Saving" the whole checking step has to pass first.
        const bool written = WriteItemsZip(items, QStringLiteral("ico"), QString(), zip, [&](const QString& s, int i) {
            seen << s + QLatin1Char(':') + QString::number(i);
            return s != QLatin1String(stage);
        });
        EXPECT_FALSE(written);
        EXPECT_EQ(test::ReadWholeFile(zip), QByteArray("old archive bytes")) << stage;
        EXPECT_TRUE(seen.contains(QString::fromLatin1(stage) + QStringLiteral(":0")));
    }
    // The steps come every 20 items.
    TIconList many;
    // With 45 items the calls fall on indexes 0, 20 and 40 of each step, and checking ends before
    // saving begins.
    for (int i = 0; i < 45; ++i)
        many.AddIcon(QString::number(i), test::SolidIcon({16}, 0xFF000000u | uint32_t(i)));
    QStringList seen;
    ASSERT_TRUE(WriteItemsZip(many, QStringLiteral("ico"), QString(), Path("many.zip"), [&](const QString& s, int i) {
        seen << s + QLatin1Char(':') + QString::number(i);
        return true;
    }));
    EXPECT_EQ(seen, QStringList({"Checking:0", "Checking:20", "Checking:40", "Saving:0", "Saving:20", "Saving:40"}));
}

} // namespace
} // namespace glint
