// Opening files through File > Open: a file that cannot be read is reported with its name and
// the cause the reader found; while a reader asks a question the new tab names the file being
// opened and shows no other document.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/EditorHarness.h"
#include "OpenThroughTheMenu.h"
#include "editors/MainHarness.h"

#include "iconformats/icon.h"
#include "platform/bitmap.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_open.h"
#include "appbase/appexception.h"
#include "appbase/documentstack.h"
#include "appbase/commondialogs.h"
#include "support/MainModule.h"
#include "dialogs/iconfiledialogs.h"
#include "widgets/errorlist_dialog.h"
#include "libraries/librarywindow.h"
#include "iconformats/iconlibrary.h"
#include "support/DropFiles.h"
#include "support/ProgramSettings.h"
#include "support/TypedKeys.h"

#include <QAction>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QApplication>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace glint {
namespace {

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}


TEST(OpenMessages, BadFilesAreReportedWithTheirNameAndTheReadersCause)
{
    test::EditorsHome home;
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("p.png")), whole = dir.filePath(QStringLiteral("whole.ico"));
    test::MakePng(png, 48, "red");
    ASSERT_TRUE(test::RunOracle(QStringLiteral("icotool"), {QStringLiteral("-c"), QStringLiteral("-o"), whole, png},
                                "icoutils"));
    const QByteArray ico = ReadBytes(whole);
    ASSERT_GT(ico.size(), 200);
    const QString truncated = dir.filePath(QStringLiteral("truncated.ico"));
    WriteBytes(truncated, ico.left(ico.size() / 2));
    const QString text = dir.filePath(QStringLiteral("notes.ico"));
    WriteBytes(text, "These are notes, not an icon.\n");

    const struct {
        QString path;
        const char* notCause; // a message that would blame the wrong reader
    } cases[] = {
        {truncated, "Unknown file format"},
        {text, nullptr},
    };
    TMainWindow main(home.services, test::AppSettings());
    main.WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QString shown = test::OpenThroughTheMenu(main, c.path);
        ASSERT_FALSE(shown.isEmpty()) << "no message";
        EXPECT_TRUE(shown.contains(c.path)) << shown.toStdString();
        EXPECT_GT(shown.size(), c.path.size() + 3) << "no cause: " << shown.toStdString();
        if (c.notCause)
            EXPECT_FALSE(shown.startsWith(QLatin1String(c.notCause))) << shown.toStdString();
        EXPECT_EQ(main.GetDocumentCount(), 0);
    }
    // The readers' own texts stand in front of the name; a cut-short file says so.
    const QString cut = test::OpenThroughTheMenu(main, truncated);
    EXPECT_TRUE(cut.startsWith(QLatin1String("Invalid Icon or Cursor (the file is cut short")) &&
                cut.endsWith(QStringLiteral("): ") + truncated))
        << cut.toStdString();
    EXPECT_EQ(test::OpenThroughTheMenu(main, text), QStringLiteral("Invalid Icon or Cursor: ") + text);
}

// A GIF cut short inside its first frame fails the check for more frames that picks its window:
// the message names the file, alone and among several files opened together.
TEST(OpenMessages, AGifCutShortNamesTheFile)
{
    test::EditorsHome home;
    QTemporaryDir dir;
    const QString whole = dir.filePath(QStringLiteral("whole.gif"));
    ASSERT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"),
                                {"-size", "64x64", "plasma:", "-size", "64x64", "plasma:", "-delay", "10", whole},
                                "imagemagick-6.q16"));
    const QByteArray gif = ReadBytes(whole);
    ASSERT_GT(gif.size(), 4000);
    // The first frame's data runs past 1000 bytes: the cut falls inside it.
    const QString cut = dir.filePath(QStringLiteral("cut.gif")), other = dir.filePath(QStringLiteral("other.gif"));
    WriteBytes(cut, gif.left(1000));
    WriteBytes(other, gif.left(1200));
    TMainWindow main(home.services, test::AppSettings());
    main.WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
    EXPECT_EQ(test::OpenThroughTheMenu(main, cut).toStdString(),
              (QStringLiteral("GIF image: unexpected end of data: ") + cut).toStdString());
    EXPECT_EQ(main.GetDocumentCount(), 0);

    // Both chosen in the dialog: the error list names each file with its message.
    QStringList listed;
    main.DialogRunner = [&](QDialog& d) {
        if (auto* list = dynamic_cast<TErrorListDialog*>(&d))
            listed = list->Lines();
        return int(QDialog::Accepted);
    };
    test::MainModule()->OpenIconDialog->Runner = [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        fd.setDirectory(dir.path());
        fd.selectFile(QStringLiteral("\"cut.gif\" \"other.gif\""));
        return int(QDialog::Accepted);
    };
    main.Action(QStringLiteral("aFileOpen"))->trigger();
    test::MainModule()->OpenIconDialog->Runner = {};
    main.DialogRunner = {};
    EXPECT_EQ(listed.join(u'\n').toStdString(),
              (QStringLiteral("GIF image: unexpected end of data: ") + cut + u'\n' +
               QStringLiteral("GIF image: unexpected end of data: ") + other)
                  .toStdString());
}

