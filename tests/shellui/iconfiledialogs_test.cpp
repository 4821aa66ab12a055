// The icon and cursor file dialogs: preview labels against ImageMagick, the icon choice in a
// module built with mingw, the lazy grid, and the overwrite check of the save dialogs.
#include "foundation/binarystreams.h"
#include "iconformats/icon.h"
#include "iconformats/fileformats.h"
#include "platform/streams.h"
#include "platform/bitmap.h"
#include "appbase/appexception.h"
#include "appbase/model/settings.h"
#include "appbase/commondialogs.h"
#include "appbase/model/commondialogs_save.h"
#include "dialogs/shareddialogs.h"
#include "dialogs/iconfiledialogs.h"
#include "iconformats/iconimage.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/modulepieces.h"
#include "support/AllocWatch.h"
#include "support/CutPictureModule.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "support/ProgramSettings.h"
#include "support/ScanOnlyModule.h"

#include <QDir>
#include <QFile>
#include <QListView>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace glint {
namespace {

class Files {
public:
    static const Files& Get()
    {
        static Files f;
        return f;
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }

private:
    Files()
    {
        const QString d = dir_.path() + QLatin1Char('/');
        auto convert = [](const QStringList& args) { test::RunOracle(QStringLiteral("convert-im6.q16"), args, "imagemagick"); };
        convert({"-size", "48x48", "radial-gradient:red-none", "PNG32:" + d + "i48.png"});
        for (int s : {16, 24, 32, 64})
            convert({"-size", QStringLiteral("%1x%1").arg(s), "xc:blue", "PNG32:" + d + QStringLiteral("i%1.png").arg(s)});
        test::RunOracle(QStringLiteral("icotool"), {"-c", "-o", d + "one.ico", d + "i48.png"}, "icoutils");
        test::RunOracle(QStringLiteral("icotool"),
                        {"-c", "-o", d + "five.ico", d + "i16.png", d + "i24.png", d + "i32.png", d + "i48.png", d + "i64.png"},
                        "icoutils");
        convert({"-seed", "1", "-size", "32x32", "plasma:fractal", "-type", "TrueColor", "BMP3:" + d + "t24.bmp"});
        convert({"-size", "20x10", "xc:green", d + "p.xpm"});
        test::WriteWholeFile(d + "four.bin", "ABCD");
        // A module whose icon resources are named 1, 3 and 5: resource 5 is the third icon.
        for (int n : {1, 3, 5})
            test::RunOracle(QStringLiteral("icotool"), {"-c", "-o", d + QStringLiteral("r%1.ico").arg(n), d + "i16.png"},
                            "icoutils");
        test::WriteWholeFile(d + "r.rc", "1 ICON \"r1.ico\"\n3 ICON \"r3.ico\"\n5 ICON \"r5.ico\"\n");
        test::WriteWholeFile(d + "dll.c", "__declspec(dllexport) int one(void) { return 1; }\n");
        const char* gcc = "gcc-mingw-w64-x86-64-win32";
        test::RunOracle(QStringLiteral("x86_64-w64-mingw32-windres"), {"-I", d, d + "r.rc", "-O", "coff", "-o", d + "r.o"}, gcc);
        test::RunOracle(QStringLiteral("x86_64-w64-mingw32-gcc"), {"-shared", d + "dll.c", d + "r.o", "-o", d + "icons.dll"}, gcc);
    }
    QTemporaryDir dir_;
};

QString P(const char* name)
{
    return Files::Get().Path(QLatin1String(name));
}

QStringList IdentifyLines(const QString& path, const char* format)
{
    QByteArray out;
    EXPECT_TRUE(test::RunOracle(QStringLiteral("identify-im6.q16"), {QStringLiteral("-format"), QLatin1String(format), path},
                                "imagemagick", &out));
    return QString::fromLatin1(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::EnsureGuiApp();
        test::AppSettings() = TGeneralSettings();
        SetExceptionHandler([this](const QString& m) { errors << m; });
    }
    void TearDown() override
    {
        SetExceptionHandler({});
        OverwriteQuestion = {};
    }
    QStringList errors;
};

// The labels agree with what ImageMagick reads of the same files.
TEST_F(FileDialogs, PreviewLabelsAgreeWithIdentify)
{
    TOpenIcoDialog dialog;
    const QStringList one = IdentifyLines(P("one.ico"), "%w %h\n");
    ASSERT_EQ(one.size(), 1);
    dialog.PreviewFile(P("one.ico"));
    EXPECT_EQ(dialog.PictureLabel->text(), QStringLiteral("ICO %1x%2x32bpp").arg(one[0].section(' ', 0, 0), one[0].section(' ', 1, 1)));
    EXPECT_TRUE(dialog.PreviewButton->isEnabled());
    EXPECT_FALSE(dialog.PaintBox->pixmap().isNull());

    dialog.PreviewFile(P("five.ico"));
    EXPECT_EQ(dialog.PictureLabel->text(), QStringLiteral("ICO, formats: %1").arg(IdentifyLines(P("five.ico"), "%w\n").size()));

    const QStringList bmp = IdentifyLines(P("t24.bmp"), "%w %h %[type]\n");
    ASSERT_EQ(bmp.value(0).section(' ', 2), QStringLiteral("TrueColor"));
    dialog.PreviewFile(P("t24.bmp"));
    EXPECT_EQ(dialog.PictureLabel->text(), QStringLiteral("Picture %1x%2x16M").arg(bmp[0].section(' ', 0, 0), bmp[0].section(' ', 1, 1)));

    const QStringList xpm = IdentifyLines(P("p.xpm"), "%w %h\n");
    dialog.PreviewFile(P("p.xpm"));
    EXPECT_EQ(dialog.PictureLabel->text(), QStringLiteral("XPM %1x%2x16M").arg(xpm[0].section(' ', 0, 0), xpm[0].section(' ', 1, 1)));

    for (const char* nothing : {"four.bin", "missing.ico"}) {
        dialog.PreviewFile(P(nothing));
        EXPECT_EQ(dialog.PictureLabel->text(), QStringLiteral("Picture"));
        EXPECT_FALSE(dialog.PreviewButton->isEnabled());
        EXPECT_TRUE(dialog.PaintBox->pixmap().isNull());
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(FileDialogs, SelectIconInAModuleByResourceNumber)
{
    TOpenIcoDialog dialog;
    int runs = 0;
    dialog.Runner = [&](QDialog&) {
        ++runs;
        return int(QDialog::Accepted);
    };
    dialog.FileName = P("icons.dll");
    ASSERT_TRUE(dialog.ExecuteSelectIcon(-5));
    EXPECT_EQ(dialog.IconIndex, 2);
    // The preview of the module showed its three icons in the grid.
    dialog.PreviewFile(P("icons.dll"));
    EXPECT_EQ(dialog.PictureLabel->text(), QStringLiteral("Icons: 3"));
    EXPECT_FALSE(dialog.Grid->isHidden());
    EXPECT_FALSE(dialog.Grid->CellPicture(2).isNull());

    // An icon file runs the plain dialog: no grid, index 0.
    dialog.FileName = P("five.ico");
    ASSERT_TRUE(dialog.ExecuteSelectIcon(-5));
    EXPECT_EQ(dialog.IconIndex, 0);
    EXPECT_EQ(runs, 2);
}

// Two items only: a column kept from a wider file lies past them.
struct TTwoItems : TPreviewItems {
    int Count() const override { return 2; }
    QImage Fetch(int) override { return {}; }
};

TEST_F(FileDialogs, ColumnPastTheLastItemGivesMinusOne)
{
    TOpenIcoDialog dialog;
    TTwoItems two;
    bool shorter = false;
    dialog.Runner = [&](QDialog&) {
        dialog.PreviewFile(P("icons.dll"));
        dialog.Grid->SetCurrent(0, 2);
        if (shorter)
            dialog.Grid->SetItems(&two);
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.IconIndex, 2);
    shorter = true;
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.IconIndex, -1);
}

TEST_F(FileDialogs, GridClicksSelectOnlyWhenSelectable)
{
    TOpenIcoDialog dialog;
    dialog.PreviewFile(P("icons.dll"));
    TIcoDrawGrid& grid = *dialog.Grid;
    grid.resize(157, 160);
    const QPoint second(32 + 5, 5), past(3 * 32 + 5, 5);
    dialog.SetGridSelectable(false);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(grid.Col(), 0);
    dialog.SetGridSelectable(true);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(grid.Col(), 1);
    // Beyond the last item nothing becomes current.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, past);
    EXPECT_EQ(grid.Col(), 1);
}

// A collection of 5,000 items scrolled page by page reads each item once and, being above
// 2,000 items, keeps no picture.
TEST_F(FileDialogs, LargeCollectionIsReadOnceWhileScrolling)
{
    TMemoryStream s;
    s.WriteBytes("ICC0");
    s.WriteI32LE(1);
    s.WriteBytes("ICON");
    s.WriteI32LE(5000);
    TBitmap b(16, 16, pf24bit);
    TIcon holder;
    holder.Images().AddBitmapKeepDepth(b, nullptr);
    TMemoryStream record;
    holder.Images().Get(0)->WriteToStream(record);
    for (int i = 0; i < 5000; ++i) {
        WriteCompactString(s, QStringLiteral("n%1").arg(i));
        s.WriteI32LE(1);
        s.WriteBytes(record.Bytes());
        s.WriteI32LE(0);
        s.WriteI32LE(0);
    }
    TCollectionReader reader(std::make_unique<TMemoryStream>(s.Bytes()));
    TIcoDrawGrid grid;
    grid.resize(4 * 32 + 40, 5 * 32 + 2 * grid.frameWidth());
    grid.SetItems(&reader);
    ASSERT_EQ(grid.RowCount(), 1250);
    for (int top = 0; top < grid.RowCount(); top += 5) {
        grid.verticalScrollBar()->setValue(top);
        (void)grid.viewport()->grab();
    }
    EXPECT_EQ(reader.ItemsParsed(), 5000);
    EXPECT_EQ(grid.KeptPictures(), 0);
}

TEST_F(FileDialogs, OverwriteCheckTestsThePathThatWillBeWritten)
{
    QTemporaryDir dir;
    test::WriteWholeFile(dir.filePath(QStringLiteral("NAME.ICO")), "x");
    test::WriteWholeFile(dir.filePath(QStringLiteral("plain.ico")), "x");
    QStringList asked;
    OverwriteQuestion = [&](const QString& path) {
        asked << QFileInfo(path).fileName();
        return false;
    };
    TSaveIcoDialog dialog;
    dialog.Filter = IconSaveFilter();
    dialog.FilterIndex = 2;
    dialog.CanClose = ConfirmOverwrite;
    struct Row {
        const char* typed;
        bool closes;
        const char* asked;
    } rows[] = {{"NAME.ICO", false, "NAME.ICO"}, {"plain", false, "plain.ico"}, {"NAME.png", true, ""}, {"new", true, ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        asked.clear();
        bool accepted = false;
        dialog.Runner = [&](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            fd.setDirectory(dir.path());
            fd.selectFile(QLatin1String(row.typed));
            d.accept(); // the dialog's own accept, with its close check
            accepted = fd.result() == QDialog::Accepted;
            return fd.result();
        };
        dialog.FileName.clear();
        dialog.setResult(0);
        dialog.Execute();
        EXPECT_EQ(accepted, row.closes);
        EXPECT_EQ(asked.join(QString()), QLatin1String(row.asked));
    }
}

TEST_F(FileDialogs, DataModuleDialogsAndLists)
{
    QWidget owner;
    const auto dialogs = MakeSharedDialogs(test::AppSettings().View);
    TCommonDialogs module(&owner, *dialogs, test::AppSettings());
    EXPECT_TRUE(AskHotSpotQuestion) << "the module asks the hot spot of cursor saves";
    EXPECT_EQ(module.IcoFilterIndex, 2);
    EXPECT_EQ(module.CurFilterIndex, 6);
    EXPECT_EQ(GetFilterExtAt(IconSaveFilter(), module.IcoFilterIndex), QStringLiteral("ico"));
    EXPECT_EQ(GetFilterExtAt(IconSaveFilter(), module.CurFilterIndex), QStringLiteral("cur"));
    // The dialogs show the lists the format entries make.
    EXPECT_EQ(module.SaveIconDialog->Filter, IconSaveFilterText());
    EXPECT_EQ(module.OpenImageDialog->Filter, OpenFilterText(olOpenImage));
    EXPECT_EQ(module.OpenIconDialog->Filter, OpenFilterText(olIconDialog));
    EXPECT_EQ(module.OpenCursorLibDialog->Filter, OpenFilterText(olCursorDialog));
    EXPECT_FALSE(module.OpenIconDialog->GridSelectable());
}

// The library, cursor library and animation Save lists, made from the formats, keep their types,
// letter case and order (the two library rows of *.icl, "Icon collection" in the cursor list);
// of the library types only the third writes a 16-bit module.
TEST_F(FileDialogs, LibraryAndAnimationSaveListsKeepTheirTypes)
{
    QWidget owner;
    const auto dialogs = MakeSharedDialogs(test::AppSettings().View);
    TCommonDialogs module(&owner, *dialogs, test::AppSettings());
    const struct {
        const char* name;
        QString made;
        QString dialog;
        TSaveList list;
    } lists[] = {
        {"library", LibrarySaveFilter(), module.sdLib->Filter, slLibrary},
        {"cursor library", CursorLibrarySaveFilter(), module.sdlibc->Filter, slCursorLibrary},
        {"animation", AnimationSaveFilter(), module.SaveAnimationDialog->Filter, slAnimation},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(l.made, SaveFilterText(l.list));
        EXPECT_EQ(l.dialog, SaveFilterText(l.list));
    }
    for (int index = 0; index <= 8; ++index) {
        SCOPED_TRACE(index);
        const TFileFormat::TSaveType* type = SaveTypeAt(slLibrary, index);
        EXPECT_EQ(type != nullptr, index >= 1 && index <= 7);
        EXPECT_EQ(type && type->SixteenBit, index == 3);
        if (type)
            EXPECT_EQ(type->Ext, GetFilterExtAt(LibrarySaveFilter(), index));
    }
}

// The pixel a cell shows in its bottom part, where picture k has colour k.
QRgb BottomOf(const QImage& cell)
{
    return cell.isNull() ? 0 : cell.pixel(cell.width() / 2, cell.height() * 7 / 8) | 0xFF000000u;
}

// A module whose groups cannot be read shows, in the preview's grid, the pictures the raw scan
// finds, read only as far as the cells shown need, holding the cells, not the pictures, and
// giving back what it held when it goes.
TEST_F(FileDialogs, PreviewOfARawScannedModuleReadsAndHoldsWhatItsCellsShow)
{
    QTemporaryDir dir;
    std::vector<qint64> starts;
    constexpr int kPictures = 48, kKinds = 8;
    const QString path = test::CutPictureModule(dir.path(), kPictures, kKinds, starts);
    {
        // The library opening it scans it.
        TIconLibrary library;
        library.LoadFromFile(path);
        ASSERT_EQ(library.RawScanFirst, 0);
        ASSERT_EQ(library.GetCount(), kPictures - 1);
    }
    const qint64 size = QFileInfo(path).size();
    const size_t heap = test::HeapInUse();
    const int64_t read = TModulePieces::AllBytesRead();
    {
        TFilePreview preview;
        MakeFilePreview(path, TPreviewContext(), preview);
        EXPECT_EQ(preview.Label, QStringLiteral("Icons: %1").arg(kPictures));
        ASSERT_TRUE(preview.ShowsGrid());
        TIcoDrawGrid grid;
        grid.resize(4 * 32 + 40, 3 * 32 + 2 * grid.frameWidth());
        grid.SetItems(preview.Items.get());
        // The cells come as they are read: each arrival paints again.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                (void)grid.viewport()->grab();
                return grid.KeptPictures() == 12;
            },
            test::kToolHangMs));
        for (int k = 0; k < 12; ++k) {
            const QRgb colour = BottomOf(grid.CellPicture(k));
            const QRgb want = qRgb(40 * (k % kKinds), 255 - 40 * (k % kKinds), 128);
            EXPECT_LE(std::abs(qRed(colour) - qRed(want)) + std::abs(qGreen(colour) - qGreen(want)) +
                          std::abs(qBlue(colour) - qBlue(want)),
                      6)
                << k;
        }
        // Read up to the thirteenth picture and the step it lies in, the pictures twice at most.
        const int64_t scanned = TModulePieces::AllBytesRead() - read;
        EXPECT_LE(scanned, starts[12] + 2 * (starts[12] - starts[11]) + RawScanStep);
        EXPECT_LT(scanned, size / 2);
        // The cells, not the pictures (a megabyte each unpacked).
        EXPECT_LT(int64_t(test::HeapInUse()) - int64_t(heap), 4 << 20);
        grid.SetItems(nullptr);
    }
    EXPECT_LT(int64_t(test::HeapInUse()) - int64_t(heap), 512 << 10);
}

