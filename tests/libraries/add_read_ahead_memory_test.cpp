// What the readers of a threaded scan hold: no freed pixel blocks of their own (their heap arenas
// hold freed memory already), and the duplicate-excluding scan, whose readers also draw every
// image, reads ahead on two of them; each reader's memory adds to the scan's peak.
#include "libraries/model/library_add_ahead.h"
#include "libraries/model/library_search_model.h"
#include "platform/orderedwork.h"
#include "platform/pixelblocks.h"
#include "platform/bitmap.h"
#include "support/LibraryScanHost.h"
#include "support/Oracle.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace glint {
namespace {

class TBatchThreads {
public:
    explicit TBatchThreads(int n) { SetBatchThreads(n); }
    ~TBatchThreads() { SetBatchThreads(0); }
};

// The threads of this process now.
int ThreadsNow()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Palette PNG images of two sides, written by Pillow: checking unpacks them, and drawing them
// for the key frees pixel blocks on the reader's thread.
bool MakePaletteIcon(const QString& icon)
{
    return test::RunOracle(QStringLiteral("/usr/bin/python3"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("import sys\nfrom PIL import Image\n"
                                                "im = Image.new('P', (256, 256))\n"
                                                "im.putpalette([i % 256 for i in range(768)])\n"
                                                "for x in range(256): im.putpixel((x, x), x)\n"
                                                "im.save(sys.argv[1], sizes=[(256, 256), (48, 48)])"),
                                 icon},
                                "python3-pil");
}

TEST(AddReadAheadMemory, ReadersKeepNoPixelBlocks)
{
    QTemporaryDir dir;
    const QString icon = dir.filePath(QStringLiteral("big.ico"));
    ASSERT_TRUE(MakePaletteIcon(icon));
    // The duplicate-excluding add's read, and the plain one's.
    for (const bool keyed : {true, false}) {
        SCOPED_TRACE(keyed ? "keyed" : "plain");
        const TBatchThreads threads(2);
        TOrderedWork<size_t> ahead(6, [&](int) {
            const TPreparedAdd p = PrepareAdd(icon, {true, keyed, false});
            if (!p.Icon || p.Keyed != keyed)
                return size_t(-1);
            return detail::KeptPixelBytes();
        });
        ASSERT_TRUE(ahead.Threaded());
        for (int i = 0; i < ahead.Count(); ++i)
            EXPECT_EQ(ahead.Take(i), size_t(0)) << "step " << i;
    }
}

TEST(AddReadAheadMemory, TheCallingThreadKeepsItsBlocks)
{
    // One thread does each step on the caller, whose store serves the next pictures.
    const TBatchThreads threads(1);
    TOrderedWork<size_t> steps(6, [](int) {
        void* block = detail::TakePixelBlock(300 * 300 * 4);
        detail::GivePixelBlock(block, 300 * 300 * 4);
        return detail::KeptPixelBytes();
    });
    ASSERT_FALSE(steps.Threaded());
    for (int i = 0; i < steps.Count(); ++i)
        EXPECT_GE(steps.Take(i), size_t(300 * 300 * 4)) << "step " << i;
}

// A scan into a library of its own that notes the most threads the process ran while it added.
class TCountingScanHost : public test::TLibraryScanHost {
public:
    int mostThreads = 0;
    void SetStatus(int, const QString&) override { mostThreads = std::max(mostThreads, ThreadsNow()); }
};

TEST(AddReadAheadMemory, DuplicateExcludingScanReadsOnTwoThreads)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("i00.ico"));
    ASSERT_TRUE(MakePaletteIcon(first));
    for (int i = 1; i < 12; ++i)
        ASSERT_TRUE(QFile::copy(first, dir.filePath(QStringLiteral("i%1.ico").arg(i, 2, 10, QChar(u'0')))));
    // (duplicates excluded, readers): the plain scan keeps its four.
    const struct {
        bool dups;
        int readers;
    } cases[] = {{true, 2}, {false, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dups ? "duplicates excluded" : "all kept");
        const TBatchThreads threads(8);
        TCountingScanHost host;
        TScanRules rules;
        rules.Late = true;
        rules.ExcludeDups = c.dups;
        QStringList errors;
        const int before = ThreadsNow();
        ScanFolderTree(host, dir.path(), QStringLiteral("*.ico"), rules, errors);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        EXPECT_EQ(host.ItemCount(), c.dups ? 1 : 12);
        EXPECT_EQ(host.mostThreads, before + c.readers);
    }
}

} // namespace
} // namespace glint