// An animated GIF whose frames, composed on its screen, would pass the pixel cap: three one-pixel
// frames at opposite corners of a 4000 x 4000 screen.
QByteArray DotsOnAWideScreenGif()
{
    auto u16 = [](QByteArray& b, int v) { b += char(v & 0xFF), b += char(v >> 8); };
    QByteArray b = "GIF89a";
    u16(b, 4000), u16(b, 4000);
    b += char(0x80), b += char(0), b += char(0);
    b += QByteArray("\x00\x00\x00\xFF\xFF\xFF", 6);
    for (int i = 0; i < 3; ++i) {
        b += char(0x2C);
        u16(b, i % 2 ? 3999 : 0), u16(b, i % 2 ? 3999 : 0), u16(b, 1), u16(b, 1);
        b += char(0);
        // Minimum code size 2: clear, pixel 1, end.
        b += char(2), b += char(2), b += char(0x4C), b += char(0x01), b += char(0);
    }
    b += char(0x3B);
    return b;
}

TEST(OpenMessages, AGifRefusedWhileComposingSaysWhy)
{
    test::EditorsHome home;
    QTemporaryDir dir;
    const QString gif = dir.filePath(QStringLiteral("dots.gif"));
    WriteBytes(gif, DotsOnAWideScreenGif());
    TMainWindow main(home.services, test::AppSettings());
    main.WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
    EXPECT_EQ(test::OpenThroughTheMenu(main, gif),
              QStringLiteral("GIF image: too many composed pixels (3 frames of 4000 x 4000 exceed the maximum of "
                             "33554432 pixels): ") +
                  gif);
    EXPECT_EQ(main.GetDocumentCount(), 0);
}

// A GIF on a logical screen of width x height with frames of side x side at its corner.
QByteArray FramesOnAScreenGif(int width, int height, int side, int frames)
{
    auto u16 = [](QByteArray& b, int v) { b += char(v & 0xFF), b += char(v >> 8); };
    QByteArray b = "GIF89a";
    u16(b, width), u16(b, height);
    b += char(0x80), b += char(0), b += char(0);
    b += QByteArray("\x00\x00\x00\xFF\xFF\xFF", 6);
    for (int frame = 0; frame < frames; ++frame) {
        b += char(0x2C);
        u16(b, 0), u16(b, 0), u16(b, side), u16(b, side);
        b += char(0);
        // Minimum code size 2; codes of 3 bits: a clear before every pixel keeps them that wide.
        QByteArray codes;
        int bits = 0, used = 0;
        auto put = [&](int code) {
            bits |= code << used;
            used += 3;
            while (used >= 8) {
                codes += char(bits & 0xFF);
                bits >>= 8;
                used -= 8;
            }
        };
        for (int i = 0; i < side * side; ++i)
            put(4), put(1);
        put(5);
        if (used > 0)
            codes += char(bits & 0xFF);
        b += char(2);
        for (qsizetype at = 0; at < codes.size(); at += 255) {
            const QByteArray block = codes.mid(at, 255);
            b += char(block.size());
            b += block;
        }
        b += char(0);
    }
    b += char(0x3B);
    return b;
}