// The cells of the grid a user sees, as painted: for each full cell shown, whether its bottom part
// has the colour of picture k (kinds colours in turn); the picture lost to the cut gives none.
std::vector<int> CellsPaintedWrong(TIcoDrawGrid& grid, int pictures, int kinds)
{
    const QImage shown = grid.viewport()->grab().toImage();
    const int top = grid.verticalScrollBar()->value(), rows = shown.height() / TIcoDrawGrid::CellSize;
    std::vector<int> wrong;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < grid.ColCount(); ++c) {
            const int k = (top + r) * grid.ColCount() + c;
            if (k >= pictures - 1)
                continue;
            const QRgb got = shown.pixel(c * TIcoDrawGrid::CellSize + 16, r * TIcoDrawGrid::CellSize + 28);
            const QRgb want = qRgb(40 * (k % kinds), 255 - 40 * (k % kinds), 128);
            if (std::abs(qRed(got) - qRed(want)) + std::abs(qGreen(got) - qGreen(want)) + std::abs(qBlue(got) - qBlue(want)) > 6)
                wrong.push_back(k);
        }
    return wrong;
}

// A module only the raw scan reads, paged through to its end and back by clicks on the grid's
// scroll bar as fast as they come: every cell shown gets its picture, and the pictures of the
// cells only passed on the way are not made (each picture made arrives once).
TEST_F(FileDialogs, PreviewPagedThroughARawScannedModuleMakesTheCellsShownAndOnlyThose)
{
    QTemporaryDir dir;
    std::vector<qint64> starts;
    constexpr int kPictures = 400, kKinds = 6;
    // Pictures of 512 pixels without noise: small in the file, each a while to make.
    const QString path = test::CutPictureModule(dir.path(), kPictures, kKinds, starts, 512, false);
    TOpenIcoDialog dialog;
    dialog.InitialDir = dir.path();
    dialog.FileName = path;
    int pages = 0, cellsShown = 0, arrivals = 0;
    std::vector<int> wrongAtEnd{-1}, wrongBack{-1};
    dialog.Runner = [&](QDialog& d) {
        auto& fd = static_cast<TOpenIcoDialog&>(d);
        fd.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !fd.PreviewPending() && fd.Grid->isVisible(); }, test::kToolHangMs));
        EXPECT_EQ(fd.PictureLabel->text(), QStringLiteral("Icons: %1").arg(kPictures));
        TIcoDrawGrid& grid = *fd.Grid;
        TPreviewItems* items = fd.Preview().Items.get();
        if (!items || !grid.isVisible())
            return int(QDialog::Rejected);
        items->Arrived = [&, paint = items->Arrived] {
            ++arrivals;
            if (paint)
                paint();
        };
        cellsShown = grid.viewport()->height() / TIcoDrawGrid::CellSize * grid.ColCount();
        QScrollBar& bar = *grid.verticalScrollBar();
        // A click on the groove between the handle and its end, as the user pages.
        const auto page = [&](bool down) {
            QStyleOptionSlider option;
            option.initFrom(&bar);
            option.subControls = QStyle::SC_All;
            option.orientation = bar.orientation();
            option.minimum = bar.minimum();
            option.maximum = bar.maximum();
            option.sliderPosition = option.sliderValue = bar.value();
            option.singleStep = bar.singleStep();
            option.pageStep = bar.pageStep();
            const QRect handle = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
            const QRect groove = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, &bar);
            const int y = down ? (handle.bottom() + groove.bottom()) / 2 + 1 : (handle.top() + groove.top()) / 2;
            QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(bar.width() / 2, y));
            QCoreApplication::processEvents();
            ++pages;
        };
        while (bar.value() < bar.maximum() && pages < 1000)
            page(true);
        // The cells still wrong when the wait gives up are told below.
        const auto settled = [&](std::vector<int>& wrong) {
            (void)QTest::qWaitFor([&] { return (wrong = CellsPaintedWrong(grid, kPictures, kKinds)).empty(); },
                                  test::kToolHangMs);
        };
        settled(wrongAtEnd);
        while (bar.value() > 0 && pages < 2000)
            page(false);
        settled(wrongBack);
        fd.reject();
        return fd.result();
    };
    EXPECT_FALSE(dialog.Execute());
    ASSERT_GT(cellsShown, 0);
    EXPECT_GE(pages, 2 * (kPictures / cellsShown - 1));
    EXPECT_TRUE(wrongAtEnd.empty()) << "first cell without its picture at the end: " << wrongAtEnd.front();
    EXPECT_TRUE(wrongBack.empty()) << "first cell without its picture back at the top: " << wrongBack.front();
    // The first page, the last, the first again (read again), and the few made while a click
    // came: far from every picture.
    EXPECT_LT(arrivals, 4 * cellsShown) << pages << " pages of " << cellsShown << " cells";
}

