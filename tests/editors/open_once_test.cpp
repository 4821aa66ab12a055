// Opening a file in the main window reads it once: the kind and the document's reader work from
// the same bytes, for every kind an editor opens and for 16-bit modules, which open in a library
// window. The opens are counted by the kernel (inotify), and the document's images are compared
// with what icoutils and ImageMagick read from the same files.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/EditorHarness.h"

#include "iconformats/icon.h"
#include "iconformats/iconproject.h"
#include "libraries/librarywindow.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"
#include "shell/mainwindow.h"
#include "dialogs/iconfiledialogs.h"
#include "appbase/model/texts.h"
#include "iconformats/iconlibrary.h"
#include "support/MainModule.h"
#include "support/SolidIcon.h"
#include "support/DropFiles.h"
#include "support/ModuleShapes.h"
#include "support/ProgramSettings.h"
#include "support/ScanOnlyModule.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace glint {
namespace {

using test::RunOracle;

// Counts the opens of one file from now on. The kernel queues the events as the opens happen, so
// reading them once the open returned misses none; reads and closes are watched too so that two
// opens in a row are not merged into one event.
class OpenCounter {
public:
    explicit OpenCounter(const QString& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(fd_, 0) << std::strerror(errno);
        watch_ = inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS | IN_CLOSE);
        EXPECT_GE(watch_, 0) << std::strerror(errno);
    }
    ~OpenCounter() { ::close(fd_); }
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

    int Opens()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->wd == watch_ && (event->mask & IN_OPEN))
                    ++opens_;
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        return opens_;
    }

private:
    int fd_;
    int watch_ = -1;
    int opens_ = 0;
};

// The image with straight alpha: 32-bit images as stored, other depths opaque but where the AND
// mask is set.
QImage Pixels(const TIconImage& image)
{
    TBitmap colour, mask;
    image.Render(nullptr, &colour, 0, &mask);
    QImage out = BitmapToQImage(colour).convertToFormat(QImage::Format_ARGB32);
    if (image.GetBitsPerPixel() == 32)
        return out;
    const QImage m = BitmapToQImage(mask).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            if (m.pixel(x, y) == qRgb(255, 255, 255))
                out.setPixel(x, y, 0);
    return out;
}

// Equal (each channel within tolerance) where either picture shows anything; the first
// differing pixel is named.
void ExpectSamePicture(const QImage& got, const QImage& expected, const QString& what, int tolerance = 0)
{
    ASSERT_EQ(got.size(), expected.size()) << what.toStdString();
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
            const QRgb a = got.pixel(x, y), b = expected.pixel(x, y);
            if (qAlpha(a) == 0 && qAlpha(b) == 0)
                continue;
            const int worst = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            ASSERT_LE(worst, tolerance) << what.toStdString() << " at " << x << "," << y << ": " << std::hex << a
                                        << " against " << b;
        }
}

// The icotool extraction of the index-th image (1-based) of an icon or cursor.
QImage Extracted(const QString& file, int index, const QString& scratch)
{
    const QString png = scratch + QStringLiteral("/extracted.png");
    QFile::remove(png);
    EXPECT_TRUE(RunOracle(QStringLiteral("icotool"),
                          {QStringLiteral("-x"), QStringLiteral("-i"), QString::number(index), QStringLiteral("-o"), png, file},
                          "icoutils"));
    return QImage(png).convertToFormat(QImage::Format_ARGB32);
}

// ImageMagick's reading of a picture as straight RGBA.
QImage MagickPixels(const QString& file, int side)
{
    QByteArray raw;
    EXPECT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"), {file, QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("RGBA:-")},
                          "imagemagick-6.q16", &raw));
    QImage out(side, side, QImage::Format_ARGB32);
    if (raw.size() != side * side * 4) {
        ADD_FAILURE() << "ImageMagick gave " << raw.size() << " bytes";
        return out;
    }
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const auto* p = reinterpret_cast<const uint8_t*>(raw.constData()) + (y * side + x) * 4;
            out.setPixel(x, y, qRgba(p[0], p[1], p[2], p[3]));
        }
    return out;
}

