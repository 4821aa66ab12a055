// Which memory AdviseHugeThreadHeap marks for huge pages: the heap of a thread arena that the
// block lies in, and nothing else (the main heap, a block mapped on its own).
#include "platform/heap.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

namespace glint {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizedHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizedHeap = true;
#else
constexpr bool kSanitizedHeap = false;
#endif
#else
constexpr bool kSanitizedHeap = false;
#endif

// The flags of the mapping that holds the address ("rd wr mr mw me ac hg ..."), from smaps;
// empty when no mapping holds it.
QString MappingFlags(const void* at)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const auto address = reinterpret_cast<uintptr_t>(at);
    bool inside = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const qsizetype dash = line.indexOf('-'), space = line.indexOf(' ');
        if (dash > 0 && space > dash && !line.startsWith("VmFlags")) {
            bool a = false, b = false;
            const quint64 start = line.left(dash).toULongLong(&a, 16);
            const quint64 end = line.mid(dash + 1, space - dash - 1).toULongLong(&b, 16);
            if (a && b) {
                inside = address >= start && address < end;
                continue;
            }
        }
        if (inside && line.startsWith("VmFlags:"))
            return QString::fromLatin1(line.mid(8)).trimmed();
    }
    return {};
}

bool HugeFlag(const QString& flags)
{
    return flags.split(u' ', Qt::SkipEmptyParts).contains(QStringLiteral("hg"));
}

TEST(Heap, OnlyThreadArenaHeapsAreAdvisedForHugePages)
{
    if (kSanitizedHeap)
        GTEST_SKIP() << "the sanitizer's allocator has no glibc arenas";
    if (!QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled")))
        GTEST_SKIP() << "no transparent huge pages";
    // The test process keeps glibc's default mmap threshold: a 40 MB block (above the most it
    // grows to) is mapped on its own, a 64 KB one comes from the arena's heap.
    const struct {
        const char* what;
        bool onThread;
        size_t bytes;
        bool advised;
    } cases[] = {
        {"a thread arena's block", true, 64 << 10, true},
        {"a block mapped on its own", true, size_t(40) << 20, false},
        {"a main heap block", false, 64 << 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString before, after;
        const auto run = [&] {
            void* block = std::malloc(c.bytes);
            ASSERT_NE(block, nullptr);
            static_cast<char*>(block)[0] = 1;
            before = MappingFlags(block);
            AdviseHugeThreadHeap(block);
            after = MappingFlags(block);
            std::free(block);
        };
        if (c.onThread)
            std::thread(run).join();
        else
            run();
        ASSERT_FALSE(after.isEmpty());
        // (An arena's heap stays advised for the process: a repeat finds it so.)
        if (!c.advised) {
            EXPECT_FALSE(HugeFlag(before)) << before.toStdString();
        }
        EXPECT_EQ(HugeFlag(after), c.advised) << after.toStdString();
    }
}

} // namespace
} // namespace glint