// A GIF, still or animated, whose logical screen passes the reader's cap says so with its size, as
// the composed cap does, instead of "Unknown file format".
TEST(OpenMessages, AGifOnAHugeScreenNamesItsSize)
{
    test::EditorsHome home;
    QTemporaryDir dir;
    TMainWindow main(home.services, test::AppSettings());
    main.WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
    const struct {
        int width, height, side, frames;
    } cases[] = {{6000, 6000, 1, 1}, {6000, 6000, 1, 2}, {30000, 30000, 18, 1}, {30000, 30000, 18, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " frames " << c.frames);
        const QString gif = dir.filePath(QStringLiteral("screen%1-%2.gif").arg(c.width).arg(c.frames));
        WriteBytes(gif, FramesOnAScreenGif(c.width, c.height, c.side, c.frames));
        EXPECT_EQ(test::OpenThroughTheMenu(main, gif),
                  QStringLiteral("GIF image of %1 x %2 pixels is too large: ").arg(c.width).arg(c.height) + gif);
        EXPECT_EQ(main.GetDocumentCount(), 0);
    }
}

// A 24-bit icon whose masked pixels hold another colour than black or white: opening it asks
// whether to repair its transparency.
QString WrongTransparencyIcon(const QTemporaryDir& dir)
{
    TBitmap colour(16, 16, pf24bit);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = colour.ScanLine(y) + 3 * x;
            p[0] = 0xFF, p[1] = 0x20, p[2] = 0x10;
        }
    TBitmap mask(16, 16, pf1bit);
    for (int y = 0; y < 8; ++y)
        std::fill_n(mask.ScanLine(y), mask.RowBytes(), uint8_t(0xFF));
    TIcon icon;
    icon.Images().AddBitmapKeepDepth(colour, &mask, 255);
    const QString path = dir.filePath(QStringLiteral("wrong.ico"));
    icon.SaveToFile(path);
    return path;
}

TEST(OpenMessages, WhileAReaderAsksTheNewTabShowsTheFileBeingOpened)
{
    test::EditorsHome home;
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.png"));
    test::MakePng(other, 32, "green");
    const QString wrong = WrongTransparencyIcon(dir);
    TMainWindow main(home.services, test::AppSettings());
    main.WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
    main.show();
    TDocumentWindow* before = main.Opening().OpenDocument(other);
    ASSERT_TRUE(before);
    auto* tabs = main.findChild<QTabBar*>(QStringLiteral("pc"));
    auto* client = main.findChild<TDocumentStack*>(QStringLiteral("pnClient"));
    ASSERT_TRUE(tabs && client);

    bool asked = false;
    QString caption;
    QWidget* shown = nullptr;
    // The question runs its own loop: look at the window from inside it, then answer No.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        asked = box->text().contains(QStringLiteral("wrong transparency"));
        caption = tabs->tabText(tabs->currentIndex());
        shown = client->Current();
        box->button(QMessageBox::No)->click();
    });
    TDocumentWindow* opened = main.Opening().OpenDocument(wrong);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(asked);
    EXPECT_EQ(caption, QStringLiteral("wrong.ico"));
    EXPECT_NE(shown, before) << "the tab showed the document opened before";
    EXPECT_EQ(client->Current(), opened);
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral("wrong.ico"));
}