void AppendU32(QByteArray& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char(v >> (8 * i) & 0xFF));
}

QByteArray Chunk(const char* id, const QByteArray& body)
{
    QByteArray out(id, 4);
    AppendU32(out, uint32_t(body.size()));
    out += body;
    if (body.size() % 2)
        out.append('\0');
    return out;
}

// An animated cursor of the cursor files as its frames, written chunk by chunk.
QByteArray AnimatedCursor(const QList<QByteArray>& frames, int side)
{
    QByteArray header;
    for (uint32_t v : {36u, uint32_t(frames.size()), uint32_t(frames.size()), uint32_t(side), uint32_t(side), 32u, 1u, 10u, 1u})
        AppendU32(header, v);
    QByteArray list("fram");
    for (const QByteArray& frame : frames)
        list += Chunk("icon", frame);
    const QByteArray body = QByteArray("ACON") + Chunk("anih", header) + Chunk("LIST", list);
    return Chunk("RIFF", body);
}

// A picture with every alpha from opaque to clear and colours that differ per pixel.
void MakeGradientPng(const QString& path, int side, int shift)
{
    const QString script = QStringLiteral(
        "import sys\nfrom PIL import Image\ns = int(sys.argv[2]); k = int(sys.argv[3])\n"
        "im = Image.new('RGBA', (s, s))\n"
        "im.putdata([((x * 7 + k) & 255, (y * 9) & 255, (x * y + k) & 255, 255 if x < s // 2 else (y * 8) & 255)"
        " for y in range(s) for x in range(s)])\n"
        "im.save(sys.argv[1])\n");
    ASSERT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-c"), script, path, QString::number(side), QString::number(shift)}, "python3-pil"));
}

// An opaque picture of 144 colours, so that every picture kind keeps them all.
void MakeOpaquePng(const QString& path, int side)
{
    const QString script = QStringLiteral(
        "import sys\nfrom PIL import Image\ns = int(sys.argv[2])\nim = Image.new('RGB', (s, s))\n"
        "im.putdata([((x // 2) * 20, (y // 2) * 20, 128) for y in range(s) for x in range(s)])\n"
        "im.save(sys.argv[1])\n");
    ASSERT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path, QString::number(side)},
                          "python3-pil"));
}

