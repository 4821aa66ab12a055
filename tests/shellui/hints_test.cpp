// The hints of the main window's commands: the short part is the tool tip (the long part when
// there is no short one), the long part the status text.
#include "MainWindowTest.h"

#include <QAction>

namespace glint::test {

namespace {

// Adds nothing to the common fixture; it only gives these tests a suite name of their own. The
// main window they look at comes from the base class.
class CommandHints : public MainWindowTest {};

// Every command whose hint the program's documentation gives, as it stands with no document open.
const std::pair<const char*, const char*> kHints[] = {
    {"aFileSave", "Save|Saves/Updates the current file"},
    {"aFileClose", "Close|Closes the current file"},
    {"aFileNewIL", "New image list|Creates a new image list"},
    {"mnFileOpenIL", "Import items from image list|Creates a new icon library from image list"},
    {"aFileImportFiles", "Add file(s)|Adds image(s) from the file(s)"},
    {"mnExport16bitdll", "Save as 16-bit DLL|Saves all icons into 16-bit DLL"},
    {"mnExportSingleImage", "Export into single image|Saves selected items into single image"},
    {"mnCustomizeWin", "Changes and exports standard Windows icons"},
    {"aEditErase", "Erase|Erases the selection"},
    {"aEditCrop", "Crop|Crops the selection"},
    {"aToolSelector", "Selection|Selects a rectangular area for editing"},
    {"aToolColorPick", "Color picker|Selects color F or B from editing area"},
    {"aToolColorReplace", "Color replacer/Eraser|Replaces color F with color B / Erases any color"},
    {"aToolSpray", "Airbrush|Paints with airbrush"},
    {"aToolPencil", "Pencil|Draws a free-form line, one pixel width"},
    {"aToolBrush", "Paint brush|Draws using the selected brush shape"},
    {"aToolFlood", "Flood fill|Fills an area of one color"},
    {"aToolText", "Text|Adds text to the image"},
    {"aToolLine", "Line|Draws a straight line"},
    {"aToolCurve", "Curved line|Draws a curved line"},
    {"aToolRect", "Rectangle|Draws a rectangle"},
    {"aToolRectF", "Filled rectangle|Draws a filled rectangle"},
    {"aToolEllipse", "Ellipse|Draws an ellipse. Press Shift to get circle."},
    {"aToolEllipseF", "Filled ellipse|Draws a filled ellipse. Press Shift to get circle."},
    {"aToolRoundRect", "Rounded rectangle|Draws a rounded rectangle"},
    {"aToolRoundRectF", "Filled rounded rectangle|Draws a filled rounded rectangle"},
    {"aToolHotSpot", "Hot spot|Sets the cursor hot spot"},
    {"aToolErase", "Eraser|Erases any color with background"},
    {"aToolArc", "Arc|Draws an arc"},
    {"aDrawNew", "New image format|Creates a new image format in the icon"},
    {"aDrawDelete", "Delete image format|Deletes the selected image format from the icon"},
    {"aDrawConvert", "Convert image format|Converts the selected image format"},
    {"aDrawNext", "Next image format|Selects the next image format"},
    {"aDrawDuplicate", "Duplicate image format|Duplicates the selected image format"},
    {"mnToolsCaptureImage", "Captures a screen area into the current image"},
    {"aRotate90", "Rotate right|Allows 90 degree rotation clockwise"},
    {"aRotate270", "Rotate left|Allows 270 degree rotation clockwise"},
    {"mnRotateExt", "Allows custom canvas rotation"},
    {"aAniTime", "Frame time|Changes the display time of the selected frame"},
    {"aAniTimeInc", "Increase time|Increases the display time of the selected frame"},
    {"aAniTimeDec", "Reduce time|Reduces the display time of the selected frame"},
    {"mnCursorTest", "|Tests the cursor"},
    {"aLibScanFolder", "Find in folder|Finds icons in a folder including subfolders"},
    {"aLibScanComputer", "Find on all hard disks|Finds icons on all hard disks"},
    {"mnLibAddAssotiated", "Finds associated icons"},
    {"aLibFindInet", "Find on the Internet|Finds icons on the Internet"},
    {"alibDownload", "Scan an Internet link|Scans an Internet link for icons"},
};

} // namespace

// Compares each row of the table with the live action of the same name. A row's text is
// "short|long", and either the short part or the whole bar may be absent. The test only reads from
// the window and opens no document, so it sees the hints as they are right after the fixture's
// set-up.
TEST_F(CommandHints, EachCommandShowsItsDocumentedHint)
{
    for (const auto& [name, hint] : kHints) {
        // The same few checks run for every row, so a failure message needs the command's name to
        // tell which row it belongs to.
        SCOPED_TRACE(name);
        const QAction* action = main->Action(QLatin1String(name));
        // Ends the whole test, since the action is dereferenced below. Rows after an unknown name
        // are then not checked at all.
        ASSERT_NE(action, nullptr);
        const QString text = QString::fromUtf8(hint);
        // Only the first bar separates the parts; a later one would stay in the long part.
        const qsizetype bar = text.indexOf(QLatin1Char('|'));
        // Three forms occur. "Close|Closes the current file" has its bar at 5 and splits into both
        // parts. "|Tests the cursor" has it at 0, which leaves an empty short part. "Finds
        // associated icons" has none, so the index is -1 and the whole text is the long part.
        const QString shortHint = bar < 0 ? QString() : text.left(bar);
        const QString longHint = bar < 0 ? text : text.mid(bar + 1);
        // isEmpty holds for a null string as well as an empty one, so a missing bar and a leading
        // bar both fall back to the long part.
        EXPECT_EQ(action->toolTip(), shortHint.isEmpty() ? longHint : shortHint);
        // The status text has no such fallback: it is the long part in all three forms.
        EXPECT_EQ(action->statusTip(), longHint);
    }
}

} // namespace glint::test
