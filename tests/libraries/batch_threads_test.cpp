// Batch work over many files on several threads: a folder scan into a library and the PNG export
// of many items give the same items, messages, progress and files as on one thread, in the same
// order, stop where one thread stops, and do run on more than one thread.
#include "iconformats/icon.h"
#include "iconformats/cursorlibrary.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconimage.h"
#include "libraries/model/library_add.h"
#include "libraries/model/library_export.h"
#include "libraries/model/library_model.h"
#include "libraries/model/library_search_model.h"
#include "platform/colormatch.h"
#include "platform/endian.h"
#include "platform/orderedwork.h"
#include "platform/streams.h"
#include "platform/bitmap.h"
#include "appbase/model/settings.h"
#include "support/Oracle.h"
#include "support/ProgramSettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace glint {
namespace {

using test::ReadWholeFile;
using test::RunOracle;
using test::WriteWholeFile;

// The threads of this process now.
int ThreadsNow()
{
    // Linux lists one directory per thread under /proc/self/task, so counting entries counts
    // threads. NoDotAndDotDot matters: without it every result would be two too high. Where that
    // path does not exist the list is empty and the result is 0.
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Holds the batch thread count for one scope. The destructor passes 0 instead of restoring the
// earlier number, so one nested inside another would not bring the outer count back.
class TBatchThreads {
public:
    explicit TBatchThreads(int n) { SetBatchThreads(n); }
    ~TBatchThreads() { SetBatchThreads(0); }
};

// Keeps 12 hex digits, 48 bits of the hash: enough to tell test files apart while a failed list
// comparison stays readable.
QString Digest(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(12));
}

// An icon of bitmap images of the depths, 16 and 32 pixels, patterned by seed.
QByteArray BitmapIcon(std::initializer_list<TPixelFormat> formats, int seed)
{
    TIcon icon;
    // Two images per format, the 16 pixel one first, so five formats give ten images in a fixed
    // order.
    for (TPixelFormat format : formats)
        for (int side : {16, 32}) {
            TBitmap b(side, side, pf32bit), mask(side, side, pf1bit);
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    // Packs alpha, red, green and blue into one opaque pixel. With seed 1, x 1 and
                    // y 0: red (29 + 13) % 256 = 42, green 0, blue (1 + 0 + 1) * 17 = 34, giving
                    // 0xFF2A0022. A different seed shifts red and blue, so icons of different
                    // seeds do not match as duplicates.
                    reinterpret_cast<uint32_t*>(b.ScanLine(y))[x] =
                        0xFF000000u | uint32_t((x * 29 + seed * 13) % 256) << 16 | uint32_t((y * 41) % 256) << 8 |
                        uint32_t((x + y + seed) * 17 % 256);
                    // White falls on the diagonals where x + y is 0, 9, 18 and so on, so the mask
                    // is neither empty nor full.
                    WriteColor(mask, x, y, (x + y) % 9 == 0 ? clWhite : clBlack);
                }
            // The 32-bit picture is added as drawn. The other depths have another scan line
            // layout, so their pixels are carried over one at a time through ReadColor and
            // WriteColor instead of copying rows.
            if (format == pf32bit) {
                icon.Images().AddBitmap(b, &mask);
            } else {
                TBitmap c(side, side, format);
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x)
                        WriteColor(c, x, y, ReadColor(b, x, y));
                icon.Images().AddBitmap(c, &mask);
            }
        }
    TMemoryStream s;
    icon.SaveToStream(s);
    return s.Bytes();
}

