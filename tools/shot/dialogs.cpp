// The shared small dialogs that glint-shot opens by routine name (--dialog NAME). Each runs as
// the program runs it; glint-shot shoots the window it opens and cancels it.
#include "tools/shot/dialogs.h"
#include "appbase/appwindows.h"
#include "appbase/model/settings.h"
#include "tools/shot/canvas_dialogs.h"
#include "tools/shot/makeicon_dialogs.h"

#include "graphics/bitmapops.h"
#include "platform/bitmap_qt.h"
#include "libraries/librarywindow_search_dialogs.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_open.h"
#include "appbase/mainhost.h"
#include "dialogs/folderbrowser.h"
#include "dialogs/color_dialogs.h"
#include "dialogs/confirm_dialog.h"
#include "dialogs/filetypes_dialog.h"
#include "dialogs/fileassociations_dialog.h"
#include "appbase/grid_menu.h"
#include "appbase/linewidth_menu.h"
#include "dialogs/newimage_dialogs.h"
#include "dialogs/gradient_dialog.h"
#include "dialogs/palette_dialog.h"
#include "dialogs/importimagelist_dialog.h"
#include "dialogs/imagelist_dialog.h"
#include "dialogs/choice_dialogs.h"
#include "dialogs/backgroundstyle_dialog.h"
#include "dialogs/options_dialog.h"
#include "dialogs/value_dialogs.h"
#include "libraries/librarywindow_webask.h"
#include "iconformats/icon.h"
#include "dialogs/importimage_dialog.h"
#include "dialogs/iconproperties_dialog.h"
#include "dialogs/testicon_dialog.h"
#include "dialogs/exportsingleimage_dialog.h"
#include "dialogs/exportfordevelopers_dialog.h"
#include "dialogs/exportlibraryitems_dialogs.h"
#include "dialogs/printoptions_dialog.h"
#include "dialogs/about_dialog.h"
#include "dialogs/iconfiledialogs.h"
#include "appbase/commondialogs.h"
#include "editors/frametime_dialog.h"
#include "editors/newframes_dialog.h"
#include "editors/animationproperties_dialog.h"
#include "editors/testcursor_dialog.h"
#include "iconformats/animatedcursor.h"
#include "widgets/errorlist_dialog.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconimage.h"
#include "libraries/librarywindow_savezipoptions.h"
#include <QLabel>

#include <QAction>
#include <QDir>
#include <QPainter>
#include "libraries/scanprogress_window.h"
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <map>

namespace glint::shot {

namespace {

// Eight sample glyphs for the grid picker: dots of growing size.
TGlyphList SampleGlyphs()
{
    TGlyphList list;
    list.Width = list.Height = 16;
    for (int i = 0; i < 8; ++i) {
        QImage cell(16, 16, QImage::Format_ARGB32);
        // A new QImage has undefined pixels, so the cell must be cleared before anything is drawn
        // on it.
        cell.fill(Qt::transparent);
        QPainter p(&cell);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::black);
        p.setPen(Qt::NoPen);
        // The radii run from 1 to 8. The last dot, centred at (8,8), just touches all four edges
        // of the 16-pixel cell, so a ninth would be cut off.
        const double r = 1 + i;
        p.drawEllipse(QPointF(8, 8), r, r);
        list.Cells << cell;
    }
    return list;
}

// A sample icon for the image windows: 48 and 32 pixels, a soft blue disc with a dark ring.
std::unique_ptr<TIcon> SampleIcon()
{
    auto icon = std::make_unique<TIcon>();
    // The order matters to users of this icon: image 0 is the 48-pixel one, which the import and
    // print entries take.
    for (int side : {48, 32}) {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(70, 130, 220));
        // The ring is 3 pixels wide at 48 and 2 at 32. Half of it lies outside the ellipse, 1.5 or
        // 1 pixel, which the inset of 2 below leaves room for.
        p.setPen(QPen(QColor(20, 40, 90), side / 16.0));
        p.drawEllipse(QRectF(2, 2, side - 4, side - 4));
        // The painter must be finished before the image's pixels are read for the conversion.
        p.end();
        TBitmap b;
        QImageToBitmap(image, b);
        icon->Images().AddBitmap(b, nullptr);
    }
    // Each call makes a new icon and hands it to the caller, so an entry may change its copy
    // without affecting another entry.
    return icon;
}