// A module whose only picture lies past a hole of 3.5 GB (files up to 4 GB are read): its
// preview reads aside until a cell's picture is found, and stops when another file is selected
// and when the dialog closes (Esc), reading nothing more.
TEST_F(FileDialogs, PreviewReadingAsideStopsWhenTheSelectionChangesOrTheDialogCloses)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/far.icl");
    {
        TIconLibrary library;
        for (int i = 0; i < 8; ++i) {
            TMemoryStream bytes(test::ReadWholeFile(P("one.ico")));
            auto icon = std::make_unique<TIcon>();
            ASSERT_TRUE(icon->LoadFromStream(bytes));
            icon->Images()[0]->Packed = true;
            library.Icons.AddIcon(QStringLiteral("n%1").arg(i), std::move(icon));
        }
        ASSERT_TRUE(library.SaveToFile16(path));
    }
    ASSERT_TRUE(test::HideIconTypeOf16BitModule(path));
    const QByteArray module = test::ReadWholeFile(path);
    const qsizetype picture = module.indexOf("\x89PNG");
    ASSERT_GT(picture, 0);
    constexpr qint64 kHole = qint64(7) << 29;
    ASSERT_TRUE(QFile::resize(path, picture));
    ASSERT_TRUE(QFile::resize(path, kHole));
    {
        QFile far(path);
        ASSERT_TRUE(far.open(QIODevice::Append));
        far.write(module.mid(picture, 4096));
    }

    // Beside it in its folder, an icon file, listed before it.
    ASSERT_TRUE(QFile::copy(P("five.ico"), dir.path() + QStringLiteral("/a.ico")));
    TOpenIcoDialog dialog;
    dialog.InitialDir = dir.path();
    dialog.FileName = path;
    bool changedAway = false, closed = false;
    int64_t atChange = 0, afterChange = 0, atClose = 0;
    dialog.Runner = [&](QDialog& d) {
        auto& fd = static_cast<TOpenIcoDialog&>(d);
        fd.show();
        QApplication::setActiveWindow(&fd);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&fd, test::kToolHangMs));
        auto* list = fd.findChild<QListView*>(QStringLiteral("listView"));
        if (!list)
            return int(QDialog::Rejected);
        // The grid of the module the dialog proposes reads aside for its cells.
        const auto readsAside = [&] {
            const int64_t from = TModulePieces::AllBytesRead();
            return QTest::qWaitFor([&] { return TModulePieces::AllBytesRead() > from + 4 * RawScanStep; },
                                   test::kToolHangMs);
        };
        EXPECT_TRUE(readsAside());
        EXPECT_EQ(fd.PictureLabel->text(), QStringLiteral("Icons: 8"));
        // The user moves the selection up to the icon file.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Up);
        changedAway = QTest::qWaitFor([&] { return fd.PictureLabel->text() != QStringLiteral("Icons: 8"); },
                                      test::kToolHangMs);
        atChange = TModulePieces::AllBytesRead();
        QCoreApplication::processEvents();
        afterChange = TModulePieces::AllBytesRead();
        // And down again, then closes the dialog while the module is read.
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_TRUE(readsAside());
        QTest::keyClick(fd.windowHandle(), Qt::Key_Escape);
        closed = QTest::qWaitFor([&] { return !fd.isVisible(); }, test::kToolHangMs);
        return fd.result();
    };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(changedAway);
    EXPECT_TRUE(closed);
    atClose = TModulePieces::AllBytesRead();
    QCoreApplication::processEvents();
    // Nothing read once the preview went, far less than the hole.
    EXPECT_EQ(afterChange, atChange);
    EXPECT_EQ(TModulePieces::AllBytesRead(), atClose);
    EXPECT_LT(atClose, kHole / 2);
    EXPECT_FALSE(dialog.Preview().Items);
}

