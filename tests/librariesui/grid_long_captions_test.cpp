// Long item names in the library grid as the window shows them: a name wider than its cell wraps
// onto at most two lines (a word without spaces breaks between characters), the text that does
// not fit ends with an ellipsis, and no caption's ink leaves its own cell.
#include "libraries/librarywindow.h"

#include "iconformats/icon.h"
#include "libraries/librarygrid.h"

#include "iconformats/iconlibrary.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_open.h"
#include "appbase/model/settings.h"
#include "support/SolidIcon.h"
#include "LibraryWindowTest.h"
#include "support/ProgramSettings.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

class GridLongCaptions : public test::LibraryWindowTest {
protected:
    // The grid's pixels, items unselected.
    static QImage Shot(TLibraryGrid& grid)
    {
        for (int i = 0; i < grid.Items().Count(); ++i)
            grid.Items().GetIcon(i)->Selected = false;
        grid.InvalidateGrid();
        return grid.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Rows (relative to top) of the caption band of cell i whose pixels differ from the grid
    // colour inside the columns [left, right); the band is everything under the image box.
    static std::vector<int> InkRows(const QImage& shot, const TLibraryGrid& grid, int i, int left, int right)
    {
        const TPoint o = grid.Geometry.CellOrigin(i);
        const QPoint at = grid.FromContent(QPoint(o.X, o.Y));
        const int top = at.y() + grid.Geometry.ImageRect.Bottom + 1;
        const QRgb background = shot.pixel(at.x(), top);
        std::vector<int> rows;
        for (int y = top; y < at.y() + grid.Geometry.RowHeight && y < shot.height(); ++y)
            for (int x = at.x() + left; x < at.x() + right && x < shot.width(); ++x)
                if (x >= 0 && shot.pixel(x, y) != background) {
                    rows.push_back(y - top);
                    break;
                }
        return rows;
    }
    QTemporaryDir dir_;
};

TEST_F(GridLongCaptions, LongNamesWrapOntoTwoLinesInsideTheirCellsAndEndWithAnEllipsis)
{
    // Capital H has no ink near the baseline alone: an ellipsis at the end of the second line
    // shows as ink only in the line's lowest rows.
    const QString unbroken = QString(60, QLatin1Char('H'));
    const QString words = QStringLiteral("HHHH HHHH HHHH HHHH HHHH HHHH HHHH HHHH HHHH HHHH HHHH HHHH");
    TIconLibrary icl;
    icl.Icons.AddIcon(QStringLiteral("A"), test::SolidIcon({32}, 0xFF808080u));
    icl.Icons.AddIcon(unbroken, test::SolidIcon({32}, 0xFF808080u));
    icl.Icons.AddIcon(words, test::SolidIcon({32}, 0xFF808080u));
    icl.Icons.AddIcon(unbroken + QStringLiteral("2"), test::SolidIcon({32}, 0xFF808080u));
    icl.Write32BitFile(dir_.filePath(QStringLiteral("long.icl")));
    test::AppSettings().IconGrid.grCaption = true;
    test::AppSettings().IconGrid.grFormats = false;
    auto* lib = dynamic_cast<TLibraryWindow*>(main->Opening().OpenDocument(dir_.filePath(QStringLiteral("long.icl"))));
    ASSERT_TRUE(lib);
    QCoreApplication::processEvents();
    TLibraryGrid& grid = lib->Grid();
    grid.SetViewSize(32);
    QCoreApplication::processEvents();
    ASSERT_GE(grid.Geometry.ColCount, 4);
    const int lineHeight = QFontMetrics(grid.font()).height();
    const int col = grid.Geometry.ColWidth;
    const QImage shot = Shot(grid);

    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(lib->Items().Name(i).toStdString());
        // The laid-out caption stays inside its cell.
        const TRect box = grid.GridItems().ItemCaptionRect(i);
        EXPECT_GE(box.Left, 0);
        EXPECT_LE(box.Right, col);
        // No ink in the cell's outer columns: a neighbour's text never reaches over.
        EXPECT_TRUE(InkRows(shot, grid, i, 0, 1).empty());
        EXPECT_TRUE(InkRows(shot, grid, i, col - 1, col).empty());
        // Ink on two lines, not on a third.
        const std::vector<int> rows = InkRows(shot, grid, i, 1, col - 1);
        ASSERT_FALSE(rows.empty());
        const int first = rows.front();
        EXPECT_GT(rows.back() - first, lineHeight) << "one line only";
        EXPECT_LT(rows.back() - first, 2 * lineHeight) << "more than two lines";
        // The second line's last few columns of ink hold only low dots.
        const TPoint o = grid.Geometry.CellOrigin(i);
        const QPoint at = grid.FromContent(QPoint(o.X, o.Y));
        const int bandTop = at.y() + grid.Geometry.ImageRect.Bottom + 1;
        const QRgb background = shot.pixel(at.x(), bandTop);
        const int lineTwo = bandTop + first + lineHeight - 2, lineEnd = std::min(shot.height(), lineTwo + lineHeight);
        auto inkAt = [&](int x, int y) { return shot.pixel(at.x() + x, y) != background; };
        int right = -1;
        for (int x = 1; x < col - 1; ++x)
            for (int y = lineTwo; y < lineEnd; ++y)
                if (inkAt(x, y))
                    right = x;
        ASSERT_GT(right, 0) << "nothing on the second line";
        const int dot = std::max(1, QFontMetrics(grid.font()).horizontalAdvance(QChar(0x2026)) / 4);
        int low = lineEnd, high = -1;
        for (int x = right - dot; x <= right; ++x)
            for (int y = lineTwo; y < lineEnd; ++y)
                if (inkAt(x, y)) {
                    low = std::min(low, y);
                    high = std::max(high, y);
                }
        EXPECT_LE(high - low, std::max(2, lineHeight / 5))
            << "the second line ends in a letter, not an ellipsis";
    }
}

} // namespace
} // namespace glint