// The main window's owner of the windows made once; the dialogs are shot over the main window.
TAppWindows& Windows()
{
    // Needs a running main host, because its pointer is used without a test; CloseOpenPickers
    // checks for it before coming here. The windows reached this way belong to the host and must
    // not be deleted by an entry.
    return MainHost()->KeptWindows();
}

void ShowScanProgress(bool skip)
{
    // Centred over the main window, as a scan shows it.
    TScanProgressWindow& progress = CreateProgressWindow(Windows(), MainHost()->Window());
    // The window is kept between uses, so it is reset before the sample texts go in; the other
    // order could lose them.
    progress.Reset();
    progress.lbPathValue->setText(QDir::homePath() + QStringLiteral("/icons/toolbar"));
    progress.lbFileValue->setText(QStringLiteral("open-folder.ico"));
    progress.lbCountValue->setText(QStringLiteral("128"));
    if (skip)
        progress.ShowSkip();
    // Only shows the window and returns, unlike the entries that run a dialog with exec. It
    // therefore stays open after RunDialog until CloseOpenPickers takes it away.
    progress.show();
}

// The single list behind both DialogNames and RunDialog, so a name that is listed can also be run.
// To add a dialog, add an entry here or in one of the two functions called at the end.
const std::map<QString, std::function<void(QWidget*)>>& Table()
{
    // The lambda is called at once and its map kept in a static, so the table is built on first
    // use, and iterators into it stay valid afterwards.
    static const std::map<QString, std::function<void(QWidget*)>> table = [] {
        // Many entries follow one pattern: locals hold the start values, the dialog writes its
        // answers into them, and they are dropped at the end. If a name appeared twice in this
        // list, the first entry would be kept.
        std::map<QString, std::function<void(QWidget*)>> t = {
        {QStringLiteral("AskColor"), [](QWidget*) { TColor c = 0x336699; AskColor(c, clWhite); }},
        {QStringLiteral("AskColor16"), [](QWidget*) { TColor c = clTeal; AskColor16(c); }},
        {QStringLiteral("AskBackgroundStyle"), [](QWidget*) {
             int pattern = bgChess;
             TColor a = 0xC0C0C0, b = 0x808080;
             AskBackgroundStyle(pattern, a, b, 4, 0x111111, 0x444444, 0x333333);
         }},
        {QStringLiteral("SelectFromList"), [](QWidget*) {
             SelectFromList(QStringLiteral("Window selection"), QString(),
                            {QStringLiteral("Icon1"), QStringLiteral("Cursor1"), QStringLiteral("Library1")}, 0);
         }},
        {QStringLiteral("AskCursorHotSpot"), [](QWidget*) { uint32_t h = MakeHotSpot(5, 7); AskCursorHotSpot(h); }},
        {QStringLiteral("AskPasteFormat"), [](QWidget*) { bool m; int r = 0; AskPasteFormat(m, r); }},
        {QStringLiteral("BrowseForFolder"), [](QWidget*) { QString f = QDir::homePath(); BrowseForFolder(f, QStringLiteral("Select folder"), 1); }},
        {QStringLiteral("AskTrackValue"), [](QWidget*) { int v = 128; AskTrackValue(QStringLiteral("Opacity"), QString(), 0, 255, v); }},
        {QStringLiteral("AskGradient"), [](QWidget*) {
             TGradient g;
             g.GradientKind = TGradient::gkRadial;
             // The casts are needed because both values have the top bit set and so exceed the
             // range of a signed 32-bit number.
             g.Colors.SetItem(0, int32_t(0xFF2040E0u));
             g.Colors.SetItem(1, int32_t(0x80F0D020u));
             AskGradient(&g, true);
         }},
        {QStringLiteral("AskCustomSize"), [](QWidget*) { int w = 20, h = 20; AskCustomSize(w, h); }},
        {QStringLiteral("AskScanUrl"), [](QWidget*) {
            QString a = QStringLiteral("**http://www.example.com/icons/"); bool gif = false, fav = true, fromList; int start;
            AskScanUrl(a, gif, fav, {QStringLiteral("example.com/icons/"), QStringLiteral("example.org/set.zip")}, fromList, start); }},
        {QStringLiteral("AskCustomGridSize"), [](QWidget*) { int w = 8, h = 8; AskCustomGridSize(w, h); }},
        {QStringLiteral("AskConfirmation"), [](QWidget*) { bool again = true; AskConfirmation(QStringLiteral("Continue?"), again); }},
        {QStringLiteral("NewImage"), [](QWidget*) {
             // The form is borrowed from the kept windows. It outlives this entry, so what was set
             // in it can still be there at the next run.
             TNewImageDialog& f = NewImageForm(Windows());
             f.CenterOnMainForm();
             f.exec();
         }},
        // The progress window as a folder scan fills it; the internet searches add Skip.
        {QStringLiteral("ProgressWindow"), [](QWidget*) { ShowScanProgress(false); }},
        {QStringLiteral("ProgressWindowSkip"), [](QWidget*) { ShowScanProgress(true); }},
        {QStringLiteral("AskNewImageSize"), [](QWidget*) {
             // The sides differ on purpose of the proportions flag: at 100 by 80 the ratio is 5 to
             // 4, so a locked change of one side gives a different number for the other.
             int w = 100, h = 80, filter = 0;
             bool proportions = true, all = false;
             AskNewImageSize(QString(), w, h, proportions, all, filter);
         }},
        {QStringLiteral("ExecutePalette"), [](QWidget*) { QString name = QStringLiteral("Web"); ExecutePalette(true, QStringLiteral("New Image"), name, {}, MainHost()->DataModule()); }},
        {QStringLiteral("EditImageListProperties"), [](QWidget*) {
             // The values are matched to the members by position, so a change in the member order
             // of TImageListInfo must be followed here.
             TImageListInfo info{16, 24, 8, QString(), 'V'};
             EditImageListProperties(info, Windows().GeneralSettings().Images, {}, MainHost()->DataModule());
         }},
        {QStringLiteral("ExecuteImportImageList"), [](QWidget*) {
             int w = 0, h = 0;
             ExecuteImportImageList(QString(), 256, 32, pf32bit, w, h);
         }},
        {QStringLiteral("ShowTestIcon"), [](QWidget*) { ShowTestIcon(*SampleIcon(), {}, MainHost()->DataModule()); }},
        {QStringLiteral("ShowIconProperties"), [](QWidget*) {
             QString name = QStringLiteral("Sample");
             // The sample icon is a temporary that lives until the whole statement ends, so the
             // reference holds for the full length of the call. The path is only sample text with
             // no file made for it.
             ShowIconProperties(*SampleIcon(), QStringLiteral("/nonexistent/sample.icl"), 3, false, true, name, {},
                                MainHost()->DataModule());
         }},
        {QStringLiteral("AskImportImage"), [](QWidget*) {
             // The folder goes away with its file when the entry returns, so the picture exists
             // for just as long as the dialog needs it.
             QTemporaryDir dir;
             const QString file = dir.filePath(QStringLiteral("sample.png"));
             TBitmap picture;
             // The picture is taken out of the temporary icon within this one statement; after it
             // the icon is gone and only the bitmap is left to save as PNG.
             SampleIcon()->Images().Get(0)->AssignTo(picture);
             BitmapToQImage(picture).save(file);
             TBitmap colour(1, 1, pf24bit), mask;
             TColor transparent;
             bool stretch, hasMask;
             AskImportImage(file, colour, mask, 32, 32, transparent, ColorNone, stretch, hasMask, {},
                            MainHost()->DataModule());
         }},
        {QStringLiteral("ShowLineWidthMenu"), [](QWidget* main) { ShowLineWidthMenu(Windows(), main, 2.5, {}); }},
        {QStringLiteral("ShowFileAssociations"), [](QWidget*) { ShowFileAssociations(); }},
        {QStringLiteral("EditFileMasks"), [](QWidget*) { QString m = QStringLiteral("*.ico;*.cur;*.ani"); EditFileMasks(m, u';', m); }},
        {QStringLiteral("AskFindIcons"), [](QWidget*) { AskFindIcons(Windows().GeneralSettings()); }},
        {QStringLiteral("AskFindCursors"), [](QWidget*) { AskFindCursors(Windows().GeneralSettings()); }},
        {QStringLiteral("AskFindOnAllDisks"), [](QWidget*) { bool dups = true, arc = false; AskFindOnAllDisks(false, dups, arc); }},
        {QStringLiteral("ShowOptions0"), [](QWidget*) { ShowOptions(Windows().GeneralSettings(), 0); }},
        {QStringLiteral("ShowOptions1"), [](QWidget*) { ShowOptions(Windows().GeneralSettings(), 1); }},
        {QStringLiteral("ShowOptions2"), [](QWidget*) { ShowOptions(Windows().GeneralSettings(), 2); }},
        {QStringLiteral("ShowOptions3"), [](QWidget*) { ShowOptions(Windows().GeneralSettings(), 3); }},
        {QStringLiteral("ShowOptions4"), [](QWidget*) { ShowOptions(Windows().GeneralSettings(), 4); }},
        {QStringLiteral("ShowOptions5"), [](QWidget*) { ShowOptions(Windows().GeneralSettings(), 5); }},
        {QStringLiteral("ShowOptions6"), [](QWidget*) { ShowOptions(Windows().GeneralSettings(), 6); }},
        {QStringLiteral("ShowGridMenu"), [](QWidget* main) {
             const TGlyphList glyphs = SampleGlyphs();
             ShowGridMenu(Windows(), main, 2, &glyphs, 4, {});
         }},
        {QStringLiteral("ExecuteExportLibItems"), [](QWidget*) {
             QString f, d;
             bool o, r, a, b;
             int m;
             ExecuteExportLibItems(f, d, o, m, r, a, b);
         }},
        {QStringLiteral("ExecuteResolutionFilter"), [](QWidget*) { ExecuteResolutionFilter(); }},
        {QStringLiteral("ExecuteExportForDev"), [](QWidget*) {
             QString f, d;
             int depth, w, h;
             bool o, t;
             TColor c;
             ExecuteExportForDev({QStringLiteral("16x16 (found images: 3)"), QStringLiteral("24x24 (found images: 1)")}, f, d,
                                 depth, w, h, o, t, c);
         }},
        {QStringLiteral("ExecuteExportSingleImage"), [](QWidget*) {
             TIconList items;
             // The list takes over the icon, and it is a local declared before the call, so both
             // last until the dialog has returned.
             items.AddIcon(QStringLiteral("Sample"), SampleIcon());
             ExecuteExportSingleImage(Windows(), items, 48, 48, 32);
         }},
        {QStringLiteral("AskZipOptions"), [](QWidget*) {
             bool readme = false;
             QStringList lines;
             QString format;
             AskZipOptions(readme, lines, format);
         }},
        {QStringLiteral("ImageListLibrary"), [](QWidget* main) {
             // A strip of six 24-pixel discs in shades of blue, opened as an image-list library.
             static QTemporaryDir folder;
             // The folder is static because the library opened below stays open after this entry
             // returns and its file must still be there. The folder is removed at the program's
             // end, and a second run writes the same file again.
             QImage strip(6 * 24, 24, QImage::Format_ARGB32);
             strip.fill(Qt::transparent);
             QPainter p(&strip);
             p.setRenderHint(QPainter::Antialiasing);
             for (int i = 0; i < 6; ++i) {
                 // From (40,130,220) for the first disc to (190,130,120) for the sixth. Red would
                 // pass 255 at the ninth, so a longer strip needs smaller steps.
                 p.setBrush(QColor(40 + 30 * i, 130, 220 - 20 * i));
                 p.setPen(QPen(QColor(20, 40, 90), 2));
                 // Each disc keeps 2 pixels from the edges of its 24-pixel cell, 1 of which the
                 // outline uses. The last one spans 122 to 142 in a strip 144 wide, so no disc
                 // reaches into its neighbour's cell.
                 p.drawEllipse(QRectF(24 * i + 2, 2, 20, 20));
             }
             // Drawing has to end before the strip is saved.
             p.end();
             const QString path = folder.filePath(QStringLiteral("strip.png"));
             strip.save(path);
             // The words after the path are part of the entry's text and ask for the image-list
             // import, so they must match what the opener expects, including the space. The cast
             // is unchecked: the widget passed in must be the main window.
             static_cast<TMainWindow*>(main)->Opening().OpenRecentEntry(path + QStringLiteral(" /Import as imagelist"));
         }},
        {QStringLiteral("OverwritePrompt"), [](QWidget*) {
             TOverwriteFilesDialog* prompt = OverwritePrompt(Windows());
             // The labels are filled before exec, which does not return until the prompt is
             // closed. The two texts describe the same format, since 8 bits give 256 colours.
             prompt->lbExisting->setText(QStringLiteral("Existing file: /home/user/icons/sample-32x32x8b.png"));
             prompt->lbSource->setText(QStringLiteral("Source: 32x32x256"));
             prompt->exec();
         }},
        {QStringLiteral("ShowAbout"), [](QWidget*) { ShowAbout(); }},
        {QStringLiteral("ShowErrorList"), [](QWidget*) {
             // Both messages are fixed text; no file is read, so the list looks the same on every
             // machine.
             ShowErrorList({QStringLiteral("GIF image: unexpected end of data: /home/user/icons/cut.gif"),
                            QStringLiteral("Unknown file format: /home/user/icons/notes.txt")});
         }},
        {QStringLiteral("OpenIconDialog"), [](QWidget*) { MainHost()->DataModule()->OpenIconDialog->Execute(); }},
        {QStringLiteral("AskFrameTime"), [](QWidget*) { int time = 10; bool all = false; AskFrameTime(time, all); }},
        {QStringLiteral("AskNewFrames"), [](QWidget*) {
             int count = 1;
             bool before = false, current = true;
             AskNewFrames(count, before, current);
         }},
        {QStringLiteral("EditAniProperties"), [](QWidget*) {
             // The cursor has a title but is given no frames here, so the dialog must cope with an
             // animation as it is when newly made.
             TAnimatedCursor cursor;
             cursor.Title = QStringLiteral("Sample");
             EditAniProperties(cursor);
         }},
        {QStringLiteral("TestCursor"), [](QWidget*) { TestCursor(*SampleIcon()); }},
        {QStringLiteral("CustomizeWindowsIcons"), [](QWidget* main) {
             // Triggering the menu action runs whatever is connected to it, just as a click would.
             // The action is looked up by name, so renaming it in the main window breaks this
             // entry.
             static_cast<TMainWindow*>(main)->Action(QStringLiteral("mnCustomizeWin"))->trigger();
         }},
        {QStringLiteral("AskPrintOptions"), [](QWidget*) {
             TBitmap image;
             // Draws the 48-pixel image on white, which leaves no transparent pixels for the print
             // preview. It also agrees with the "48x48" in the texts passed below.
             SampleIcon()->Images()[0]->RenderFlat(image, clWhite);
             TPrintOptions o;
             o.Grid = o.FileName = o.Size = o.BPP = true;
             // Starts empty and is passed by reference for the dialog to be kept in. Declared
             // last, it is destroyed before the image and the options it may still refer to.
             std::unique_ptr<TPrintOptionsDialog> form;
             AskPrintOptions(form, o, image, {QStringLiteral("sample.ico"), QStringLiteral("48x48"), QStringLiteral("True Color (32 bpp)")},
                             true);
         }},
        };
        // Runs after the list above, and it stores by assignment, so a canvas entry would replace
        // one of the same name from the list.
        AddCanvasDialogs(t);
        AddMakeIconDialogs(t);
        return t;
    }();
    return table;
}

} // namespace

