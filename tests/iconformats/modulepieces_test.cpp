// A 32-bit module's icon groups read one at a time from pieces of the file (what the library
// window's open does) give what reading the whole file gives, from any thread; the pieces never
// read hold nothing; a file shortened meanwhile gives what is left, without a crash.
#include "iconformats/AdvancedIcon.h"
#include "iconformats/IconLibrary.h"
#include "iconformats/modulepieces.h"
#include "iconformats/subIcon.h"
#include "pe_fixtures.h"
#include "platform/OrderedWork.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::PeFixtures;

void ExpectSameItems(const TModuleGroups& groups, const std::vector<std::unique_ptr<TAdvancedIcon>>& items,
                     const TIconLibrary& whole)
{
    ASSERT_EQ(groups.Count(), whole.GetCount());
    ASSERT_EQ(int(items.size()), whole.GetCount());
    for (int i = 0; i < groups.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(groups.Name(i), whole.Icons.Name(i));
        ASSERT_EQ(items[size_t(i)]->Images().Count(), whole.GetIcon(i)->Images().Count());
        for (int k = 0; k < whole.GetIcon(i)->Images().Count(); ++k)
            EXPECT_TRUE(items[size_t(i)]->Images()[k]->IsSameImage(*whole.GetIcon(i)->Images()[k]));
    }
}

TEST(ModulePieces, GroupsReadFromPiecesAreTheWholeFilesGroups)
{
    const struct {
        const char* file;
        bool threads;
    } rows[] = {{"m32.dll", false}, {"m32.dll", true}, {"app32.exe", false}, {"signed32.exe", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const QString path = PeFixtures::Get().Path(QString::fromLatin1(row.file));
        TIconLibrary whole;
        ASSERT_TRUE(whole.LoadFromFile(path));
        ASSERT_GT(whole.GetCount(), 0);
        for (bool fromBytes : {false, true}) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            auto pieces = fromBytes ? std::make_shared<TModulePieces>(f.readAll()) : std::make_shared<TModulePieces>(path);
            ASSERT_TRUE(pieces->InPieces());
            const TModuleGroups groups(pieces);
            std::vector<std::unique_ptr<TAdvancedIcon>> items;
            {
                TOrderedWork<std::unique_ptr<TAdvancedIcon>> ahead(
                    groups.Count(), [&](int i) { return groups.Item(i); }, row.threads ? 4 : 1);
                for (int i = 0; i < groups.Count(); ++i)
                    items.push_back(ahead.Take(i));
            }
            ExpectSameItems(groups, items, whole);
        }
    }
}

// A module above the size read at once, with a run of zero bytes where no group points.
QString LargeModule(QTemporaryDir& dir, qint64& gapStart, qint64& gapEnd)
{
    QByteArray bytes;
    QFile f(PeFixtures::Get().Path("m32.dll"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    bytes = f.readAll();
    // Data past the last section is no part of any resource.
    gapStart = bytes.size();
    bytes.append(QByteArray(4 << 20, char(0x5A)));
    gapEnd = bytes.size();
    const QString path = dir.filePath(QStringLiteral("large.dll"));
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return path;
}

TEST(ModulePieces, OnlyThePartsLookedAtAreRead)
{
    QTemporaryDir dir;
    qint64 gapStart = 0, gapEnd = 0;
    const QString path = LargeModule(dir, gapStart, gapEnd);
    auto pieces = std::make_shared<TModulePieces>(path);
    ASSERT_TRUE(pieces->InPieces());
    const TModuleGroups groups(pieces);
    ASSERT_GT(groups.Count(), 0);
    for (int i = 0; i < groups.Count(); ++i)
        groups.Item(i);
    // The tail no reader looked at is still zeros, not the file's bytes.
    const QByteArray& bytes = pieces->Bytes();
    const qint64 middle = (gapStart + gapEnd) / 2;
    EXPECT_EQ(bytes.mid(middle, 4096), QByteArray(4096, '\0'));
    // Asked for, it is there.
    EXPECT_EQ(pieces->Whole().mid(middle, 4096), QByteArray(4096, char(0x5A)));
}

TEST(ModulePieces, AFileShortenedWhileReadGivesWhatIsLeft)
{
    QTemporaryDir dir;
    qint64 gapStart = 0, gapEnd = 0;
    const QString path = LargeModule(dir, gapStart, gapEnd);
    auto pieces = std::make_shared<TModulePieces>(path);
    ASSERT_TRUE(pieces->InPieces());
    const TModuleGroups groups(pieces);
    ASSERT_GT(groups.Count(), 0);
    // Another program cuts the file down to its headers.
    ASSERT_TRUE(QFile::resize(path, 512));
    for (int i = 0; i < groups.Count(); ++i)
        EXPECT_TRUE(groups.Item(i));
    EXPECT_EQ(pieces->Bytes().size(), gapEnd);
}

TEST(ModulePieces, OtherFilesAreNotReadByGroups)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("t.dll"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(3 << 20, 'x'));
    f.close();
    for (const QString& path : {text, PeFixtures::Get().Path("m64.dll")}) {
        SCOPED_TRACE(path.toStdString());
        auto pieces = std::make_shared<TModulePieces>(path);
        EXPECT_FALSE(pieces->InPieces());
        EXPECT_EQ(TModuleGroups(pieces).Count(), 0);
    }
    EXPECT_THROW(TModulePieces(dir.filePath(QStringLiteral("missing.dll"))), EFOpenError);
}

} // namespace
} // namespace glint