// An icon file (type 1) or cursor file (type 2) around the images' bytes as stored.
QByteArray IconFile(const std::vector<QByteArray>& images, int type = 1)
{
    // The header takes 6 bytes and each directory entry 16, all zeroed first so that fields not
    // set below stay 0. Image data follows the whole directory: with three images the first one
    // starts at 6 + 48 = 54.
    QByteArray out(6 + 16 * int(images.size()), '\0');
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    PutU16LE(p + 2, uint16_t(type));
    PutU16LE(p + 4, uint16_t(images.size()));
    for (size_t k = 0; k < images.size(); ++k) {
        const QByteArray& d = images[k];
        const auto* q = reinterpret_cast<const uint8_t*>(d.constData());
        // A PNG keeps its width at byte 16 and its height at byte 20, both big-endian, so more
        // than 24 bytes must be there before they are read. Data that fails the test, empty data
        // included, is entered as 16x16.
        const bool png = d.startsWith("\x89PNG") && d.size() > 24;
        const int w = png ? int(GetU32BE(q + 16)) : 16, h = png ? int(GetU32BE(q + 20)) : 16;
        // Taken anew on each pass, because appending image data at the end of the loop can move
        // the array's buffer and leave the former pointer dangling.
        p = reinterpret_cast<uint8_t*>(out.data()) + 6 + 16 * k;
        // The size fields are one byte wide, and the format writes 256 as 0.
        p[0] = uint8_t(w >= 256 ? 0 : w);
        p[1] = uint8_t(h >= 256 ? 0 : h);
        // These two fields depend on the file type: a cursor stores its hot spot here, 3 across
        // and 5 down, while an icon stores planes and bits per pixel.
        PutU16LE(p + 4, type == 2 ? 3 : 1);
        PutU16LE(p + 6, type == 2 ? 5 : 32);
        PutU32LE(p + 8, uint32_t(d.size()));
        // Must be written before the append: the present end of the array is exactly where this
        // image will start.
        PutU32LE(p + 12, uint32_t(out.size()));
        out += d;
    }
    return out;
}

// A folder of icon files as users have them: bitmaps of every depth, PNG images of every colour
// type made by Pillow, duplicates, a cursor, a picture, and damaged files among them.
class MixedFolder {
public:
    // Built on the first call and shared by the tests of the process, which only read from it.
    // Construction can end early with error set and the folder incomplete, so a test has to check
    // error before it uses the files.
    static const MixedFolder& Get()
    {
        static const MixedFolder folder;
        return folder;
    }
    // Ends in a slash so that a file name can be appended directly.
    QString Path() const { return dir_.path() + u'/'; }
    QString error;

private:
    MixedFolder()
    {
        // The source PNG images get a subfolder of their own, removed at the end of the
        // constructor, so that a scan of the tree does not meet them as extra files.
        const QString pngs = dir_.filePath(QStringLiteral("pngs"));
        QDir().mkpath(pngs);
        // A file is named by its kind followed by its side, so ('Pt', 48) becomes Pt48.png and
        // ('1', 16) becomes 116.png, the names read back below. The index n shifts the red and
        // green of each picture, and the alpha mixes clear, partly clear and opaque pixels before
        // conversion.
        const char* script =
            "import sys\n"
            "from PIL import Image\n"
            "out = sys.argv[1]\n"
            "def pic(side, n):\n"
            "    im = Image.new('RGBA', (side, side))\n"
            "    px = im.load()\n"
            "    for y in range(side):\n"
            "        for x in range(side):\n"
            "            px[x, y] = ((x * 37 + n * 11) % 256, (y * 53 + n * 7) % 256, ((x + y) * 19) % 256,\n"
            "                        0 if (x + y) % 7 == 0 else 160 if x % 5 == 0 else 255)\n"
            "    return im\n"
            "for n, (kind, side) in enumerate([('P', 16), ('Pt', 48), ('L', 24), ('LA', 32), ('RGB', 16),\n"
            "                                  ('RGBt', 32), ('RGBA', 24), ('1', 16), ('RGBA', 256)]):\n"
            "    im = pic(side, n)\n"
            "    name = '%s/%s%d.png' % (out, kind, side)\n"
            "    if kind == 'P': im.convert('RGB').quantize(16).save(name)\n"
            "    elif kind == 'Pt': im.convert('RGB').quantize(16).save(name, transparency=0)\n"
            "    elif kind == 'RGBt': im.convert('RGB').save(name, transparency=(0, 0, 0))\n"
            "    else: im.convert(kind).save(name)\n";
        if (!RunOracle(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), pngs},
                       "python3-pil")) {
            error = QStringLiteral("Pillow made no PNG images");
            return;
        }
        const auto png = [&](const char* name) { return ReadWholeFile(pngs + u'/' + QLatin1String(name)); };
        const QByteArray bitmaps = BitmapIcon({pf1bit, pf4bit, pf8bit, pf24bit, pf32bit}, 1);
        const QByteArray pngIcon = IconFile({png("P16.png"), png("L24.png"), png("LA32.png")});
        const QByteArray morePngs =
            IconFile({png("Pt48.png"), png("RGB16.png"), png("RGBt32.png"), png("RGBA24.png"), png("116.png")});
        const QByteArray large = IconFile({png("RGBA256.png"), png("RGBA24.png")});
        // A module cut short after its headers, and an archive without icons.
        QByteArray module(64, '\0');
        // The value at 0x3C points to the PE signature at byte 64, right behind this 64 byte stub.
        // The file header after it announces five sections, but the data ends at byte 88, before
        // any section table. The literals with zero bytes need their explicit length, or they
        // would end at the first zero.
        module[0] = 'M';
        module[1] = 'Z';
        module[0x3C] = 64;
        module += QByteArray("PE\0\0", 4) + QByteArray("\x4c\x01\x05\x00", 4) + QByteArray(16, '\x7f');
        // Python writes this archive straight into the scanned folder; the other files come from
        // the table below.
        if (!RunOracle(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral("-c"),
                        QStringLiteral("import sys, zipfile\n"
                                       "with zipfile.ZipFile(sys.argv[1], 'w') as z: z.writestr('readme.txt', 'words')\n"),
                        Path() + QStringLiteral("q_words.zip")},
                       "python3")) {
            error = QStringLiteral("no zip archive");
            return;
        }
        QByteArray badPng = png("RGBA24.png");
        // Overwrites 30 bytes with 30 others, so the length stays right for the icon directory.
        // The first 33 bytes, signature and IHDR chunk, are untouched: IconFile still recognises a
        // PNG and reads its size, and the damage shows only when the later chunks are read.
        badPng.replace(40, 30, QByteArray(30, '\x5A'));
        // The damage is placed at different depths. e_cut.ico stops at byte 40, two bytes into the
        // third of its three directory entries. g_far.ico keeps a full header and one entry, 22
        // bytes, but only four bytes follow where the entry promises a whole image. b_broken.png
        // is sound through its IHDR chunk and then turns to filler. d_same_as_a.ico and
        // k_same_as_c.ico repeat earlier files byte for byte, which gives the duplicate check
        // something to find.
        const std::vector<std::pair<const char*, QByteArray>> files = {
            {"a_bitmaps.ico", bitmaps},
            {"B_pngs.ico", pngIcon},
            {"c_pngs.ico", morePngs},
            {"d_same_as_a.ico", bitmaps},
            {"e_cut.ico", pngIcon.left(40)},
            {"f_garbage.ico", QByteArray("this is no icon at all, only words in a file named as one")},
            {"g_far.ico", IconFile({png("P16.png")}).left(22) + QByteArray(4, '\0')},
            {"h_damaged_png.ico", IconFile({badPng, png("L24.png")})},
            {"i_arrow.cur", IconFile({png("RGBA24.png")}, 2)},
            {"j_picture.png", png("RGB16.png")},
            {"k_same_as_c.ico", morePngs},
            {"l_empty.ico", QByteArray()},
            {"m_low.ico", BitmapIcon({pf4bit, pf8bit}, 2)},
            {"n_large.ico", large},
            {"o_true.ico", BitmapIcon({pf24bit}, 3)},
            {"p_module.dll", module},
            {"b_broken.png", png("RGBA24.png").left(33) + QByteArray(60, '\x33')},
            {"d_broken.jpg", QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + QByteArray(50, '\x44')},
        };
        for (const auto& [name, bytes] : files)
            WriteWholeFile(Path() + QLatin1String(name), bytes);
        QDir(pngs).removeRecursively();
    }
    QTemporaryDir dir_;
};

