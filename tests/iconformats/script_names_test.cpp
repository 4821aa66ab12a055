// Names, titles and artists in any script through every format that stores them as 8-bit text:
// the file holds Windows-1252 where the page holds the text, UTF-8 otherwise, and the text comes
// back as it was. The bytes are checked against the table, found where the format puts them.
#include "iconformats/cursorlibrary.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/animatedcursor.h"
#include "iconformats/aniproject.h"
#include "iconformats/iconcollection.h"
#include "iconformats/iconproject.h"
#include "platform/endian.h"
#include "platform/streams.h"
#include "support/Oracle.h"
#include "support/QtPrint.h"
#include "support/ScriptNames.h"
#include "support/SolidIcon.h"
#include "tests/iconformats/icontestutil.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::ScriptNames;

// A compact string of a short text: its length byte, then its bytes.
QByteArray Compact(const QByteArray& bytes) { return char(bytes.size()) + bytes; }

// An INFO text chunk: tag, size with the 0, the bytes and the 0.
QByteArray InfoChunk(const char* tag, const QByteArray& bytes) {
    QByteArray size(4, '\0');
    PutU32LE(reinterpret_cast<uint8_t*>(size.data()), uint32_t(bytes.size() + 1));
    return QByteArray(tag) + size + bytes + '\0';
}

// The names table of a 16-bit library, found through the NE header and read up to its 0.
QList<QByteArray> NamesTable16(const QByteArray& file) {
    const auto* p = reinterpret_cast<const uint8_t*>(file.constData());
    const size_t ne = GetU16LE(p + 60);
    size_t pos = ne + GetU16LE(p + ne + 38);
    QList<QByteArray> names;
    while (pos < size_t(file.size()) && p[pos] != 0) {
        names << file.mid(qsizetype(pos + 1), p[pos]);
        pos += 1 + p[pos];
    }
    return names;
}

QStringList Texts() {
    QStringList out;
    for (const auto& n : ScriptNames()) out << n.text;
    return out;
}

TEST(ScriptNames, LayerNamesOfAProject) {
    QTemporaryDir dir;
    TIconProject project;
    for (size_t i = 0; i < ScriptNames().size(); ++i) {
        project.AddImage(test::SolidImage(16, 16, 32, 0xFF000000u + uint32_t(i)));
        project.Stack(int(i)).GetLayer(0)->Name = ScriptNames()[i].text;
    }
    const QString path = dir.filePath(QStringLiteral("names.icpr"));
    project.SaveToFile(path);
    const QByteArray file = test::ReadWholeFile(path);
    TIconProject back;
    back.LoadFromFile(path);
    ASSERT_EQ(back.StackCount(), int(ScriptNames().size()));
    for (size_t i = 0; i < ScriptNames().size(); ++i) {
        const auto& n = ScriptNames()[i];
        SCOPED_TRACE(n.what);
        EXPECT_TRUE(file.contains(Compact(n.stored)));
        ASSERT_EQ(back.Stack(int(i)).Count(), 1);
        EXPECT_EQ(back.Stack(int(i)).GetLayer(0)->Name, n.text);
    }
}

TEST(ScriptNames, TitleAndArtistOfAnAnimationAndItsProject) {
    QTemporaryDir dir;
    for (const auto& n : ScriptNames()) {
        SCOPED_TRACE(n.what);
        const QString artist = n.text + QStringLiteral(" &c");
        const QByteArray artistBytes = n.stored + " &c";
        TAniProject project;
        project.AddImage(test::SolidImage(16, 16, 32, 0xFF102030u));
        project.AddImage(test::SolidImage(16, 16, 32, 0xFF302010u));
        project.Title = n.text;
        project.Artist = artist;

        // The ANI file: INAM and IART chunks.
        const QString ani = dir.filePath(QStringLiteral("a.ani"));
        project.SaveToAniFile(ani);
        const QByteArray file = test::ReadWholeFile(ani);
        EXPECT_TRUE(file.contains(InfoChunk("INAM", n.stored)));
        EXPECT_TRUE(file.contains(InfoChunk("IART", artistBytes)));
        TAnimatedCursor cursor;
        cursor.LoadFromFile(ani);
        EXPECT_EQ(cursor.Title, n.text);
        EXPECT_EQ(cursor.Artist, artist);

        // The animation project: compact strings.
        TMemoryStream stream;
        project.SaveToStream(stream);
        EXPECT_TRUE(stream.Bytes().contains(Compact(n.stored) + Compact(artistBytes)));
        stream.SetPosition(0);
        TAniProject back;
        back.LoadFromStream(stream);
        EXPECT_EQ(back.Title, n.text);
        EXPECT_EQ(back.Artist, artist);
    }
}