// The names come out sorted, because a std::map is walked in key order, whatever order the entries
// were written in.
QStringList DialogNames()
{
    QStringList names;
    for (const auto& entry : Table())
        names << entry.first;
    return names;
}

// The name must match exactly, including case. False means only that there is no such entry and
// nothing was opened; true says that it ran, not how the dialog was answered.
bool RunDialog(const QString& name, QWidget* main)
{
    const auto it = Table().find(name);
    if (it == Table().end())
        return false;
    // For a modal dialog this returns only once the window is closed, so whoever takes the shot
    // has to act from within the dialog's own event loop.
    it->second(main);
    return true;
}

// Clears away windows that an entry can leave open, the grid picker and the progress window, so
// that they do not show up in a later shot. Calling it with nothing open is harmless.
void CloseOpenPickers()
{
    // This test has to come first, since Windows() uses the host without checking it.
    if (!MainHost())
        return;
    TAppWindows& windows = Windows();
    // The picker is made on demand and then kept, so it may be null or merely hidden; only a
    // visible one is dismissed.
    if (windows.GridMenu && windows.GridMenu->isVisible())
        windows.GridMenu->reject();
    // A progress window shown without a scan goes after its shot.
    if (ProgressWindowHolders() == 0)
        FreeProgressWindow(windows);
}

} // namespace glint::shot
