/*
 * Runs the main window that hosts the documents: it dresses the form's actions from a table, binds
 * commands, and keeps the tab bar, the widget stack and the menus in step with one active
 * document. Documents add and remove their own tabs. A tab change goes through pcChange to the
 * document's ShowActive, which comes back into SetActiveChild, where globals, menus and colours
 * are switched. Code here that moves the tab bar blocks its signals and calls pcChange by hand
 * where a switch is wanted. Enabled states and status text are brought up to date in an idle pass.
 */
#include "shell/Main.h"

#include "foundation/amenureop.h"
#include "shell/AppException.h"
#include "shell/Main_state.h"
#include "shell/Settings.h"
#include "shell/sinter.h"

#include "ui_fmMain.h"

#include <QAbstractEventDispatcher>
#include <QActionGroup>
#include <QCloseEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>

#include <map>

namespace glint {

// The active document by kind: SetActiveChild clears all six, then sets the one that fits, and
// ActiveEditorForm as well for an icon, cursor or animation. As QPointers they fall to null by
// themselves when the document is destroyed.
QPointer<TfmChildAbstract> ActiveIconForm, ActiveCursorForm, ActiveAniForm, ActiveEditorForm,
    ActiveLibForm, ActiveCursorLibForm;
// Filled through HandOverColors whenever SetActiveChild runs and read by
// TfmChildAbstract::Activate right after it, so colours pass from one editor to the next through
// here.
TKeptColors KeptColors;
TfmMain* fmMain = nullptr;

namespace {

// BuildActions finds each action in the form by its Name, so the names must equal the form's
// object names; an entry with no such action is skipped. A hint is written as short text, a bar,
// then long text. No key appears twice: the commands all sit on one window, where Qt treats a key
// shared by two enabled actions as ambiguous and triggers neither. A second key for a command
// therefore has its own entry, such as mnHiddenUndo with Alt+Backspace beside aEditUndo with
// Ctrl+Z.
const std::vector<TActionDef> kActions{
    {"aFileNewIcon", u"New Icon...", "Ctrl+N", u"New icon|Creates a new icon", 0},
    {"aFileNewCursor", u"New Cursor...", "", u"New cursor|Creates a new cursor", 0},
    {"aFileNewAni", u"New Animation...", "", u"New animation|Creates a new animated cursor", 0},
    {"aFileNewIconLib", u"New Icon Library", "Ctrl+L", u"New icon library|Creates a new icon library", 0},
    {"aFileNewCursorLib", u"New Cursor Library", "", u"New cursor library|Creates a new cursor library", 0},
    {"aFileNewIL", u"New Image List...", "", u"New image list|Creates a new image list", 0},
    {"aFileMakeIcon", u"Make Icon from Image(s)...", "", u"Make icon from image|Makes an icon from one or more pictures", 0},
    {"aFileOpen", u"Open...", "Ctrl+O", u"Open|Opens an existing file", 0},
    {"mnFileOpenIL", u"Open Image List...", "", u"", 0},
    {"mnFileOpenClib", u"Open Cursor Library...", "", u"", 0},
    {"aFileSave", u"&Save", "Ctrl+S", u"Save|Saves/Updates the current file", 0},
    {"aFileSaveAs", u"Save as...", "", u"Save as|Saves the current file under a new name", 0},
    {"aFileSaveIconAs", u"Save Icon as...", "F2", u"Save icon as|Saves the selected icon to a file", 0},
    {"mnExportImage", u"&Current Image...", "", u"", 0},
    {"mnExportLayer", u"Current &Layer...", "", u"", 0},
    {"mnExportSingleImage", u"Single &Image...", "", u"", 0},
    {"mnExportMaskImage", u"Mask Image...", "", u"", 0},
    {"mnExportIcons", u"&Icons to Folder...", "", u"", 0},
    {"mnExport16bitdll", u"16-bit DLL...", "", u"", 0},
    {"mnExportForDevelopmentTools", u"Images for Development...", "", u"", 0},
    {"mnExportPortfolioImage", u"Portfolio Image...", "", u"", 0},
    {"mnImportILasIco", u"Image List as New Icon...", "", u"", 0},
    {"mnImportILasAni", u"Image List as New Animation...", "", u"", 0},
    {"aFileImportFiles", u"Add File(s)...", "", u"Add files|Adds images from files", 0},
    {"mnImportImage", u"Image...", "", u"", 0},
    {"aFileProps", u"&Properties...", "", u"Properties|Shows the properties of the current file", 0},
    {"mnIconReplacer", u"Icon Replacer...", "", u"", 0},
    {"aFilePrint", u"Print...", "", u"Print|Prints the current image", 0},
    {"aFilePrinterSetup", u"Printer Setup...", "", u"", 0},
    {"aFileClose", u"&Close", "Ctrl+F4", u"Close|Closes the current file", 0},
    {"aFileExit", u"Exit", "", u"Exit|Closes the program", 0},
    {"mnFileReopenBreak", u"", "", u"", afSeparator},
    {"aEditUndo", u"&Undo", "Ctrl+Z", u"Undo|Undoes the last change", 0},
    {"aEditRedo", u"&Redo", "Ctrl+Y", u"Redo|Redoes the last undone change", 0},
    {"aEditCut", u"Cu&t", "Ctrl+X", u"Cut|Cuts the selection to the clipboard", 0},
    {"aEditCopy", u"&Copy", "Ctrl+C", u"Copy|Copies the selection to the clipboard", 0},
    {"aEditPaste", u"&Paste", "Ctrl+V", u"Paste|Pastes from the clipboard", 0},
    {"aEditErase", u"&Erase", "Del", u"Erase|Erases the selection", 0},
    {"aEditCrop", u"Crop", "", u"Crop|Crops the image to the selection", 0},
    {"aEditSelectAll", u"Select &All", "Ctrl+A", u"Select all|Selects everything", 0},
    {"mnEditInvertSelection", u"&Invert Selection", "", u"", 0},
    {"mnApplyselection", u"Apply Selection", "", u"", 0},
    {"aDisplayZoomIn", u"Zoom &In", "", u"Zoom in|Enlarges the view", 0},
    {"aDisplayZoomOut", u"Zoom &Out", "", u"Zoom out|Reduces the view", 0},
    {"aDisplayAutoZoom", u"&Automatic Zoom", "", u"Automatic zoom|Fits the zoom to the window", afCheckable},
    {"mnScale1", u"&Actual size", "", u"", 0},
    {"mnScale2", u"&200 %", "", u"", 0},
    {"mnScale4", u"&400 %", "", u"", 0},
    {"mnScale8", u"&800 %", "", u"", 0},
    {"mnScale10", u"1&000 %", "", u"", 0},
    {"mnScale16", u"1&600 %", "", u"", 0},
    {"aDisplayGrid", u"&Grid", "Ctrl+G", u"Grid|Shows the pixel grid", afCheckable|afChecked},
    {"aDisplayLargeGrid", u"Large Grid", "", u"Large grid|Shows the large grid", afCheckable},
    {"aDisplayGridP", u"Perspective Grid", "", u"Perspective grid|Shows the perspective grid", afCheckable},
    {"mnSetCustomGridSize", u"Set Custom Grid Size...", "", u"", 0},
    {"aViewLayers", u"Layers", "", u"Layers|Shows the layers of the image", afCheckable},
    {"aDisplayPlay", u"Animate", "", u"Animate|Plays the animation in the preview", afCheckable|afChecked},
    {"mnPreviewPaneColor", u"Preview Pane Color...", "", u"", 0},
    {"mnPreviewLibraryBGColor", u"Library Background Color...", "", u"", 0},
    {"mnPreviewUsualView", u"Usual View", "", u"", afChecked|afRadio},
    {"mnPreviewiOSTabBar", u"iOS - Tab Bar  Icons", "", u"", afRadio},
    {"aDisplayIcon16", u"&16x16", "", u"", afCheckable},
    {"aDisplayIcon32", u"&32x32", "", u"", afCheckable},
    {"aDisplayIcon48", u"&48x48", "", u"", afCheckable},
    {"aDisplayIconCustom", u"C&ustom Size", "", u"", afCheckable},
    {"aDisplayIconWinSize", u"&Windows sizes", "", u"", afCheckable},
    {"mnViewIconSizeCustomSet", u"Set Custom Size...", "", u"", 0},
    {"aDisplayIcon1bpp", u"&Monochrome", "", u"", afCheckable},
    {"aDisplayIcon4BPP", u"16 Colors", "", u"", afCheckable},
    {"aDisplayIcon8BPP", u"256 or True Color", "", u"", afCheckable},
    {"aDisplayIcon32bpp", u"True Color (32 bit)", "", u"", afCheckable},
    {"aDisplayIconCaptions", u"Icon &Captions", "", u"", afCheckable},
    {"aDisplayIconFormats", u"Icon &Formats", "", u"", afCheckable},
    {"aDisplayIconExact", u"&Exact Formats", "", u"", afCheckable},
    {"aDisplayProportionally", u"Store Proportions", "", u"", afCheckable},
    {"aDisplayEnlarge", u"Enlarge Small Images", "", u"", afCheckable},
    {"aDisplayBGColor", u"Background Color...", "", u"", 0},
    {"aDisplayDefault", u"Default View Settings", "", u"", 0},
    {"mnDisplayStandardToolbar", u"&Standard Toolbar", "", u"", afCheckable|afChecked},
    {"mnDisplayWinBar", u"&Windows Bar", "", u"", afCheckable|afChecked},
    {"mnDisplayLocalToolBar", u"&Local Toolbar", "", u"", afCheckable|afChecked},
    {"mnViewPreviewArea", u"&Preview Area", "", u"", afCheckable|afChecked},
    {"mnDisplayStatusbar", u"Status &Bar", "", u"", afCheckable|afChecked},
    {"mnCustomizeWin", u"Customize &Windows...", "", u"", 0},
    {"mnFileAss", u"&File Associations...", "", u"", 0},
    {"mnOptions", u"O&ptions...", "", u"", 0},
    {"aToolSelector", u"Selector", "S", u"Selection|Selects a rectangular area for editing", afRadio},
    {"aToolColorPick", u"Color Picker", "I", u"Color picker|Selects color F or B from editing area", afRadio},
    {"aToolColorReplace", u"Color Replacer", "", u"Color replacer/Eraser|Replaces color F with color B / Erases any color", afRadio},
    {"aToolErase", u"Eraser", "E", u"Eraser|Erases any color with background", afRadio},
    {"aToolSpray", u"Airbrush", "", u"Airbrush|Paints with airbrush", afRadio},
    {"aToolPencil", u"Pencil", "P", u"Pencil|Draws a free-form line, one pixel width", afRadio},
    {"aToolBrush", u"Paint Brush", "B", u"Paint brush|Draws using the selected brush shape", afRadio},
    {"aToolFlood", u"Flood Fill", "F", u"Flood fill|Fills an area of one color", afRadio},
    {"aToolText", u"Text", "T", u"Text|Adds text to the image", afRadio},
    {"aToolLine", u"Line", "L", u"Line|Draws a straight line", afRadio},
    {"aToolArc", u"Arc", "", u"Arc|Draws an arc", afRadio},
    {"aToolCurve", u"Curved Line", "", u"Curved line|Draws a curved line", afRadio},
    {"aToolRect", u"Rectangle", "R", u"Rectangle|Draws a rectangle", afRadio},
    {"aToolRectF", u"Filled Rectangle", "", u"Filled rectangle|Draws a filled rectangle", afRadio},
    {"aToolEllipse", u"Ellipse", "", u"Ellipse|Draws an ellipse. Press Shift to get circle.", afRadio},
    {"aToolEllipseF", u"Filled Ellipse", "", u"Filled ellipse|Draws a filled ellipse. Press Shift to get circle.", afRadio},
    {"aToolRoundRect", u"Rounded Rectangle", "", u"Rounded rectangle|Draws a rounded rectangle", afRadio},
    {"aToolRoundRectF", u"Filled Rounded Rectangle", "", u"Filled rounded rectangle|Draws a filled rounded rectangle", afRadio},
    {"aToolHotSpot", u"Hot Spot", "", u"Hot spot|Sets the cursor hot spot", afRadio},
    {"mnGradientFill", u"&Gradient Fill", "", u"", afCheckable},
    {"mnSelectGradientFill", u"&Select Gradient...", "G", u"", 0},
    {"mnFillEveryPixel", u"&Every pixel", "", u"", afRadio},
    {"mnFillOtherpixel", u"Every &other pixel", "", u"", afRadio},
    {"mnFillEvenpixel", u"E&ven pixels", "", u"", afRadio},
    {"mnFillOddpixel", u"&Odd pixels", "", u"", afRadio},
    {"mnFillOtherHPixel", u"Every other &horizontal", "", u"", afRadio},
    {"mnFillOtherVPixel", u"Every other ver&tical", "", u"", afRadio},
    {"aDrawTrOn", u"Image Transparency On", "", u"", afCheckable},
    {"aDrawTrOff", u"Image Transparency Off", "", u"", afCheckable},
    {"aDrawTrBlend", u"Blend Images", "", u"", afCheckable},
    {"aDrawBlendPixels", u"Paint Over", "", u"", afCheckable},
    {"aDrawSmooth", u"Smooth Resampling", "", u"", afCheckable},
    {"aLineWidth", u"Line Width...", "", u"", 0},
    {"aAntiAlias", u"Smooth Lines", "", u"", afCheckable},
    {"aLockRGB", u"Lock RGB Channel/Palette", "", u"", afCheckable},
    {"aLockAlpha", u"Lock Alpha Channel", "", u"", afCheckable},
    {"aDrawNew", u"&New Image Format...", "Ctrl+I", u"New image format|Creates a new image format in the icon", 0},
    {"aDrawDelete", u"&Delete Image Format", "Ctrl+Del", u"Delete image format|Deletes the selected image format from the icon", 0},
    {"aDrawConvert", u"Convert Image Format...", "Ctrl+F", u"Convert image format|Converts the selected image format", 0},
    {"aDrawNext", u"Next Image Format", "F3", u"Next image format|Selects the next image format", 0},
    {"aDrawDuplicate", u"D&uplicate Image Format", "Ctrl+D", u"Duplicate image format|Duplicates the selected image format", 0},
    {"aDrawAddImage", u"Add  Image...", "", u"Add image|Adds images from files", 0},
    {"mnToolsCanvasSize", u"Canvas Siz&e...", "", u"", 0},
    {"mnToolsLayerProps", u"Layer Properties...", "", u"", 0},
    {"mnToolsCaptureImage", u"Capture Image...", "Ctrl+Q", u"", 0},
    {"mnToolsTest", u"Test Image...", "Ctrl+T", u"", 0},
    {"mnToolsSortFramesbySize", u"by &Size", "", u"", 0},
    {"mnToolsSortFramesbyColors", u"by &Color Depth", "", u"", 0},
    {"mnToolsSortFramesforXP", u"for &Windows XP", "", u"", 0},
    {"mnToolsSortFramesforVista", u"for Windows Vista", "", u"", 0},
    {"mnToolsSortFramesBack", u"&Backward", "", u"", 0},
    {"aRotate90", u"&Right", "", u"Rotate right|Allows 90 degree rotation clockwise", 0},
    {"aRotate270", u"&Left", "", u"Rotate left|Allows 270 degree rotation clockwise", 0},
    {"aRotate180", u"&Transpose", "", u"", 0},
    {"mnRotateExt", u"&Arbitrary...", "", u"", 0},
    {"aFlipH", u"&Horizontally", "", u"", 0},
    {"aFlipV", u"&Vertically", "", u"", 0},
    {"aRollR", u"&Right", "", u"", 0},
    {"aRollL", u"&Left", "", u"", 0},
    {"aRollU", u"&Up", "", u"", 0},
    {"aRollD", u"&Down", "", u"", 0},
    {"mnEffectsDropShadow", u"Drop Shadow...", "", u"", 0},
    {"mnEffectsSmoothSharp", u"Smooth/Sharpen...", "", u"", 0},
    {"mnEffectsHueSaturation", u"Hue/Saturation...", "", u"", 0},
    {"mnEffectsContrast", u"Brightness/Contrast...", "", u"", 0},
    {"mnEffectsAqua", u"Aqua...", "", u"", 0},
    {"mnEffectsOpacity", u"Opacity...", "", u"", 0},
    {"mnEffectsInvertOpacity", u"Invert Opacity", "", u"", 0},
    {"mnEffectsColorize", u"Colorize...", "", u"", 0},
    {"mnEffectsMonochrome", u"Monochrome...", "", u"", 0},
    {"mnEffectsGrayscale", u"Grayscale", "", u"", 0},
    {"mnEffectsNegative", u"Negative...", "", u"", 0},
    {"mnEffectsReplaceColor", u"Replace Color...", "", u"", 0},
    {"mnEffectsStroke", u"Stroke", "", u"", 0},
    {"mnEffectsRoundCorners", u"Round Corners...", "", u"", 0},
    {"mnEffectsHot", u"Hot", "", u"", 0},
    {"mnEffectsDisabledImage", u"Disabled", "", u"", 0},
    {"mnEffectsCircleShape", u"Circle Shape", "", u"", 0},
    {"mnEffectsClearMask", u"Clear Mask", "", u"", afHidden},
    {"mnEffectsMergeBC", u"Merge with Background Color", "", u"", 0},
    {"mnPalDef", u"Default", "", u"", 0},
    {"mnPalSys", u"System", "", u"", 0},
    {"mnPalWin", u"Windows", "", u"", 0},
    {"mnPalWinXP", u"Windows XP", "", u"", 0},
    {"mnPalMac", u"Mac OS", "", u"", 0},
    {"mnPalWeb", u"Web", "", u"", 0},
    {"mnPalBlackBody", u"BlackBody", "", u"", 0},
    {"mnPalSpectrum", u"Spectrum", "", u"", 0},
    {"mnPalGrayScale", u"Gray Scale", "", u"", 0},
    {"aPalOpen", u"Open...", "", u"Open palette|Loads a palette from a file", 0},
    {"aPalSave", u"Save...", "", u"Save palette|Saves the palette to a file", 0},
    {"aLibScanFolder", u"Find in &Folder...", "", u"Find in folder|Finds icons in a folder", 0},
    {"aLibScanComputer", u"Find on Entire Computer...", "", u"Find on entire computer|Finds icons on every drive", 0},
    {"mnLibAddAssotiated", u"Find &Associated", "", u"", 0},
    {"aLibFindInet", u"Find on the Internet...", "", u"Find on the Internet|Finds icons on the Internet", 0},
    {"alibDownload", u"Download...", "", u"Download|Finds icons on a web page", 0},
    {"aLibNewIcon", u"&New Icon...", "", u"New icon|Creates a new icon in the library", 0},
    {"aLibEditIcon", u"&Edit Icon", "", u"Edit icon|Edits the selected icon", 0},
    {"aLibRename", u"&Rename...", "", u"Rename|Renames the selected icons", 0},
    {"aLibCreateCopy", u"&Duplicate", "", u"Duplicate|Duplicates the selected icon", 0},
    {"aLibConvert", u"Convert...", "", u"Convert|Converts the selected icons", 0},
    {"aLibCanvasSize", u"Canvas Size...", "", u"Canvas size|Changes the canvas size of the selected icons", 0},
    {"mnLibIconProps", u"Icon Properties...", "", u"", 0},
    {"mnLibDeleteDups", u"Delete Du&plicates", "", u"", 0},
    {"mnLibCorrectNames", u"C&orrect Names", "", u"", 0},
    {"mnLibCombineIcons", u"Com&bine Icons", "Ctrl+U", u"", 0},
    {"mnLibSplitIcon", u"Sp&lit Icon(s)", "", u"", 0},
    {"mnLibSortName", u"by &Name", "", u"", 0},
    {"mnLibSortNameAsNumber", u"by Name &as Number", "", u"", 0},
    {"mnLibSortCount", u"by Image &Count", "", u"", 0},
    {"mnLibSortSize", u"by Image &Size", "", u"", 0},
    {"mnLibSortColors", u"by Color &Depth", "", u"", 0},
    {"mnLibSortSource", u"by Source Name", "", u"", 0},
    {"mnLibSortBack", u"&Backward", "", u"", 0},
    {"mnLibLocatebyName", u"by Name...", "Alt+F7", u"", 0},
    {"mnLibLocateBySource", u"by Source Name...", "", u"", 0},
    {"aAniTime", u"Set Frame Time...", "", u"Set frame time|Sets the display time of the frame", 0},
    {"aAniTimeInc", u"Increase Frame Time", "", u"", 0},
    {"aAniTimeDec", u"Reduce Frame Time", "", u"", 0},
    {"mnCursorSetHotSpot", u"&Hot Spot...", "", u"", 0},
    {"mnCursorTest", u"&Test...", "", u"", 0},
    {"aWindowNext", u"&Next File", "Ctrl+Tab", u"Next window|Activates the next file", 0},
    {"aWindowPrev", u"&Previous File", "Ctrl+Shift+Tab", u"Previous window|Activates the previous file", 0},
    {"mnWindowBreak1", u"", "", u"", afSeparator},
    {"aWindowAll", u"&All Files...", "", u"All windows|Lists every open file", 0},
    {"aHelpContents", u"&Contents", "F1", u"Help|Shows the help", 0},
    {"aHelpHomePage", u"Brightvale Home Page", "", u"", 0},
    {"mnProgramHomePage", u"&Home Page", "", u"", 0},
    {"aReadyIcons", u"Ready-Made Stock Icons", "", u"", 0},
    {"mnFeedback", u"Feedback", "", u"", 0},
    {"aHelpAbout", u"&About...", "", u"About|Shows the program's version", 0},
    {"mnHiddenUndo", u"Undo", "Alt+Backspace", u"", 0},
    {"mnHiddenCopy", u"Copy", "Ctrl+Ins", u"", 0},
    {"mnHiddenPaste", u"Paste", "Shift+Ins", u"", 0},
    {"mnHiddenNextWindow", u"Next Window", "Ctrl+F6", u"", 0},
    {"mnHiddenPreviousWindow", u"Previous Window", "Ctrl+Shift+F6", u"", 0},
    {"mnHiddenMoveRight", u"Move Right", "Ctrl+Right", u"", 0},
    {"mnHiddenMoveLeft", u"Move Left", "Ctrl+Left", u"", 0},
    {"mnHiddenMoveUp", u"Move Up", "Ctrl+Up", u"", 0},
    {"mnHiddenMoveDown", u"Move Down", "Ctrl+Down", u"", 0},
    {"mnHiddenZoomIn", u"Zoom In", "", u"", 0},
    {"mnHiddenZoomOut", u"Zoom Out", "", u"", 0},
    {"mnHiddenPreviousFrame", u"Previous Frame", "Shift+F3", u"", 0},
    {"mnHiddenTerminate", u"Terminate", "Esc", u"", 0},
    {"aDrawPrev", u"Previous Frame", "", u"Previous frame|Selects the previous frame", 0},
};

// Status bar panels: 0 shows the hints, 5 is drawn by the glyph painter.
constexpr std::array<int, 7> kPanelWidths{300, 30, 76, 70, 60, 4, 20};

} // namespace

const std::vector<TActionDef>& MainActionTable()
{
    return kActions;
}

// The order matters: setupUi makes the actions that BuildActions looks up, and later steps change
// what BuildActions has set. No document is open yet, so the tab bar starts hidden and the close
// button disabled.
TfmMain::TfmMain(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::fmMain>())
{
    fmMain = this;
    ui->setupUi(this);
    BuildActions();
    BuildStatusBar();
    // The display name stays unset: the platform would append it to every window's title.
    QApplication::setApplicationName(kProductName);
    QApplication::setApplicationVersion(QStringLiteral("2019.1"));
    setWindowTitle(kProductName);
    CreateWindowMenuItems();
    // Comes after BuildActions, which sets this text from the table; run earlier, the product name
    // put in front would be overwritten.
    ui->mnProgramHomePage->setText(kProductName + QLatin1Char(' ') + ui->mnProgramHomePage->text());
    if (!IsGlobalStateReady())
        InitGlobalState();
    BindCommands();
    ConnectIdle();
    ui->pc->setDocumentMode(true);
    ui->pc->setExpanding(false);
    ui->pc->setVisible(false);
    ui->btCloseFile->setEnabled(false);
    UpdateMenusForChild();
}

// The loop counts down because each delete removes that document's tab through RemoveDocumentTab.
// With three tabs it deletes 2, 1 and 0; counting up, the old tab 1 would move to 0 after the
// first delete and be skipped. An index that has meanwhile gone gives null, and deleting null does
// nothing.
TfmMain::~TfmMain()
{
    // Documents still open go first, each removing its tab while the window is whole.
    for (int i = GetDocumentCount() - 1; i >= 0; --i)
        delete GetDocument(i);
    if (fmMain == this)
        fmMain = nullptr;
    ReleaseGlobalState();
}

// Walks the table once and gives each action its text, key, hints and state. Flags are tested bit
// by bit, so an entry can combine them: afChecked|afRadio on mnPreviewUsualView makes it
// checkable, checked and a member of its menu's group.
void TfmMain::BuildActions()
{
    // Radio actions exclude each other within the menu that holds them; those found in no menu
    // share the group under the null key.
    std::map<QMenu*, QActionGroup*> groups;
    for (const TActionDef& def : kActions) {
        QAction* action = findChild<QAction*>(QLatin1String(def.Name));
        if (!action)
            continue;
        if (def.Flags & afSeparator) {
            action->setSeparator(true);
            continue;
        }
        const QString hint = QString::fromUtf16(def.Hint);
        action->setText(QString::fromUtf16(def.Caption));
        // Tests the first character, since an empty string means no key. PortableText reads names
        // such as Ctrl+Shift+Tab the same way whatever the language of the system.
        if (*def.Shortcut)
            action->setShortcut(QKeySequence(QLatin1String(def.Shortcut), QKeySequence::PortableText));
        // Without a hint nothing is set, and Qt then makes the tool tip from the action's own
        // text.
        if (!hint.isEmpty()) {
            QString shortHint, longHint;
            SplitCaptionHint(hint, shortHint, longHint);
            action->setToolTip(shortHint.isEmpty() ? longHint : shortHint);
            action->setStatusTip(longHint);
        }
        // Comes before the check mark, which an action shows only when it is checkable; the radio
        // flag implies it.
        if (def.Flags & (afCheckable | afRadio))
            action->setCheckable(true);
        if (def.Flags & afChecked)
            action->setChecked(true);
        if (def.Flags & afHidden)
            action->setVisible(false);
        if (def.Flags & afRadio) {
            // An action can sit on tool bars and buttons as well as in a menu; the first menu
            // among them picks the group. Choosing a fill pattern such as mnFillOddpixel thus
            // leaves the chosen tool alone, as long as the two are in different menus.
            QMenu* menu = nullptr;
            for (QObject* o : action->associatedObjects())
                if ((menu = qobject_cast<QMenu*>(o)))
                    break;
            // A reference into the map: a menu's first radio action finds a null entry here, and
            // the group assigned below is kept for the next ones.
            QActionGroup*& group = groups[menu];
            if (!group)
                group = new QActionGroup(this);
            group->addAction(action);
        }
        // Every command lives on the window, so that hidden items' shortcuts fire too.
        addAction(action);
    }
    // Hides only the menu's title. Its items stay visible and enabled themselves, which Qt
    // requires for their shortcuts to work.
    ui->mnHidden->menuAction()->setVisible(false);
    // The recent files follow the File menu's last separator.
    ui->mnFileReopenBreak->setProperty("tag", 2);
    // A fixed number of slots is made once and appended, hidden, to the end of the File menu. The
    // tag is 1 on a slot and 2 on the separator, which tells the two apart.
    for (int i = 0; i < TReopenFileHolder::MaxEntries; ++i) {
        auto* slot = new QAction(this);
        slot->setProperty("tag", 1);
        slot->setVisible(false);
        ui->mnFile->addAction(slot);
    }
}

// Each label takes its width from the same index of kPanelWidths, so panels_ must not be longer
// than the seven widths there.
void TfmMain::BuildStatusBar()
{
    for (size_t i = 0; i < panels_.size(); ++i) {
        auto* label = new QLabel(ui->sBar);
        label->setObjectName(QStringLiteral("sBarPanel%1").arg(i));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        panels_[i] = label;
        // Panel 0 takes the space left over through its stretch of 1. The others are fixed and
        // permanent: Qt keeps those at the right and in view while a temporary message covers the
        // normal widgets.
        if (i == 0) {
            label->setMinimumWidth(kPanelWidths[i]);
            ui->sBar->addWidget(label, 1);
        } else {
            label->setFixedWidth(kPanelWidths[i]);
            ui->sBar->addPermanentWidget(label);
        }
    }
}

// The items are made once and reused: FillWindowMenu gives them text, document and visibility each
// time the menu is about to open. Inserting each one before aWindowAll leaves them in index order,
// item 0 first.
void TfmMain::CreateWindowMenuItems()
{
    QAction* before = ui->aWindowAll;
    for (size_t i = 0; i < windowItems_.size(); ++i) {
        auto* item = new QAction(this);
        item->setCheckable(true);
        ui->mnWindow->insertAction(before, item);
        connect(item, &QAction::triggered, this, Guard([this, item] {
                    // The item holds a QPointer because the document may be destroyed after the
                    // menu was filled; it then reads as null. IsDying passes over one that is
                    // closed but not yet freed.
                    auto document = item->data().value<QPointer<TfmChildAbstract>>();
                    if (document && !document->IsDying())
                        document->ShowActive();
                }));
        windowItems_[i] = item;
    }
    connect(ui->mnWindow, &QMenu::aboutToShow, this, Guard([this] { FillWindowMenu(); }));
}

QAction* TfmMain::Action(const QString& name) const
{
    return findChild<QAction*>(name);
}

QMenu* TfmMain::Menu(const QString& name) const
{
    return findChild<QMenu*>(name);
}

// Picks the maker by command name, lets it make the window and then shows that window. Returns
// false, with nothing shown, for a command not listed here, for a maker that is not registered and
// for one that returns no window, as when the user cancels.
bool TfmMain::CreateDocument(const QString& command)
{
    std::function<TfmChildAbstract*()> maker;
    bool numbered = false;
    if (command == QLatin1String("aFileNewIcon")) {
        maker = DocumentMakers.NewIcon;
    } else if (command == QLatin1String("aFileNewCursor")) {
        maker = DocumentMakers.NewCursor;
    } else if (command == QLatin1String("aFileNewAni")) {
        maker = DocumentMakers.NewAnimation;
    } else if (command == QLatin1String("aFileNewIL")) {
        maker = DocumentMakers.NewImageListWindow;
    } else if (command == QLatin1String("aFileNewIconLib")) {
        maker = DocumentMakers.ForKind(TDocumentKind::IconLibrary);
        numbered = true;
    } else if (command == QLatin1String("aFileNewCursorLib")) {
        maker = DocumentMakers.ForKind(TDocumentKind::CursorLibrary);
        numbered = true;
    }
    if (!maker)
        return false;
    TfmChildAbstract* document = maker();
    if (!document)
        return false;
    // Only the two library kinds get their caption here. The new window already has its tab by
    // now, and MakeUniqueCaption leaves it out when it compares with the open documents.
    if (numbered)
        document->MakeUniqueCaption();
    document->ShowAndActivate();
    return true;
}

// Call it once: a second run would connect the handlers again, and one click would then act twice.
// Table entries with no line here, such as aEditCopy, get no handler from this method.
void TfmMain::BindCommands()
{
    auto on = [this](QAction* action, auto slot) { connect(action, &QAction::triggered, this, Guard(slot)); };
    // CreateDocument compares with these same six names, so a new command of this sort has to be
    // added in both places.
    for (const char* name : {"aFileNewIcon", "aFileNewCursor", "aFileNewAni", "aFileNewIL",
                             "aFileNewIconLib", "aFileNewCursorLib"}) {
        const QString command = QLatin1String(name);
        on(Action(command), [this, command] { CreateDocument(command); });
    }
    on(ui->aFileExit, [this] { close(); });
    auto closeActive = [this] {
        if (ActiveChild)
            ActiveChild->CloseDocument();
    };
    on(ui->aFileClose, closeActive);
    connect(ui->btCloseFile, &QToolButton::clicked, this, Guard(closeActive));
    on(ui->aWindowNext, [this] { SelectNextTab(); });
    on(ui->mnHiddenNextWindow, [this] { SelectNextTab(); });
    on(ui->aWindowPrev, [this] { SelectPreviousTab(); });
    on(ui->mnHiddenPreviousWindow, [this] { SelectPreviousTab(); });
    // Only raises the document's StopRequested flag; work in progress ends when its own code looks
    // at that flag.
    on(ui->mnHiddenTerminate, [this] {
        if (ActiveChild)
            ActiveChild->RequestStop();
    });
    // A checkable action has already changed its state when triggered is sent, so isChecked gives
    // the new state and the bar follows it.
    on(ui->mnDisplayStandardToolbar, [this] { ui->pnBar->setVisible(ui->mnDisplayStandardToolbar->isChecked()); });
    on(ui->mnDisplayWinBar, [this] { ui->pnWin->setVisible(ui->mnDisplayWinBar->isChecked()); });
    on(ui->mnDisplayStatusbar, [this] { ui->sBar->setVisible(ui->mnDisplayStatusbar->isChecked()); });
    // Serves tabs chosen by the user. The window's own moves of the tab bar block this signal, so
    // pcChange does not run in the middle of them.
    connect(ui->pc, &QTabBar::currentChanged, this, Guard([this] { pcChange(); }));
}

// Document hosting -------------------------------------------------------------------------

void TfmMain::AddDocumentTab(TfmChildAbstract* document)
{
    // The document comes here from its base constructor, when it is only partly made. It gets its
    // place and its tab but is not activated; that is done later through ShowAndActivate or
    // ShowActive.
    ui->pnClient->addWidget(document);
    // Let through, currentChanged would lead by way of pcChange to SetActiveChild, which calls
    // Kind, still pure virtual during the base constructor.
    const QSignalBlocker block(ui->pc);
    const int index = ui->pc->addTab(TabCaptionText(document->Caption()));
    ui->pc->setTabData(index, QVariant::fromValue(QPointer<TfmChildAbstract>(document)));
    ui->pc->setCurrentIndex(index);
    ui->pc->setVisible(true);
}

// Runs from the document's base destructor with dying_ already set, so the document's kind and
// canvas must not be asked for here. The tab goes first, then the active document is cleared, the
// next tab chosen, and pcChange activates what stands there.
void TfmMain::RemoveDocumentTab(TfmChildAbstract* document)
{
    {
        const QSignalBlocker block(ui->pc);
        // Counts down so that a removal does not shift the tabs still to be looked at. Tabs whose
        // document is already gone read as null and are removed in the same pass.
        for (int i = ui->pc->count() - 1; i >= 0; --i)
            if (GetDocument(i) == document || GetDocument(i) == nullptr)
                ui->pc->removeTab(i);
    }
    ui->pnClient->removeWidget(document);
    // pcChange compares with ActiveChild, so the document being destroyed must no longer be there.
    // When it was the active one, this also resets ActiveBox, which pointed to its canvas.
    SetActiveChild(nullptr);
    {
        const QSignalBlocker block(ui->pc);
        if (ui->pc->count() == 0) {
            ui->pc->setCurrentIndex(-1);
        } else {
            // With tabs A, B and C, closing B whose return window is C finds C at index 1, as B's
            // tab is already gone. With no return window, or one without a tab, index 0 is taken.
            const int back = document->ReturnWindow ? FindTabOfChild(document->ReturnWindow) : -1;
            ui->pc->setCurrentIndex(back >= 0 ? back : 0);
        }
    }
    // Called by hand because the signals were blocked. It is also needed when the index keeps its
    // number although another document now stands there.
    pcChange();
}

// Returns -1 for null and for a document without a tab. Null is turned away first, or it would
// match a tab whose document is gone.
int TfmMain::FindTabOfChild(const TfmChildAbstract* document) const
{
    if (!document)
        return -1;
    const int current = ui->pc->currentIndex();
    if (current >= 0 && GetDocument(current) == document)
        return current;
    for (int i = 0; i < ui->pc->count(); ++i)
        if (GetDocument(i) == document)
            return i;
    return -1;
}

int TfmMain::GetDocumentCount() const
{
    return ui->pc->count();
}

// Returns null for an index out of range, such as the -1 of an empty tab bar, and for a tab whose
// document has been destroyed, so callers must test the result.
TfmChildAbstract* TfmMain::GetDocument(int index) const
{
    if (index < 0 || index >= ui->pc->count())
        return nullptr;
    return ui->pc->tabData(index).value<QPointer<TfmChildAbstract>>();
}

// The tab takes the new caption whether or not its document is active; the window title follows
// only the active one.
void TfmMain::UpdateTabCaption(TfmChildAbstract* document)
{
    const int tab = FindTabOfChild(document);
    if (tab >= 0)
        ui->pc->setTabText(tab, TabCaptionText(document->Caption()));
    if (document && document == ActiveChild)
        setWindowTitle(MainCaptionText(document->Caption(), true));
}

// Switches the globals, the menus and the current tab to the document, or to none when it is null;
// showing and hiding windows is left to the callers. Called again with the same document, it only
// renews the kept colours and sets the tab.
void TfmMain::SetActiveChild(TfmChildAbstract* document)
{
    // The colours must be read before ActiveChild changes, from the editor being left. A dying one
    // is not asked, as its derived part may already be destroyed and Kind is pure virtual in the
    // base.
    TLeavingColors leaving;
    if (ActiveChild && !ActiveChild->IsDying() && IsEditorKind(ActiveChild->Kind())) {
        if (TCanvasView* view = ActiveChild->CanvasView()) {
            leaving.IsEditor = true;
            leaving.A = view->ColorA();
            leaving.B = view->ColorB();
            leaving.AlphaA = view->AlphaA();
            leaving.AlphaB = view->AlphaB();
            leaving.Image32 = view->CurrentImageIs32Bit();
        }
    }
    HandOverColors(leaving, KeptColors);

    if (document != ActiveChild) {
        ActiveChild = document;
        // All are cleared first, so no pointer of the previous kind stays set beside the new one.
        // UpdateMenusForChild reads them, which is why it is called last.
        ActiveIconForm = ActiveCursorForm = ActiveAniForm = ActiveEditorForm = nullptr;
        ActiveLibForm = ActiveCursorLibForm = nullptr;
        if (document) {
            switch (document->Kind()) {
            case TDocumentKind::Icon: ActiveIconForm = document; break;
            case TDocumentKind::Cursor: ActiveCursorForm = document; break;
            case TDocumentKind::Animation: ActiveAniForm = document; break;
            case TDocumentKind::IconLibrary: ActiveLibForm = document; break;
            case TDocumentKind::CursorLibrary: ActiveCursorLibForm = document; break;
            }
            if (IsEditorKind(document->Kind()))
                ActiveEditorForm = document;
        }
        UpdateMenusForChild();
    }
    // Null has no tab, so clearing the active document leaves the tab bar alone. The signal is
    // blocked because pcChange would otherwise run again for a change already made.
    const int tab = FindTabOfChild(document);
    if (tab >= 0 && tab != ui->pc->currentIndex()) {
        const QSignalBlocker block(ui->pc);
        ui->pc->setCurrentIndex(tab);
    }
}

// Brings the shown document in line with the current tab. ShowActive leads back into
// SetActiveChild, which finds this tab already current and leaves the tab bar alone, so the round
// ends there.
void TfmMain::pcChange()
{
    TfmChildAbstract* old = ActiveChild;
    TfmChildAbstract* next = GetDocument(ui->pc->currentIndex());
    // A closed document keeps its tab until the event loop frees it; choosing that tab counts as
    // choosing none.
    if (next && next->IsDying())
        next = nullptr;
    if (next != old) {
        if (next)
            next->ShowActive();
        // When there is a next document, Activate has already hidden the old one; this matters
        // when there is none.
        if (old && old != next)
            old->hide();
    }
    RequestStatusRefresh();
}

// Shows what suits the kind of the active document and hides the rest. SetActiveChild calls it
// only when the document changes, so states that vary during work belong in the idle pass instead.
void TfmMain::UpdateMenusForChild()
{
    TfmChildAbstract* child = ActiveChild;
    setWindowTitle(MainCaptionText(child ? child->Caption() : QString(), child != nullptr));
    const bool lib = ActiveLibForm || ActiveCursorLibForm;
    const bool icon = ActiveIconForm, cur = ActiveCursorForm, ani = ActiveAniForm, ed = ActiveEditorForm;
    auto set = [](QAction* a, bool enabled, bool visible) {
        a->setEnabled(enabled);
        a->setVisible(visible);
    };
    set(ui->mnLib->menuAction(), lib, lib);
    set(ui->mnCursor->menuAction(), cur || ani, cur || ani);
    set(ui->aFileSaveIconAs, lib, lib);
    ui->mnEditInvertSelection->setVisible(lib);
    // These need an icon or a cursor, while the grid commands below need just an editor: an
    // animation keeps the grid but loses the zoom commands.
    for (QAction* a : {ui->mnApplyselection, ui->aDisplayZoomOut, ui->aDisplayZoomIn,
                       ui->aDisplayAutoZoom, ui->aDisplayGridP, ui->mnViewZoomFactor->menuAction()})
        a->setVisible(icon || cur);
    for (QAction* a : {ui->aDisplayGrid, ui->aDisplayLargeGrid, ui->mnSetCustomGridSize})
        a->setVisible(ed);
    ui->mnViewIcons->menuAction()->setVisible(lib);
    set(ui->mnTools->menuAction(), ed, ed);
    set(ui->mnEffects->menuAction(), child != nullptr, child != nullptr);

    // Borrowed from the editor. It is cleared first, so that a library or an empty window does not
    // keep the view of the editor before; CanvasView may also give null.
    ActiveBox = nullptr;
    if (child && (icon || cur || ani))
        ActiveBox = child->CanvasView();
    UpdateStatusBar();
}

// Three cases: an editor's canvas fills the size and zoom panels, an icon library empties the
// panels from 3 on and leaves 1 and 2 as they are, and otherwise all from 1 on are emptied. Panel
// 0 is left alone in all three.
void TfmMain::UpdateStatusBar()
{
    // Writes only a text that differs: this also runs in the idle pass, where needless label
    // updates would post events that wake the loop again.
    auto setText = [this](int i, const QString& text) {
        if (panels_[size_t(i)]->text() != text)
            panels_[size_t(i)]->setText(text);
    };
    if (ActiveBox) {
        setText(1, QString());
        // A ZoomFactor of 8 reads as 8:1 after the spacer.
        setText(4, StatusGlyphSpacer + QString::number(ActiveBox->ZoomFactor()) + QStringLiteral(":1"));
        setText(2, QString());
        setText(3, StatusGlyphSpacer + ActiveBox->GetSizeText());
        setText(5, QString());
    } else if (ActiveLibForm) {
        for (int i = 3; i < int(panels_.size()); ++i)
            setText(i, QString());
    } else {
        for (int i = 1; i < int(panels_.size()); ++i)
            setText(i, QString());
    }
}

// Only sets a flag that the next UpdateUIOnIdle acts on, so several requests in a row cost one
// update. Returns the window so that a call can be chained.
TfmMain* TfmMain::RequestStatusRefresh()
{
    statusRefresh_ = true;
    return this;
}

// Filled afresh at each opening, so tabs opened, closed or renamed in between need no tracking. A
// click toggles the mark of a checkable item by itself, and this run sets the marks right again.
void TfmMain::FillWindowMenu()
{
    const int count = GetDocumentCount();
    const int last = WindowMenuLastItem(count);
    for (int i = 0; i < int(windowItems_.size()); ++i) {
        QAction* item = windowItems_[size_t(i)];
        if (i <= last) {
            TfmChildAbstract* document = GetDocument(i);
            item->setText(WindowMenuCaption(i, document ? document->Caption() : QString()));
            item->setData(QVariant::fromValue(QPointer<TfmChildAbstract>(document)));
            item->setChecked(document && document == ActiveChild);
            item->setVisible(true);
        } else {
            item->setVisible(false);
            // Drops the pointer kept from an earlier opening, so a hidden item refers to no
            // document.
            item->setData(QVariant());
        }
    }
    const bool all = WindowMenuShowsAll(count);
    ui->aWindowAll->setVisible(all);
    ui->aWindowAll->setEnabled(all);
}

// The tab is moved with signals blocked and pcChange is called once afterwards. A negative result
// from CycleTab means there is no tab to go to, and nothing changes.
void TfmMain::SelectPreviousTab()
{
    const int next = CycleTab(ui->pc->currentIndex(), GetDocumentCount(), false);
    if (next < 0)
        return;
    {
        const QSignalBlocker block(ui->pc);
        ui->pc->setCurrentIndex(next);
    }
    pcChange();
}

void TfmMain::SelectNextTab()
{
    const int next = CycleTab(ui->pc->currentIndex(), GetDocumentCount(), true);
    if (next < 0)
        return;
    {
        const QSignalBlocker block(ui->pc);
        ui->pc->setCurrentIndex(next);
    }
    pcChange();
}

// Idle ----------------------------------------------------------------------------------------

void TfmMain::ConnectIdle()
{
    // Null when the thread has no event dispatcher yet; the idle pass is then not connected, and
    // nothing here tries again later.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return;
    // One pass each time the loop is about to wait, and no more until something woke it: the
    // pass itself changes only what differs, so a quiet program really sleeps.
    connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] { idleRan_ = false; });
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, Guard([this] {
                if (idleRan_)
                    return;
                // Set before the pass, so that a pass cut short by an exception is not repeated
                // either until the loop wakes again.
                idleRan_ = true;
                UpdateUIOnIdle();
            }));
}