// Answers for the user without any dialog: it reports no stop and declines the size question, so a
// scan cannot block or vary with input.
class TNoAsk : public TLibraryAddHost {
public:
    bool StopRequested() const override { return false; }
    void SetStopRequested(bool) override {}
    bool AskSize(int&, int&, bool&, int&) override { return false; }
    void SetModified() override {}
};

// A scan into a real library; every call the scan makes is logged in order.
class TLoggingHost : public TScanHost {
public:
    // The adder is bound to one of the two libraries for the host's whole life; the other library
    // stays unused.
    TLoggingHost(bool cursors, int stopAfter)
        : adder_(cursors ? TLibraryAdder(cursorLib_, sources_, addHost_, test::AppSettings().Search)
                         : TLibraryAdder(iconLib_, sources_, addHost_, test::AppSettings().Search)),
          stopAfter_(stopAfter)
    {
    }
    int ItemCount() const override { return adder_.Items().Count(); }
    // Both ways of adding end in Added, so a file leaves the same kind of log line whether or not
    // duplicates are excluded.
    void AddFileToLibrary(const QString& file, bool silent, QStringList& errors) override
    {
        adder_.AddFileToLibrary(file, QString(), &errors, silent, false, 0);
        Added(file, errors);
    }
    void AddItemWithoutDuplicates(const QString& file, QStringList& errors) override
    {
        adder_.AddItemWithoutDuplicates(file, QString(), 0, a_, b_, hashes_, &errors);
        Added(file, errors);
    }
    bool DuplicateKeysEmpty() const override { return hashes_.empty(); }
    // Logged because the moment matters too: keys built earlier or later than on one thread would
    // show up as a moved line.
    void BuildDuplicateKeys() override
    {
        log << QStringLiteral("keys");
        adder_.BuildDuplicateHashes(hashes_, a_, b_);
    }
    void FolderVisited() override { log << QStringLiteral("folder"); }
    // lastCount is read and then moved up to the present count, so successive calls log adjoining
    // ranges, such as 0-3 and then 3-7.
    void ShowAddedItems(int& lastCount) override
    {
        log << QStringLiteral("show %1-%2").arg(lastCount).arg(ItemCount());
        lastCount = ItemCount();
    }
    void SetStatus(int panel, const QString& text) override { log << QStringLiteral("status%1 %2").arg(panel).arg(text); }
    // The caption is kept just so the scan can read back what it set. It does not enter the log,
    // so caption changes are not part of the comparison.
    QString ProgressCaption() const override { return caption_; }
    void SetProgressCaption(const QString& text) override { caption_ = text; }
    void SetProgressPath(const QString& path) override { log << QStringLiteral("path ") + path; }
    void SetProgressFile(const QString& file) override { log << QStringLiteral("file ") + file; }
    void SetProgressCount(int count) override { log << QStringLiteral("count %1").arg(count); }
    // Stays false, so a stop in these tests comes through StopFlag alone.
    bool ProgressStopped() const override { return false; }
    bool ProgressPaused() const override { return false; }
    // Handed out by reference: the scan sees the change as soon as Added sets the flag.
    bool& StopFlag() override { return stop_; }
    void ProcessMessages() override {}
    void Sleep(int) override {}