// Files that fail beside files that open, by every road that opens several files at once: each
// failure is told with the file's name, and the good files open all the same.
struct TMixedFiles {
    QTemporaryDir dir;
    QString At(const char* name) const { return dir.filePath(QLatin1String(name)); }
    TMixedFiles()
    {
        // By ImageMagick: an animated GIF cut to its first tenth, a still one cut inside its
        // picture, and an icon.
        const QString anim = At("anim.gif"), still = At("still.gif");
        EXPECT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"),
                                    {"-size", "32x32", "xc:red", "xc:lime", "xc:blue", "-loop", "0", anim},
                                    "imagemagick-6.q16"));
        EXPECT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"), {"-size", "64x64", "plasma:", still},
                                    "imagemagick-6.q16"));
        EXPECT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"), {"-size", "32x32", "xc:green", At("good.ico")},
                                    "imagemagick-6.q16"));
        const QByteArray a = ReadBytes(anim), g = ReadBytes(still);
        EXPECT_GT(g.size(), 1000);
        WriteBytes(At("cutp10.gif"), a.left(a.size() / 10));
        WriteBytes(At("cut1.gif"), g.left(g.size() / 2));
        // A colour-mapped TGA whose map entries are 12 bits wide.
        QByteArray tga(18, '\0');
        tga[1] = 1, tga[2] = 1, tga[5] = 2, tga[7] = 12, tga[12] = 1, tga[14] = 1, tga[16] = 8;
        tga += QByteArray(2 * 2, '\x0F') + QByteArray(1, '\0');
        WriteBytes(At("map12.tga"), tga);
        // A picture every reader takes, and a folder beside the files.
        EXPECT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"), {"-size", "16x16", "xc:blue", At("good.tga")},
                                    "imagemagick-6.q16"));
        EXPECT_TRUE(QDir().mkpath(At("adir")));
    }
};

// What the main window showed about the failures: the texts of message boxes (its own or the
// error handler's), or the lines of the error list.
struct TToldErrors {
    QStringList box, list;
    TToldErrors() { SetExceptionHandler([this](const QString& m) { box << m; }); }
    ~TToldErrors() { SetExceptionHandler({}); }
    TToldErrors(const TToldErrors&) = delete;
    TToldErrors& operator=(const TToldErrors&) = delete;
    TDialogRunner Runner()
    {
        return [this](QDialog& d) {
            if (auto* message = qobject_cast<QMessageBox*>(&d))
                box << message->text();
            else if (auto* errors = dynamic_cast<TErrorListDialog*>(&d))
                list << errors->Lines();
            return int(QDialog::Accepted);
        };
    }
};

// File > Open by its key, the names typed into the dialog once it has listed its folder (the
// list then selects the names it shows), then Return.
void TypeIntoOpenDialog(TMainWindow& main, const QString& folder, const QString& typed,
                        const char* command = nullptr)
{
    TOpenIcoDialog& dialog = *test::MainModule()->OpenIconDialog;
    test::MainModule()->OpenIconDialog.SetInitialDir(folder);
    bool closed = false;
    dialog.Runner = [&](QDialog& d) {
        auto& fd = static_cast<TOpenIcoDialog&>(d);
        fd.show();
        QApplication::setActiveWindow(&fd);
        auto* model = fd.findChild<QFileSystemModel*>();
        auto* name = fd.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        EXPECT_TRUE(model && name);
        if (!model || !name)
            return int(QDialog::Rejected);
        // The icon is listed under the first entry of the type list.
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->index(QDir(folder).filePath(QStringLiteral("good.ico"))).isValid(); },
                                    60000));
        test::TypeKeys(fd, typed);
        closed = test::ReturnCloses(fd);
        return fd.result();
    };
    main.UpdateUIOnIdle();
    if (command)
        main.Action(QLatin1String(command))->trigger();
    else
        QTest::keyClick(main.windowHandle(), Qt::Key_O, Qt::ControlModifier);
    dialog.Runner = {};
    EXPECT_TRUE(closed) << "Return left the Open dialog up";
}

