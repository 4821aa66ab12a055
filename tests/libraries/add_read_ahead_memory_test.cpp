// Readers of a threaded scan keep no freed pixel blocks of their own: their heap arenas hold freed
// memory already, and a store per reader on top of that raised the scan's peak over one thread's.
#include "libraries/model/ulib_add_ahead.h"
#include "platform/OrderedWork.h"
#include "platform/PixelBlocks.h"
#include "support/Oracle.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

class TBatchThreads {
public:
    explicit TBatchThreads(int n) { SetBatchThreads(n); }
    ~TBatchThreads() { SetBatchThreads(0); }
};

TEST(AddReadAheadMemory, ReadersKeepNoPixelBlocks)
{
    QTemporaryDir dir;
    // Palette PNG images of two sides, written by Pillow: checking unpacks them, and drawing them
    // for the key frees pixel blocks on the reader's thread.
    const QString icon = dir.filePath(QStringLiteral("big.ico"));
    ASSERT_TRUE(test::RunOracle(QStringLiteral("/usr/bin/python3"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("import sys\nfrom PIL import Image\n"
                                                "im = Image.new('P', (256, 256))\n"
                                                "im.putpalette([i % 256 for i in range(768)])\n"
                                                "for x in range(256): im.putpixel((x, x), x)\n"
                                                "im.save(sys.argv[1], sizes=[(256, 256), (48, 48)])"),
                                 icon},
                                "python3-pil"));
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

} // namespace
} // namespace glint