    // Every item: name, source and each image's sides, depth and bytes as they would be written.
    QStringList Items() const
    {
        // The source files come first in the list, so their order is compared along with the
        // items.
        QStringList out = sources_.SourceFiles;
        const TIconList& items = adder_.Items();
        for (int i = 0; i < items.Count(); ++i) {
            QString line = items.Name(i);
            for (const auto& image : items.GetIcon(i)->Images()) {
                TIconDirEntry entry;
                line += QStringLiteral(" %1x%2/%3/%4/%5")
                            .arg(image->GetWidth())
                            .arg(image->GetHeight())
                            .arg(image->GetBitsPerPixel())
                            .arg(image->HotSpotX)
                            .arg(Digest(image->FileData(entry)));
            }
            out << line;
        }
        return out;
    }
    QStringList log;
    int mostThreads = 0;

private:
    // Runs once for each file handed to the library, even if the file gave no item. Threads are
    // counted here, in the middle of the scan, since readers may be gone once it has returned.
    void Added(const QString& file, const QStringList& errors)
    {
        mostThreads = std::max(mostThreads, ThreadsNow());
        log << QStringLiteral("added %1: %2 items, %3 errors").arg(file).arg(ItemCount()).arg(errors.size());
        // The count is 1 at the first comparison, so a stopAfter_ of 0 never matches and the scan
        // runs to its end.
        if (++adds_ == stopAfter_)
            stop_ = true;
    }
    // The libraries, sources_ and addHost_ must stay declared above adder_. Members are built in
    // this order and destroyed in reverse, so the adder's constructor gets finished objects and
    // the adder is gone before them.
    TIconLibrary iconLib_;
    TCursorLibrary cursorLib_;
    TItemSources sources_;
    TNoAsk addHost_;
    TLibraryAdder adder_;
    std::vector<uint32_t> hashes_;
    TBitmap a_, b_;
    QString caption_;
    bool stop_ = false;
    int adds_ = 0;
    const int stopAfter_;
};

struct ScanRow {
    const char* name;
    bool cursors, dups;
    int stopAfter; // 0: never
    bool messages; // whether the folder gives this library messages
};

// The settings are global to the process. They are reset before each row and again afterwards, so
// ExcludeDups does not leak into later tests.
class BatchScan : public ::testing::TestWithParam<ScanRow> {
protected:
    void SetUp() override
    {
        test::AppSettings() = TGeneralSettings();
        test::AppSettings().Search.ExcludeDups = GetParam().dups;
    }
    void TearDown() override { test::AppSettings() = TGeneralSettings(); }
};