TEST(OpenMessages, EveryFileThatFailsIsToldWhateverElseOpened)
{
    const TMixedFiles files;
    const struct {
        std::vector<const char*> names;
    } cases[] = {
        {{"cutp10.gif", "good.ico"}},
        {{"good.ico", "cut1.gif"}},
        {{"map12.tga", "good.ico", "cutp10.gif"}},
    };
    enum class TRoad { TypedInOpen, CommandLine, Drop };
    for (const TRoad road : {TRoad::TypedInOpen, TRoad::CommandLine, TRoad::Drop})
        for (const auto& c : cases) {
            QStringList names, paths;
            for (const char* n : c.names) {
                names << QLatin1String(n);
                paths << files.At(n);
            }
            SCOPED_TRACE(testing::Message() << "road " << int(road) << ": " << names.join(u' ').toStdString());
            test::MainWithEditors window;
            TMainWindow& main = *window.main;
            TToldErrors told;
            main.DialogRunner = told.Runner();
            switch (road) {
            case TRoad::TypedInOpen:
                TypeIntoOpenDialog(main, files.dir.path(), u'"' + names.join(QStringLiteral("\" \"")) + u'"');
                break;
            case TRoad::CommandLine:
                main.CommandLine = paths;
                main.Opening().OpenCommandLine();
                break;
            case TRoad::Drop:
                EXPECT_TRUE(test::DropFiles(main, paths));
                break;
            }
            main.DialogRunner = {};
            QStringList opened;
            for (int i = 0; i < main.GetDocumentCount(); ++i)
                opened << QFileInfo(main.GetDocument(i)->FileName).fileName();
            EXPECT_EQ(opened, QStringList{QStringLiteral("good.ico")});
            QStringList bad = paths.filter(QRegularExpression(QStringLiteral("(gif|tga)$")));
            // One failure in a box (the command line lists its failures always), more in the list.
            const QStringList& shown = bad.size() == 1 && road != TRoad::CommandLine ? told.box : told.list;
            EXPECT_EQ((bad.size() == 1 && road != TRoad::CommandLine ? told.list : told.box), QStringList());
            EXPECT_EQ(shown.size(), bad.size()) << told.box.join(u'\n').toStdString() << told.list.join(u'\n').toStdString();
            for (int i = 0; i < std::min(bad.size(), shown.size()); ++i) {
                EXPECT_TRUE(shown[i].endsWith(QStringLiteral(": ") + bad[i])) << shown[i].toStdString();
                EXPECT_GT(shown[i].size(), bad[i].size() + 10) << "no cause: " << shown[i].toStdString();
            }
        }
}

// Names typed into File > Open and into a library's Add File(s) with a folder among them: every
// file is opened (or added) or told, and the folder is told as the command line tells it. The
// type lists hide the TGA and the GIFs: Qt's own Open took only the names its list showed and,
// beside a folder, nothing it did not select.
TEST(OpenMessages, TypedNamesBesideAFolderAreEachOpenedOrTold)
{
    const TMixedFiles files;
    const struct {
        std::vector<const char*> names;
        std::vector<const char*> opened; // in the order typed
    } cases[] = {
        {{"adir", "good.ico", "good.tga"}, {"good.ico", "good.tga"}},
        {{"cutp10.gif", "good.ico", "adir"}, {"good.ico"}},
        {{"adir", "good.tga", "cut1.gif", "good.ico"}, {"good.tga", "good.ico"}},
        {{"good.tga", "good.ico"}, {"good.tga", "good.ico"}},
    };
    enum class TRoad { FileOpen, LibraryAddFiles, CommandLine };
    for (const TRoad road : {TRoad::FileOpen, TRoad::LibraryAddFiles, TRoad::CommandLine})
        for (const auto& c : cases) {
            QStringList names, paths, told;
            for (const char* n : c.names) {
                names << QLatin1String(n);
                paths << files.At(n);
                if (QLatin1String(n) == QLatin1String("adir"))
                    told << QStringLiteral("This is a folder, not a file: ") + files.At(n);
                else if (QLatin1String(n).endsWith(QLatin1String(".gif")))
                    told << files.At(n);
            }
            SCOPED_TRACE(testing::Message() << "road " << int(road) << ": " << names.join(u' ').toStdString());
            test::MainWithEditors window;
            TMainWindow& main = *window.main;
            TToldErrors errors;
            main.DialogRunner = errors.Runner();
            const QString typed = u'"' + names.join(QStringLiteral("\" \"")) + u'"';
            QStringList opened;
            switch (road) {
            case TRoad::FileOpen:
                TypeIntoOpenDialog(main, files.dir.path(), typed);
                for (int i = 0; i < main.GetDocumentCount(); ++i)
                    opened << QFileInfo(main.GetDocument(i)->FileName).fileName();
                break;
            case TRoad::CommandLine:
                main.CommandLine = paths;
                main.Opening().OpenCommandLine();
                for (int i = 0; i < main.GetDocumentCount(); ++i)
                    opened << QFileInfo(main.GetDocument(i)->FileName).fileName();
                break;
            case TRoad::LibraryAddFiles: {
                window.Trigger("aFileNewIconLib");
                auto* lib = dynamic_cast<TLibraryWindow*>(main.ActiveChild.data());
                ASSERT_TRUE(lib);
                lib->DialogRunner = errors.Runner();
                TypeIntoOpenDialog(main, files.dir.path(), typed, "aFileImportFiles");
                lib->DialogRunner = {};
                for (int i = 0; i < lib->Items().Count(); ++i)
                    opened << lib->Sources.SourceName(i);
                for (QString& o : opened)
                    o = QFileInfo(o).fileName();
                break;
            }
            }
            main.DialogRunner = {};
            QStringList wanted;
            for (const char* n : c.opened)
                wanted << QLatin1String(n);
            EXPECT_EQ(opened, wanted);
            // One failure in a box (the command line and the library list theirs always).
            const bool inBox = told.size() == 1 && road == TRoad::FileOpen;
            const QStringList& shown = inBox ? errors.box : errors.list;
            EXPECT_EQ(inBox ? errors.list : errors.box, QStringList());
            EXPECT_EQ(shown.size(), told.size()) << errors.box.join(u'\n').toStdString() << errors.list.join(u'\n').toStdString();
            for (int i = 0; i < std::min(told.size(), shown.size()); ++i)
                EXPECT_TRUE(shown[i] == told[i] || (told[i].endsWith(QLatin1String(".gif")) && shown[i].endsWith(QStringLiteral(": ") + told[i])))
                    << shown[i].toStdString() << " for " << told[i].toStdString();
        }
}