TEST(OpenOnce, EachFileIsOpenedOnceAndItsImagesAreRead)
{
    test::EditorsHome home;
    QTemporaryDir dir;
    auto at = [&](const char* name) { return dir.filePath(QLatin1String(name)); };
    const QString big = at("big.png"), small = at("small.png"), other = at("other.png");
    MakeGradientPng(big, 32, 0);
    MakeGradientPng(small, 16, 40);
    MakeGradientPng(other, 32, 90);
    const QString ico = at("two.ico"), cur = at("one.cur"), cur2 = at("two.cur"), ani = at("frames.ani");
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"), {QStringLiteral("-c"), QStringLiteral("-o"), ico, big, small}, "icoutils"));
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"),
                          {QStringLiteral("-c"), QStringLiteral("--cursor"), QStringLiteral("--hotspot-x=3"),
                           QStringLiteral("--hotspot-y=5"), QStringLiteral("-o"), cur, big},
                          "icoutils"));
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"),
                          {QStringLiteral("-c"), QStringLiteral("--cursor"), QStringLiteral("-o"), cur2, other}, "icoutils"));
    test::WriteWholeFile(ani, AnimatedCursor({test::ReadWholeFile(cur), test::ReadWholeFile(cur2)}, 32));
    const QString scratch = dir.filePath(QStringLiteral("scratch"));
    ASSERT_TRUE(QDir().mkpath(scratch));
    // A project of the icon's images, written by the program itself.
    const QString project = at("two.icpr");
    {
        TIcon icon;
        ASSERT_TRUE(icon.LoadFromFile(ico));
        TIconProject written;
        written.Assign(icon);
        written.SaveToFile(project);
    }
    // The other picture kinds, made from one opaque picture by ImageMagick, and by PIL for TGA
    // (ImageMagick 6 writes its rows in the order the header does not say).
    const QString opaque = at("opaque.png");
    MakeOpaquePng(opaque, 24);
    QStringList pictures;
    for (const char* name : {"p.bmp", "p.gif", "p.tif", "p.psd", "p.jpg"}) {
        pictures << at(name);
        ASSERT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"),
                              {opaque, QStringLiteral("-compress"), QStringLiteral("none"), pictures.back()},
                              "imagemagick-6.q16"));
    }
    pictures << at("p.tga");
    ASSERT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-c"), QStringLiteral("import sys\nfrom PIL import Image\nImage.open(sys.argv[1]).save(sys.argv[2])\n"),
                           opaque, pictures.back()},
                          "python3-pil"));
    const QImage source = MagickPixels(opaque, 24);
    // An animated GIF of two frames opens as an animation.
    const QString gif = at("two.gif");
    ASSERT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"),
                          {QStringLiteral("-delay"), QStringLiteral("10"), QStringLiteral("-size"), QStringLiteral("24x24"),
                           QStringLiteral("xc:#C03010"), QStringLiteral("xc:#2040E0"), gif},
                          "imagemagick-6.q16"));

    const struct {
        QString path;
        TDocumentKind kind;
        std::vector<QImage> images;
        int tolerance;
    } cases[] = {
        {ico, TDocumentKind::Icon, {Extracted(ico, 1, scratch), Extracted(ico, 2, scratch)}, 0},
        {cur, TDocumentKind::Cursor, {Extracted(cur, 1, scratch)}, 0},
        {ani, TDocumentKind::Animation, {Extracted(cur, 1, scratch), Extracted(cur2, 1, scratch)}, 0},
        {big, TDocumentKind::Icon, {MagickPixels(big, 32)}, 0},
        {project, TDocumentKind::Icon, {Extracted(ico, 1, scratch), Extracted(ico, 2, scratch)}, 0},
        {pictures[0], TDocumentKind::Icon, {source}, 0},
        {pictures[1], TDocumentKind::Icon, {source}, 0},
        {pictures[2], TDocumentKind::Icon, {source}, 0},
        {pictures[3], TDocumentKind::Icon, {source}, 0},
        {pictures[5], TDocumentKind::Icon, {source}, 0},
        {gif, TDocumentKind::Animation, {MagickPixels(gif + "[0]", 24), MagickPixels(gif + "[1]", 24)}, 0},
        // Two JPEG decoders may round a few values apart.
        {pictures[4], TDocumentKind::Icon, {MagickPixels(pictures[4], 24)}, 2},
    };
    TMainWindow main(home.services, test::AppSettings());
    main.WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        OpenCounter counter(c.path);
        const int before = main.GetDocumentCount();
        EXPECT_TRUE(test::DropFiles(main, {c.path}));
        EXPECT_EQ(counter.Opens(), 1);
        ASSERT_EQ(main.GetDocumentCount(), before + 1);
        auto* editor = dynamic_cast<TIconEditorWindow*>(main.ActiveChild.data());
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->Kind(), c.kind);
        const TIconImageList& images = editor->Icon().Images();
        ASSERT_EQ(images.Count(), int(c.images.size()));
        for (int i = 0; i < images.Count(); ++i)
            ExpectSamePicture(Pixels(*images.Get(i)), c.images[size_t(i)], QStringLiteral("image %1").arg(i), c.tolerance);
        if (c.kind == TDocumentKind::Cursor) {
            EXPECT_EQ(images.Get(0)->HotSpotX, 3);
            EXPECT_EQ(images.Get(0)->HotSpotY, 5);
        }
    }
    // 16-bit modules of icons and of cursors, under and over 1 MB, the images of their groups
    // compared with what wrestool reads.
    for (const char* name : {"ne-icons-mid", "ne-icons-large", "ne-cursors-mid", "ne-cursors-large"}) {
        SCOPED_TRACE(name);
        const test::TModuleShape* named = test::TModuleShapes::Get().Named(QLatin1String(name));
        ASSERT_TRUE(named);
        const test::TModuleShape shape = test::CopyOf(*named, dir.path());
        OpenCounter counter(shape.path);
        const int before = main.GetDocumentCount();
        EXPECT_TRUE(test::DropFiles(main, {shape.path}));
        EXPECT_EQ(counter.Opens(), 1);
        ASSERT_EQ(main.GetDocumentCount(), before + 1);
        auto* library = dynamic_cast<TLibraryWindow*>(main.ActiveChild.data());
        ASSERT_TRUE(library);
        EXPECT_EQ(library->Kind(), shape.Cursors() ? TDocumentKind::CursorLibrary : TDocumentKind::IconLibrary);
        test::ExpectShapeShown(library->Items(), 0, shape);
    }
}