struct ScanResult {
    QStringList log, items, errors;
    int mostThreads = 0;
};

// Each call starts from an empty library and a new host, so the two runs being compared share
// nothing but the folder and the settings.
ScanResult Scan(const ScanRow& row, int threads)
{
    // Needs its name: an unnamed temporary would be destroyed at the end of this statement and the
    // scan would run with the count already put back.
    const TBatchThreads use(threads);
    TLoggingHost host(row.cursors, row.stopAfter);
    TScanRules rules;
    rules.Late = true;
    rules.ExcludeDups = row.dups;
    rules.Silent = false;
    ScanResult r;
    ScanFolderTree(host, MixedFolder::Get().Path(), QStringLiteral("*.*"), rules, r.errors);
    r.log = host.log;
    r.items = host.Items();
    r.mostThreads = host.mostThreads;
    return r;
}

TEST_P(BatchScan, SameItemsMessagesAndProgressAsOneThread)
{
    // Ends the test at once, since comparing scans of a half-built folder would prove nothing.
    ASSERT_TRUE(MixedFolder::Get().error.isEmpty()) << MixedFolder::Get().error.toStdString();
    const ScanRow& row = GetParam();
    // Taken before either scan. The one-thread scan also goes first, so that threads outliving the
    // other scan could not spoil its count.
    const int before = ThreadsNow();
    const ScanResult one = Scan(row, 1);
    const ScanResult four = Scan(row, 4);
    // List equality covers order as well as content, so a file delivered out of turn fails here
    // even if the final items agree.
    EXPECT_EQ(four.log, one.log);
    EXPECT_EQ(four.items, one.items);
    EXPECT_EQ(four.errors, one.errors);
    // The table shows what it is meant to: damaged files with messages, items, a stop.
    EXPECT_EQ(!one.errors.isEmpty(), row.messages);
    // The list holds source files as well as items, so this is a low bar that the early stops can
    // also pass.
    EXPECT_GT(one.items.size(), 3);
    if (row.stopAfter > 0)
        EXPECT_EQ(one.log.filter(QStringLiteral("added ")).size(), row.stopAfter);
    // One thread reads on the scan's own; four read ahead on others.
    EXPECT_EQ(one.mostThreads, before);
    // Guards against a hollow pass: if four threads quietly ran as one, the comparisons above
    // would hold without testing anything.
    EXPECT_GT(four.mostThreads, before);
}