// Select All in the list of File > Open and of a library's Add File(s), then Open: the files the
// box names are each opened (or added) or told, and the folder the list selected beside them is
// told as a typed one is; Qt's own Open went into the folder and dropped the files.
TEST(OpenMessages, FilesSelectedInTheListBesideAFolderAreEachOpenedOrTold)
{
    const TMixedFiles files;
    enum class TRoad { FileOpen, LibraryAddFiles };
    for (const TRoad road : {TRoad::FileOpen, TRoad::LibraryAddFiles}) {
        SCOPED_TRACE(road == TRoad::FileOpen ? "File > Open" : "Add File(s)");
        test::MainWithEditors window;
        TMainWindow& main = *window.main;
        TToldErrors errors;
        main.DialogRunner = errors.Runner();
        TLibraryWindow* lib = nullptr;
        if (road == TRoad::LibraryAddFiles) {
            window.Trigger("aFileNewIconLib");
            lib = dynamic_cast<TLibraryWindow*>(main.ActiveChild.data());
            ASSERT_TRUE(lib);
            lib->DialogRunner = errors.Runner();
        }
        TOpenIcoDialog& dialog = *test::MainModule()->OpenIconDialog;
        test::MainModule()->OpenIconDialog.SetInitialDir(files.dir.path());
        QStringList boxNames;
        bool closed = false;
        dialog.Runner = [&](QDialog& d) {
            auto& fd = static_cast<TOpenIcoDialog&>(d);
            fd.show();
            QApplication::setActiveWindow(&fd);
            auto* model = fd.findChild<QFileSystemModel*>();
            // The view the dialog shows: the list or the details.
            auto* list = fd.findChild<QAbstractItemView*>(QStringLiteral("listView"));
            if (auto* details = fd.findChild<QAbstractItemView*>(QStringLiteral("treeView")); details && details->isVisible())
                list = details;
            auto* buttons = fd.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            EXPECT_TRUE(model && list && buttons);
            if (!model || !list || !buttons)
                return int(QDialog::Rejected);
            // The folder and the icon listed (the folder first).
            const auto listed = [&] {
                const QModelIndex root = list->rootIndex();
                const int rows = list->model()->rowCount(root);
                return rows >= 2 && list->model()->index(0, 0, root).data().toString() == QLatin1String("adir") &&
                       model->index(files.At("good.ico")).isValid();
            };
            EXPECT_TRUE(QTest::qWaitFor(listed, 60000));
            // The first row clicked, the last one clicked with Shift: every row selected.
            const QModelIndex root = list->rootIndex();
            const int rows = list->model()->rowCount(root);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0, root)).center());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                              list->visualRect(list->model()->index(rows - 1, 0, root)).center());
            EXPECT_EQ(list->selectionModel()->selectedRows().size(), rows);
            boxNames = fd.selectedFiles();
            for (QString& n : boxNames)
                n = QFileInfo(n).fileName();
            QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
            closed = QTest::qWaitFor([&] { return !fd.isVisible(); }, 60000);
            if (!closed)
                fd.reject();
            return fd.result();
        };
        main.UpdateUIOnIdle();
        if (lib)
            main.Action(QStringLiteral("aFileImportFiles"))->trigger();
        else
            QTest::keyClick(main.windowHandle(), Qt::Key_O, Qt::ControlModifier);
        dialog.Runner = {};
        main.DialogRunner = {};
        EXPECT_TRUE(closed) << "Open went into the folder";
        QStringList opened;
        if (lib) {
            for (int i = 0; i < lib->Items().Count(); ++i)
                opened << QFileInfo(lib->Sources.SourceName(i)).fileName();
            opened.removeDuplicates();
        } else {
            for (int i = 0; i < main.GetDocumentCount(); ++i)
                opened << QFileInfo(main.GetDocument(i)->FileName).fileName();
        }
        EXPECT_TRUE(opened.contains(QStringLiteral("good.ico"))) << opened.join(u' ').toStdString();
        const QStringList told = errors.box + errors.list;
        EXPECT_EQ(told.filter(QStringLiteral("This is a folder, not a file: ")).join(u'\n').toStdString(),
                  (QStringLiteral("This is a folder, not a file: ") + files.At("adir")).toStdString())
            << told.join(u'\n').toStdString() << "\nnamed: " << boxNames.join(u' ').toStdString();
        // Every other name the list put in the box opened or told.
        for (const QString& n : boxNames)
            if (n != QLatin1String("adir"))
                EXPECT_TRUE(opened.contains(n) || !told.filter(files.At(n.toLatin1().constData())).isEmpty()) << n.toStdString();
    }
}