// A 32-bit module of count groups, written by the program's own writer: group i one 16 pixel
// image of colour (i * step) over the colour base.
void WriteModule(const QString& path, int count, uint32_t base)
{
    TIconLibrary library;
    for (int i = 0; i < count; ++i)
        library.Icons.AddIcon(QStringLiteral("G%1").arg(i), test::SolidIcon({16}, base + uint32_t(i) * 0x10u));
    ASSERT_TRUE(library.Write32BitFile(path));
}

// The same as a 16-bit module whose icon type record is gone: the images lie in the file as other
// resources, and only the raw scan finds them.
void WriteScannedModule(const QString& path, int count)
{
    TIconLibrary library;
    for (int i = 0; i < count; ++i)
        library.Icons.AddIcon(QStringLiteral("G%1").arg(i), test::SolidIcon({16}, 0xFF204000u + uint32_t(i)));
    ASSERT_TRUE(library.SaveToFile16(path));
    ASSERT_TRUE(test::HideIconTypeOf16BitModule(path));
}

// File > Open by its key, the module selected in the dialog: its preview grid is shown and every
// cell drawn, scrolled through row by row. The module is opened once for the file shown (its
// kind, its groups, its cells), whatever cells are drawn and however often; a module rewritten
// in place meanwhile is read again once, and its cells then show the new file.
TEST(OpenOnce, PreviewInTheOpenDialogOpensAModuleOnce)
{
    test::EditorsHome home;
    QTemporaryDir dir;
    const auto alone = [&](const QString& name) {
        EXPECT_TRUE(QDir(dir.path()).mkpath(name));
        return dir.filePath(name + u'/' + name);
    };
    const QString sixty = alone(QStringLiteral("sixty.dll")), scanned = alone(QStringLiteral("scanned.icl"));
    const QString many = alone(QStringLiteral("many.dll")), rewritten = dir.filePath(QStringLiteral("rewritten.dll"));
    WriteModule(sixty, 60, 0xFF100000u);
    WriteScannedModule(scanned, 60);
    // More groups than the grid keeps pictures of: each cell is fetched again when drawn again.
    WriteModule(many, TIcoDrawGrid::KeepLimit + 100, 0xFF100000u);
    WriteModule(rewritten, TIcoDrawGrid::KeepLimit + 100, 0xFF800000u);
    ASSERT_EQ(QFileInfo(many).size(), QFileInfo(rewritten).size());
    const test::TModuleShapes& shapes = test::TModuleShapes::Get();
    // Copies of their own: other tests open the shared shapes meanwhile.
    const auto shape = [&](const QString& name) {
        const test::TModuleShape* named = shapes.Named(name);
        return named ? test::CopyOf(*named, dir.path()).path : QString();
    };
    const struct {
        QString path;
        int groups;
        bool rewrite;
    } cases[] = {
        {sixty, 60, false},
        {scanned, 60, false},
        {shape(QStringLiteral("pe32-icons-large")), 3, false},
        {shape(QStringLiteral("pe64-icons-large")), 3, false},
        {shape(QStringLiteral("ne-icons-large")), 3, false},
        {shape(QStringLiteral("raw-large")), 3, false},
        {many, TIcoDrawGrid::KeepLimit + 100, true},
    };
    TMainWindow main(home.services, test::AppSettings());
    main.WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
    main.show();
    TOpenIcoDialog& dialog = *test::MainModule()->OpenIconDialog;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        OpenCounter counter(c.path);
        auto* model = dialog.findChild<QFileSystemModel*>();
        ASSERT_TRUE(model);
        QSignalSpy listed(model, &QFileSystemModel::directoryLoaded);
        int opensShown = -1, opensRedrawn = -1, opensRewritten = -1, drawn = 0;
        QRgb firstCell = 0;
        dialog.Runner = [&](QDialog& d) {
            auto& fd = static_cast<TOpenIcoDialog&>(d);
            // The dialog proposes the module (the last file opened): shown, it previews it.
            fd.show();
            const QString label = FormatText(MsgText(110), {int64_t(c.groups)});
            EXPECT_TRUE(QTest::qWaitFor([&] { return !fd.PreviewPending() && fd.PictureLabel->text() == label; }, 60000))
                << fd.PictureLabel->text().toStdString();
            // The dialog lists the folder on a thread of its own and, told what it found, looks at
            // the file once more (its type, from its head for some names): that look comes before
            // the folder is said to be listed, and the preview's opens are counted after it.
            EXPECT_TRUE(QTest::qWaitFor([&] { return listed.contains(QList<QVariant>{QFileInfo(c.path).absolutePath()}); }, 60000));
            TIcoDrawGrid& grid = *fd.Grid;
            EXPECT_TRUE(grid.isVisible());
            opensShown = counter.Opens();
            QScrollBar& rows = *grid.verticalScrollBar();
            for (int pass = 0; pass < 2; ++pass)
                for (int top = 0; top <= rows.maximum(); top += std::max(1, rows.pageStep())) {
                    rows.setValue(top);
                    grid.viewport()->repaint();
                }
            // The cells of a module only the raw scan reads come from the preview's reading
            // thread: every cell drawn once they have come.
            const auto drawnCells = [&] {
                int n = 0;
                for (int i = 0; i < grid.ItemCount(); ++i)
                    n += !grid.CellPicture(i).isNull();
                return n;
            };
            EXPECT_TRUE(QTest::qWaitFor([&] { return drawnCells() == c.groups; }, 60000));
            drawn = drawnCells();
            opensRedrawn = counter.Opens();
            if (c.rewrite) {
                // Rewritten in place by another program, as cp over it does: same inode, same size.
                QFile file(c.path);
                EXPECT_TRUE(file.open(QIODevice::ReadWrite));
                const QByteArray other = test::ReadWholeFile(rewritten);
                EXPECT_EQ(file.write(other), other.size());
                file.close();
                rows.setValue(0);
                grid.viewport()->repaint();
                const QImage cell = grid.CellPicture(0);
                firstCell = cell.isNull() ? 0 : cell.pixel(8, 8);
                grid.viewport()->repaint();
                opensRewritten = counter.Opens();
            }
            fd.reject();
            return fd.result();
        };
        dialog.FileName = c.path;
        QApplication::setActiveWindow(&main);
        QTest::keyClick(main.windowHandle(), Qt::Key_O, Qt::ControlModifier);
        dialog.Runner = {};
        // Besides the dialog's own looks at the file it lists, the preview opens it once; no cell
        // drawn opens it again.
        EXPECT_GE(opensShown, 1);
        EXPECT_LE(opensShown, 3);
        EXPECT_EQ(opensRedrawn, opensShown);
        EXPECT_EQ(drawn, c.groups);
        if (c.rewrite) {
            // The rewrite's own open, and the preview's one read of the new file.
            EXPECT_EQ(opensRewritten, opensShown + 2);
            EXPECT_EQ(firstCell, 0xFF800000u);
        }
    }
}

} // namespace
} // namespace glint