INSTANTIATE_TEST_SUITE_P(Rows, BatchScan,
                         ::testing::Values(ScanRow{"IconLibrary", false, false, 0, true},
                                           ScanRow{"IconLibraryWithoutDuplicates", false, true, 0, true},
                                           ScanRow{"CursorLibrary", true, false, 0, true},
                                           // Pictures and archives are passed over without a word.
                                           ScanRow{"CursorLibraryWithoutDuplicates", true, true, 0, false},
                                           ScanRow{"StopAfterFiveFiles", false, false, 5, true},
                                           ScanRow{"StopAfterSixWithoutDuplicates", false, true, 6, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the export ----

struct ExportRow {
    const char* name;
    int filterMode;
    int stopAfterSaved; // 0: never
    // Checked only in rows without a stop; a stopping row must save exactly stopAfterSaved files.
    int leastSaved;
};

class BatchExport : public ::testing::TestWithParam<ExportRow> {
protected:
    void SetUp() override { test::AppSettings() = TGeneralSettings(); }
};

// Both runs write to different temporary folders, so paths are stored here without the folder;
// otherwise no two results could be equal.
struct ExportResult {
    QStringList saved;   // the Saved hook's paths, without the folder
    QStringList files;   // every file of the folder with its bytes' digest
    QStringList errors;
    int processed = 0, savedCount = 0;
    QString fatal;
    int mostThreads = 0;
};

// The mixed folder's icons as library items (PNG images packed, as a library holds them), some
// unselected, exported as PNG files into a folder that already holds one of the names.
ExportResult Export(const ExportRow& row, int threads)
{
    const TBatchThreads use(threads);
    TIconList items;
    {
        // Has to be alive while the icons load. The block closes before the export starts, so the
        // deferral covers loading alone.
        const TIconImage::TDeferUnpacking lazy;
        const QDir mixed(MixedFolder::Get().Path());
        int n = 0;
        // Sorted by name, which fixes the order of the items and so the order of saved files and
        // messages in both runs.
        for (const QString& name : mixed.entryList({QStringLiteral("*.ico")}, QDir::Files, QDir::Name)) {
            auto icon = std::make_unique<TIcon>();
            try {
                icon->LoadFromFile(mixed.filePath(name));
            } catch (const Exception&) {
                // The damaged icons that fail to load are left out and do not advance n, so the
                // selection pattern counts loaded icons only.
                continue;
            }
            // Leaves out the fourth loaded icon, the ninth and so on: n is 3, then 8.
            icon->Selected = n++ % 5 != 3;
            items.AddIcon(QFileInfo(name).completeBaseName(), std::move(icon));
        }
    }
    QTemporaryDir out;
    // Taken by the second image of an item with all its images, or by the first alone.
    WriteWholeFile(out.filePath(row.filterMode == 1 ? QStringLiteral("c_pngs.png") : QStringLiteral("B_pngs-24x24.png")),
                   "kept");
    TExportSettings s;
    s.Format = QStringLiteral("png");
    s.Folder = out.path() + u'/';
    s.UseResolution = true;
    s.FilterMode = row.filterMode;
    ExportResult r;
    TExportHooks hooks;
    // Appends to a plain list without a lock, so the hook relies on being called by one thread at
    // a time. It also samples the thread count while the export is still under way.
    hooks.Saved = [&](const QString& path) {
        r.saved << path.mid(s.Folder.size());
        r.mostThreads = std::max(r.mostThreads, ThreadsNow());
    };
    // Turns true as soon as the wanted number of files has been reported through Saved, and stays
    // true. With 0 it never does.
    hooks.Stop = [&] { return row.stopAfterSaved > 0 && r.saved.size() >= row.stopAfterSaved; };
    const TExportRun run = ExportLibraryItems(items, false, s, 0, hooks);
    r.errors = run.Errors;
    // Messages can contain the full path, which differs between runs, so the folder is cut out
    // before they are compared.
    for (QString& e : r.errors)
        e.replace(s.Folder, QString());
    r.processed = run.Processed;
    r.savedCount = run.Saved;
    r.fatal = run.Fatal;
    // Reads the folder itself instead of trusting the hook. The file placed there beforehand is
    // listed too, so a run that overwrote it would show another digest than one that kept it.
    for (const QString& name : QDir(out.path()).entryList(QDir::Files, QDir::Name))
        r.files << name + u' ' + Digest(ReadWholeFile(out.filePath(name)));
    return r;
}

TEST_P(BatchExport, SameFilesMessagesAndOrderAsOneThread)
{
    ASSERT_TRUE(MixedFolder::Get().error.isEmpty()) << MixedFolder::Get().error.toStdString();
    const ExportRow& row = GetParam();
    const int before = ThreadsNow();
    const ExportResult one = Export(row, 1);
    const ExportResult four = Export(row, 4);
    EXPECT_EQ(four.saved, one.saved);
    EXPECT_EQ(four.files, one.files);
    EXPECT_EQ(four.errors, one.errors);
    EXPECT_EQ(four.processed, one.processed);
    EXPECT_EQ(four.savedCount, one.savedCount);
    EXPECT_EQ(four.fatal, one.fatal);
    if (row.stopAfterSaved > 0) {
        // Exact, not a minimum: files finished ahead by other threads must not be saved past the
        // stop, and the equality checks above carry this over to the run on four threads.
        EXPECT_EQ(one.saved.size(), row.stopAfterSaved);
    } else {
        // The existing file is refused in its place among the others.
        EXPECT_EQ(one.errors.filter(QStringLiteral("already exists")).size(), 1)
            << one.errors.join(u'\n').toStdString();
        // A floor that keeps the comparison from passing on two nearly empty exports.
        EXPECT_GE(one.saved.size(), row.leastSaved);
    }
    EXPECT_EQ(one.mostThreads, before);
    // Proves that the second export really had extra threads while files were being saved.
    EXPECT_GT(four.mostThreads, before);
}

INSTANTIATE_TEST_SUITE_P(Rows, BatchExport,
                         ::testing::Values(ExportRow{"EveryImage", 0, 0, 20}, ExportRow{"FirstImageOnly", 1, 0, 4},
                                           ExportRow{"StopAfterSevenFiles", 0, 7, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace glint