// A folder typed alone into File > Open is gone into: the dialog stays, in that folder, with an
// empty name box, and a file typed then is opened from it.
TEST(OpenMessages, AFolderTypedAloneIsGoneInto)
{
    const TMixedFiles files;
    QFile::copy(files.At("good.ico"), files.At("adir/inner.ico"));
    test::MainWithEditors window;
    TMainWindow& main = *window.main;
    TOpenIcoDialog& dialog = *test::MainModule()->OpenIconDialog;
    test::MainModule()->OpenIconDialog.SetInitialDir(files.dir.path());
    QString folderAfter, nameAfter;
    bool stayed = false, closed = false;
    dialog.Runner = [&](QDialog& d) {
        auto& fd = static_cast<TOpenIcoDialog&>(d);
        fd.show();
        QApplication::setActiveWindow(&fd);
        auto* name = fd.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name)
            return int(QDialog::Rejected);
        test::TypeKeys(fd, QStringLiteral("adir"));
        QTest::keyClick(fd.windowHandle(), Qt::Key_Return);
        QCoreApplication::processEvents();
        stayed = fd.isVisible();
        folderAfter = fd.directory().absolutePath();
        nameAfter = name->text();
        test::TypeKeys(fd, QStringLiteral("inner.ico"));
        closed = test::ReturnCloses(fd);
        return fd.result();
    };
    main.UpdateUIOnIdle();
    QTest::keyClick(main.windowHandle(), Qt::Key_O, Qt::ControlModifier);
    dialog.Runner = {};
    EXPECT_TRUE(stayed);
    EXPECT_EQ(folderAfter, QDir(files.At("adir")).absolutePath());
    EXPECT_EQ(nameAfter, QString());
    EXPECT_TRUE(closed);
    ASSERT_EQ(main.GetDocumentCount(), 1);
    EXPECT_EQ(main.GetDocument(0)->FileName, files.At("adir/inner.ico"));
}

} // namespace
} // namespace glint
