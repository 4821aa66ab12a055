/*
 * Holds the program-wide metrics and drawing resources in globals. InitGlobalState refreshes the
 * metrics each time, then builds the rest only while RecentFiles is null; that pointer doubles as
 * the ready flag. The application object must exist first, because the style is asked for a size.
 */
#include "appbase/appstate.h"

#include "widgets/reopenmenu.h"
#include "foundation/registryvalues.h"
#include "foundation/strings.h"
#include "foundation/systeminfo.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_small.h"
#include "platform/bitmap.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

namespace glint {

std::unique_ptr<TReopenFileHolder> RecentFiles;
int ShellIconWidth = 32, ShellIconHeight = 32;
int SmallIconWidth = 16, SmallIconHeight = 16;
int ScreenBitsPerPixel = 32;
std::unique_ptr<TBitmap> DotLineVertical;
std::unique_ptr<TBitmap> DotLineHorizontal;
TBrush DotPatternBrush;
std::unique_ptr<TBitmap> DotPatternBitmap;
QString CircleShapesPath;
QString StatusGlyphSpacer = QStringLiteral(" ");

int ShellIconSizeFromText(const QString& text)
{
    if (text.trimmed().isEmpty())
        return 32;
    int size;
    // "48" gives 48, "abc" gives 32.
    return ValInt(text, size) ? size : 32;
}

namespace {

void ReadShellIconMetrics()
{
    QString text;
    try {
        text = ReadRegString(HKEY_CURRENT_USER,
                             QStringLiteral("Control Panel\\Desktop\\WindowMetrics\\Shell Icon Size"));
    } catch (const Exception&) {
        text.clear(); // a value that is no string counts as missing
    }
    ShellIconWidth = ShellIconHeight = ShellIconSizeFromText(text);
    const int small = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize);
    // A style that reports zero or less falls back to 16.
    SmallIconWidth = SmallIconHeight = small > 0 ? small : 16;
    const QScreen* screen = QGuiApplication::primaryScreen();
    ScreenBitsPerPixel = screen ? screen->depth() : 32;
}

} // namespace

void InitGlobalState()
{
    // Comes before the bitmaps, whose pixel format depends on the ScreenBitsPerPixel read here.
    ReadShellIconMetrics();
    if (IsGlobalStateReady())
        return;
    RecentFiles = std::make_unique<TReopenFileHolder>();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize(1024, 768);
    // A depth of 32 or 24 is matched; any other, such as 16, takes pf4bit.
    const TPixelFormat format =
        ScreenBitsPerPixel == 32 ? pf32bit : ScreenBitsPerPixel == 24 ? pf24bit : pf4bit;
    DotLineVertical = std::make_unique<TBitmap>();
    // As high as the primary screen is now; a later change of resolution does not rebuild it.
    MakeDotPattern(*DotLineVertical, 1, std::max(1, size.height()), 0x808080, 0xC0C0C0);
    DotLineVertical->SetPixelFormat(format);
    DotLineHorizontal = std::make_unique<TBitmap>();
    MakeDotPattern(*DotLineHorizontal, std::max(1, size.width()), 1, 0x808080, 0xC0C0C0);
    DotLineHorizontal->SetPixelFormat(format);
    DotPatternBrush = NewDotPatternBrush(clHighlight, 0x00FFFF, DotPatternBitmap);
    CircleShapesPath = GetAppDir() + QStringLiteral("data/circles.shp");
}

bool IsGlobalStateReady()
{
    return RecentFiles != nullptr;
}

void ReleaseGlobalState()
{
    if (!IsGlobalStateReady())
        return;
    // From here on the state counts as not ready, so a later InitGlobalState builds everything
    // anew.
    RecentFiles.reset();
    DotLineVertical.reset();
    DotLineHorizontal.reset();
    // The brush was made together with DotPatternBitmap, so it is dropped before that bitmap.
    DotPatternBrush = TBrush();
    DotPatternBitmap.reset();
}

bool HandleUninstallSwitch(const QStringList& arguments)
{
    // Expects the list without the program's own path; with it the size would be 2 and the switch
    // would not match.
    return arguments.size() == 1 && arguments[0] == QLatin1String("-uninstall");
}

} // namespace glint