// Brings up to date what can change at any moment without code having to announce it. The document
// goes first, through UpdateControls, and is skipped while dying, hidden or disabled; the shell's
// own commands follow.
void TfmMain::UpdateUIOnIdle()
{
    TfmChildAbstract* child = ActiveChild;
    if (child && !child->IsDying() && child->isVisible() && child->isEnabled())
        child->UpdateControls();
    const bool active = ActiveChild != nullptr;
    ui->btCloseFile->setEnabled(active);
    // Changed only when it differs, as showing or hiding the bar lays the window out again and
    // would wake the loop.
    if (ui->pc->isVisible() != active)
        ui->pc->setVisible(active);
    ui->aFileClose->setEnabled(active);
    const bool several = GetDocumentCount() > 1;
    ui->aWindowNext->setEnabled(several);
    ui->aWindowPrev->setEnabled(several);
    // A command is enabled when its maker holds a function. Testing on each pass means that a
    // maker registered after the window was built is picked up without a further call.
    ui->aFileNewIcon->setEnabled(bool(DocumentMakers.NewIcon));
    ui->aFileNewCursor->setEnabled(bool(DocumentMakers.NewCursor));
    ui->aFileNewAni->setEnabled(bool(DocumentMakers.NewAnimation));
    ui->aFileNewIL->setEnabled(bool(DocumentMakers.NewImageListWindow));
    ui->aFileNewIconLib->setEnabled(bool(DocumentMakers.ForKind(TDocumentKind::IconLibrary)));
    ui->aFileNewCursorLib->setEnabled(bool(DocumentMakers.ForKind(TDocumentKind::CursorLibrary)));
    if (statusRefresh_) {
        // Cleared before the update, so that a request made while it runs stays set for the next
        // pass.
        statusRefresh_ = false;
        UpdateStatusBar();
    }
}

} // namespace glint