// File > Open shot while it previews the file opened before, an icon file, then a module.
TEST(FileDialogTools, GlintShotWritesTheOpenDialogPreviewing)
{
    for (const char* file : {"five.ico", "icons.dll"}) {
        SCOPED_TRACE(file);
        QTemporaryDir out;
        QProcess p;
        p.start(QStringLiteral(GLINT_BINARY_DIR "/tools/glint-shot"),
                {QStringLiteral("-o"), out.path(), QStringLiteral("--open-file"), P(file), QStringLiteral("--action"),
                 QStringLiteral("aFileOpen")});
        ASSERT_TRUE(p.waitForFinished(test::kChildRunHangMs));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QStringList shots =
            QDir(out.path()).entryList({QStringLiteral("*aFileOpen-modal*OpenIconDialog.png")});
        ASSERT_EQ(shots.size(), 1) << QDir(out.path()).entryList().join(' ').toStdString();
        // The file opened last is previewed as the dialog opens: its blue images are on screen
        // (nothing else of the dialog is pure blue).
        const QImage shot = QImage(out.filePath(shots[0])).convertToFormat(QImage::Format_RGB32);
        ASSERT_GT(shot.width(), 300);
        int blue = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                blue += shot.pixel(x, y) == qRgb(0, 0, 255);
        EXPECT_GE(blue, 16 * 16 * 3) << "no preview in the dialog";
    }
}

} // namespace
} // namespace glint