TEST(ScriptNames, ItemNamesOfACollection) {
    QTemporaryDir dir;
    TIconList items;
    TLibrarySources sources;
    for (const auto& n : ScriptNames()) items.AddIcon(n.text, test::SolidIcon({16}, 0xFF00FF00));
    // The source list goes through the same strings.
    sources.SourceFiles.append(QStringLiteral("/tmp/") + ScriptNames()[3].text + QStringLiteral(".ico"));
    const QString path = dir.filePath(QStringLiteral("names.icc"));
    WriteIconCollection(path, items, sources);
    const QByteArray file = test::ReadWholeFile(path);
    for (const auto& n : ScriptNames()) EXPECT_TRUE(file.contains(Compact(n.stored))) << n.what;
    TIconList back;
    TLibrarySources backSources;
    OpenIconCollection(path, back, backSources);
    QStringList names;
    for (int i = 0; i < back.Count(); ++i) names << back.Name(i);
    EXPECT_EQ(names, Texts());
    EXPECT_EQ(backSources.SourceFiles.List(), sources.SourceFiles.List());
}

TEST(ScriptNames, NamesOfSixteenBitIconAndCursorLibraries) {
    QTemporaryDir dir;
    QList<QByteArray> stored{QByteArray("ICL")};
    for (const auto& n : ScriptNames()) stored << n.stored;

    TIconLibrary icons;
    for (const auto& n : ScriptNames()) icons.Icons.AddIcon(n.text, test::SolidIcon({16}, 0xFF0000FF));
    const QString iconPath = dir.filePath(QStringLiteral("icons.icl"));
    icons.SaveToFile16(iconPath);
    EXPECT_EQ(NamesTable16(test::ReadWholeFile(iconPath)), stored);
    TIconLibrary iconsBack;
    ASSERT_TRUE(iconsBack.LoadFromFile(iconPath));
    QStringList names;
    for (int i = 0; i < iconsBack.GetCount(); ++i) names << iconsBack.Icons.Name(i);
    EXPECT_EQ(names, Texts());

    TCursorLibrary cursors;
    for (const auto& n : ScriptNames()) {
        auto cursor = std::make_unique<TAdvancedCursor>();
        cursor->Images().Add(test::SolidImage(32, 32, 4, 0));
        cursors.Cursors.AddIcon(n.text, std::move(cursor));
    }
    const QString cursorPath = dir.filePath(QStringLiteral("cursors.icl"));
    cursors.SaveToFile16(cursorPath);
    EXPECT_EQ(NamesTable16(test::ReadWholeFile(cursorPath)), stored);
    TCursorLibrary cursorsBack;
    ASSERT_TRUE(cursorsBack.LoadFromFile(cursorPath));
    names.clear();
    for (int i = 0; i < cursorsBack.GetCount(); ++i) names << cursorsBack.Cursors.Name(i);
    EXPECT_EQ(names, Texts());
}

// A length byte of 0 ends the names table: an empty name is stored as the name the reader gives
// an unnamed item, and the others keep theirs. A name too long for its length byte is cut
// between characters.
TEST(ScriptNames, EmptyAndLongNamesInASixteenBitLibrary) {
    QTemporaryDir dir;
    const QString cyrillic = ScriptNames()[2].text;
    const QString longName = QString(140, QChar(0x0416)); // 280 bytes in UTF-8
    TIconLibrary library;
    library.Icons.AddIcon(QStringLiteral("first"), test::SolidIcon({16}, 0xFF0000FF));
    library.Icons.AddIcon(QStringLiteral("x"), test::SolidIcon({16}, 0xFF00FF00));
    library.Icons.AddIcon(cyrillic, test::SolidIcon({16}, 0xFFFF0000));
    library.Icons.AddIcon(longName, test::SolidIcon({16}, 0xFFFFFF00));
    library.Icons.SetName(1, QString());
    const QString path = dir.filePath(QStringLiteral("shell.icl"));
    library.SaveToFile16(path);
    const QList<QByteArray> table = NamesTable16(test::ReadWholeFile(path));
    ASSERT_EQ(table.size(), 5);
    EXPECT_EQ(table[2], QByteArray("shell 002"));
    EXPECT_EQ(table[4], QString(127, QChar(0x0416)).toUtf8());

    TIconLibrary back;
    ASSERT_TRUE(back.LoadFromFile(path));
    QStringList names;
    for (int i = 0; i < back.GetCount(); ++i) names << back.Icons.Name(i);
    EXPECT_EQ(names, QStringList({"first", "shell 002", cyrillic, QString(127, QChar(0x0416))}));

    // The stream form names it after the base name it is given (the zip entry's).
    TMemoryStream stream;
    library.SaveToStream16(stream, QStringLiteral("zipped"));
    EXPECT_EQ(NamesTable16(stream.Bytes()).value(2), QByteArray("zipped 002"));
    // A cursor library the same.
    TCursorLibrary cursors;
    for (const char* name : {"a", "", "c"}) {
        auto cursor = std::make_unique<TAdvancedCursor>();
        cursor->Images().Add(test::SolidImage(32, 32, 4, 0));
        cursors.Cursors.AddIcon(QLatin1String(name), std::move(cursor));
    }
    cursors.Cursors.SetName(1, QString());
    const QString cursorPath = dir.filePath(QStringLiteral("arrows.icl"));
    cursors.SaveToFile16(cursorPath);
    TCursorLibrary cursorsBack;
    ASSERT_TRUE(cursorsBack.LoadFromFile(cursorPath));
    names.clear();
    for (int i = 0; i < cursorsBack.GetCount(); ++i) names << cursorsBack.Cursors.Name(i);
    EXPECT_EQ(names, QStringList({"a", "arrows 002", "c"}));
}

} // namespace
} // namespace glint
