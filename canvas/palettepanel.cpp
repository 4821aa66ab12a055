/*
 * Keeps the colours of the palette panel, its selected cell and the current colour, and turns
 * mouse input into signals. SetImage fills Colors from the bitmap, a given list or the stored
 * custom colours; loaders and standard palettes replace Colors and then call Changed, which fits
 * the list to the bitmap and tells listeners. The mouse handlers pick no colour themselves: they
 * report positions, which HitTest can turn into a cell index for SetSelectedIndex. Indexes from 0
 * are cells, -1 is no cell, -2 the transparent and -3 the inverted colour, and the methods here
 * share these numbers.
 */
#include "canvas/palettepanel.h"

#include "canvas/framecontrol.h"

#include "foundation/filesystem.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_palette.h"
#include "graphics/palettenames.h"
#include "graphics/palettefiles.h"
#include "iconformats/palettesources.h"
#include "platform/exception.h"
#include "appbase/appexception.h"
#include "appbase/model/settings.h"
#include "appbase/model/glyphlist.h"

#include <QFileInfo>
#include <QMouseEvent>

namespace glint {

// The settings are kept by reference and written to by Changed, so they must outlive the panel.
// Mouse tracking makes moves arrive without a pressed button too.
TPalPanel::TPalPanel(TImageSettings& settings, QWidget* parent) : QWidget(parent), settings_(settings)
{
    resize(81, DefaultHeight);
    setMouseTracking(true);
}

TPalPanel::~TPalPanel() = default;

bool TPalPanel::Is32() const
{
    return Bitmap && Bitmap->PixelFormat() == pf32bit;
}

// The flag alone is not enough: with a paletted bitmap, or none, the panel still shows cells.
bool TPalPanel::IsTrueColorView() const
{
    return TrueColorView && Bitmap && (Bitmap->PixelFormat() == pf24bit || Bitmap->PixelFormat() == pf32bit);
}

TPalView TPalPanel::View() const
{
    if (!IsTrueColorView())
        return TPalView::Cells;
    return Is32() ? TPalView::TrueColor32 : TPalView::TrueColor24;
}

bool TPalPanel::SpecialCellsEnabled() const
{
    return Images && ShowSpecialCells && TransparentImageIndex >= 0 && InvertedImageIndex >= 0;
}

// Narrower than SpecialCellsEnabled: in the 32-bit true colour view the cells are enabled but not
// drawn. The layout receives both answers.
bool TPalPanel::SpecialCellsDrawn() const
{
    return SpecialCellsEnabled() && Bitmap && View() != TPalView::TrueColor32;
}

// Collects the panel's state for LayoutPalPanel. The height comes from the caller, so a layout can
// be worked out for a height the panel does not have yet.
TPalLayout TPalPanel::Layout(int panelHeight) const
{
    TPalLayoutInput in;
    in.Width = width();
    in.Height = panelHeight;
    in.Count = Colors.Count();
    in.FixedCount = FixedCount;
    in.View = View();
    in.CellSize = CellSize;
    in.LargeCells = LargeCells;
    in.SpecialCellsEnabled = SpecialCellsEnabled();
    in.SpecialCellsDrawn = SpecialCellsDrawn();
    if (Images) {
        in.GlyphWidth = Images->Width;
        in.GlyphHeight = Images->Height;
    }
    in.ShowRGBBars = ShowRGBBars;
    return LayoutPalPanel(in);
}

void TPalPanel::SetHint(const QString& hint)
{
    Hint = hint;
    setToolTip(hint);
}

// Chooses the colours in this order: the true colour set, the caller's list, the bitmap's own
// table, and last the colours found in its pixels. Only the pointer to the bitmap is stored and it
// is read later by many methods, so call this again before the bitmap goes away.
void TPalPanel::SetImage(TBitmap* bitmap, const TListLongint* colors)
{
    Bitmap = bitmap;
    if (IsTrueColorView()) {
        // A list of 36 is taken as the true colour set already in place, so the user's custom
        // colours survive a change of image. The set is 16 fixed colours followed by 20 custom
        // ones.
        if (Colors.Count() != 36) {
            LoadPaletteTable(PalRGB_DEFAULT16, Colors);
            const auto& custom = settings_.PalAdd;
            // Sixty zero bytes mean that no custom colours were stored. Otherwise each three bytes
            // make one entry with red lowest: 255, 128, 0 gives 0x0080FF.
            if (std::any_of(custom.begin(), custom.end(), [](uint8_t b) { return b != 0; }))
                for (int i = 0; i < 20; ++i)
                    Colors.Add(int32_t(custom[size_t(3 * i)] | custom[size_t(3 * i + 1)] << 8 |
                                       custom[size_t(3 * i + 2)] << 16));
            // Reached with fewer than 36 entries when nothing was stored; the default swatches
            // then fill the custom places.
            if (Colors.Count() < 36)
                AppendPaletteTable(PalRGB_SWATCH20.data(), int(PalRGB_SWATCH20.size()) - 1, Colors, false);
            // The count must be exactly 36, because Changed stores the custom colours only then.
            Colors.SetCount(36);
        }
        ImageColorCount = 0;
        FixedCount = 16;
    } else if (colors && colors->Count() > 0) {
        // Colours given by the caller win over the bitmap's table, and none of them is fixed.
        FixedCount = 0;
        Colors = *colors;
        ImageColorCount = Colors.Count();
    } else {
        Colors.Clear();
        int n = 0;
        if (bitmap && bitmap->PixelFormat() == pf1bit) {
            // A 1-bit bitmap gets the standard pair; its own table is not read.
            LoadPaletteTable(PalRGB_MONO, Colors);
            n = 2;
        } else if (bitmap && IsPaletteFormat(bitmap->PixelFormat())) {
            const std::vector<TColor> entries = bitmap->PaletteColors();
            n = int(std::min<size_t>(entries.size(), 256));
            // Masks off the top byte, as SelectColor does with the colour it looks up, so the two
            // can match.
            for (int i = 0; i < n; ++i)
                Colors.Add(int32_t(entries[size_t(i)] & 0xFFFFFF));
        }
        FixedCount = 0;
        if (n == 2) {
            // Any table of two entries counts as fixed, also that of a bitmap with more bits per
            // pixel.
            FixedCount = 2;
            resize(width(), DefaultHeight);
        } else if (n == 16) {
            resize(width(), DefaultHeight);
        } else if (n == 0 && bitmap) {
            // No table at all, for example a 24-bit bitmap shown as cells: the list is built from
            // the image.
            BuildImagePalette(*bitmap, false, true, 256, Colors);
        }
        ImageColorCount = Colors.Count();
    }
    PrepareWheel();
    update();
}

// To be called after each edit of Colors. It may change the list itself, so callers must not rely
// on the count they put in.
void TPalPanel::Changed()
{
    if (Colors.Count() > 0 && !TrueColorView) {
        bool modified = false;
        if (FitToFormat && Bitmap) {
            const TPixelFormat f = Bitmap->PixelFormat();
            // Formats other than 1 and 4 bits want 256 entries: a list of 200 for an 8-bit bitmap
            // grows to 256, one of 20 for a 4-bit bitmap is cut to 16.
            const int want = f == pf1bit ? 2 : f == pf4bit ? 16 : 256;
            if (Colors.Count() != want) {
                Colors.SetCount(want);
                modified = true;
            }
        }
        if (ForceBlackWhite && ForceBlackWhiteInList(Colors))
            modified = true;
        if (modified)
            ShowMessage(QStringLiteral("Palette was modified according to picture format"));
    }
    // Sent after the fitting, so listeners read the final list.
    Q_EMIT PaletteChanged();
    if (TrueColorView && Colors.Count() == 36) {
        auto& custom = settings_.PalAdd;
        // The reverse of the reading in SetImage: entry 17 goes into bytes 3 to 5 as red, green,
        // blue. The order must stay the same in both.
        for (int i = 0; i < 20; ++i) {
            const uint32_t c = uint32_t(Colors.GetItem(16 + i));
            custom[size_t(3 * i)] = uint8_t(c);
            custom[size_t(3 * i + 1)] = uint8_t(c >> 8);
            custom[size_t(3 * i + 2)] = uint8_t(c >> 16);
        }
    }
    update();
}

void TPalPanel::SelectColor(TColor color)
{
    int index;
    // The two special colours are tested before the masking, which would strip what sets them
    // apart from plain colours.
    if (color == ColorTransparent)
        index = -2;
    else if (color == ColorInverted)
        index = -3;
    else
        index = Colors.IndexOf(int32_t(ColorToRGB(color) & 0xFFFFFF));
    SetSelectedIndex(index);
}

TColor TPalPanel::GetSelectedColor() const
{
    return GetCellColor(SelectedIndex);
}

// An index past the end, such as one left from a longer palette, gives ColorNone like -1 does.
TColor TPalPanel::GetCellColor(int index) const
{
    if (index >= 0 && index < Colors.Count())
        return TColor(Colors.GetItem(index));
    if (index == -2)
        return ColorTransparent;
    if (index == -3)
        return ColorInverted;
    return ColorNone;
}

// In a 32-bit image the choice also sets CurrentColor, and the inverted colour cannot be selected:
// it only raises InvertedPicked and leaves the selection alone.
void TPalPanel::SetSelectedIndex(int index)
{
    // Cleared before the early return, so choosing the selected cell again also ends an earlier
    // inverted pick.
    InvertedPicked = false;
    if (index == SelectedIndex)
        return;
    if (Is32()) {
        const TColor c = GetCellColor(index);
        if (c == ColorInverted) {
            InvertedPicked = true;
            return;
        }
        // Transparent becomes 0, that is alpha 0. Another colour keeps the present alpha: with
        // alpha 128, picking red gives red at 128.
        if (c == ColorTransparent)
            CurrentColor = 0;
        else if (c != ColorNone)
            CurrentColor = WithAlpha(c, AlphaOf(CurrentColor));
    }
    SelectedIndex = index;
    update();
}

// Besides finding the index it sets the tooltip, so a call for a mere query changes the hint as
// well.
int TPalPanel::HitTest(int x, int y)
{
    SetHint(QString());
    int result = -1;
    for (int i = 0; i < CellRects.Count(); ++i) {
        const int32_t v = CellRects.GetItem(i);
        // Each entry packs a corner, top in the high and left in the low 16 bits: 1310730 is top
        // 20, left 10. Right and bottom edges are excluded, so adjoining cells do not both match.
        const int left = v & 0xFFFF, top = v >> 16;
        if (x >= left && x < left + CellWidth && y >= top && y < top + CellHeight) {
            result = i;
            SetHint(i < FixedCount ? QStringLiteral("Fixed colors")
                                   : QStringLiteral("Double click to modify color entries"));
            break;
        }
    }
    auto in = [x, y](const TRect& r) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; };
    // Tested after the cells and returned at once, so a special cell wins over a colour cell at
    // the same point.
    if (ShowSpecialCells) {
        if (in(TransparentRect)) {
            SetHint(QStringLiteral("Transparent color"));
            return -2;
        }
        if (in(InvertedRect) && Bitmap && !Is32()) {
            SetHint(QStringLiteral("Inverted color"));
            return -3;
        }
    }
    return result;
}

void TPalPanel::LoadPaletteFile(const QString& fileName)
{
    const QFileInfo info(fileName);
    // Missing files and files under 16 bytes raise here, before the present palette is touched.
    if (!info.isFile() || info.size() < 16)
        throw Exception(QStringLiteral("Invalid file format"));
    TListLongint list;
    // The qualifier is needed because the method hides the namespace function of the same name.
    // When that one returns false, LoadPalette gets its turn. The local list keeps Colors whole if
    // a reader raises.
    if (!glint::LoadPaletteFile(fileName, list))
        LoadPalette(info.absoluteFilePath(), list);
    if (list.Count() > 256) {
        list.SetCount(256);
        ShowMessage(QStringLiteral("Too many colors"));
    }
    Colors = list;
    Changed();
}

// A given format wins over the file's suffix. Only the suffix is put into capitals, so a format
// must be passed as "ACT" or ".ACT"; an unknown one is written as a RIFF palette.
void TPalPanel::SavePaletteFile(const QString& fileName, const QString& format)
{
    QString f = format;
    if (f.isEmpty()) {
        const QString suffix = QFileInfo(fileName).suffix();
        f = suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix.toUpper();
    }
    if (f.isEmpty())
        f = QStringLiteral("PAL");
    if (f.startsWith(u'.'))
        f.remove(0, 1);
    if (f == QLatin1String("ACT"))
        SaveActPalette(fileName, Colors);
    else if (f == QLatin1String("RC"))
        SaveRcPalette(fileName, Colors);
    else if (f == QLatin1String("PAS"))
        SaveSourceArrayPalette(fileName, Colors);
    else if (f == QLatin1String("PNG"))
        SavePaletteAsPng(fileName, Colors);
    else if (f == QLatin1String("GIF"))
        SavePaletteAsGif(fileName, Colors);
    else if (f == QLatin1String("BMP"))
        SavePaletteAsBmp(fileName, Colors);
    else
        SaveRiffPalette(fileName, Colors);
}

// last is the index of the last entry, not the count: 15 for a table of 16.
void TPalPanel::SetPaletteFromTable(const TRGB* table, int last)
{
    LoadPaletteTable(table, last, Colors);
    Changed();
}

void TPalPanel::SetGrayscalePalette()
{
    MakeGrayPaletteList(Colors);
    Changed();
}

// Follows the bitmap's depth: two colours, sixteen, or 256 for other formats and when there is no
// bitmap.
void TPalPanel::SetDefaultPalette()
{
    const TPixelFormat f = Bitmap ? Bitmap->PixelFormat() : pf8bit;
    if (Bitmap && f == pf1bit)
        SetPaletteFromTable(PalRGB_MONO.data(), int(PalRGB_MONO.size()) - 1);
    else if (Bitmap && f == pf4bit)
        SetPaletteFromTable(PalRGB_DEFAULT16.data(), int(PalRGB_DEFAULT16.size()) - 1);
    else
        SetPaletteFromTable(PalRGB_DEFAULT256.data(), int(PalRGB_DEFAULT256.size()) - 1);
}

int TPalPanel::LoadSystemPalette()
{
    TListLongint list;
    const int n = GetSystemPaletteList(list);
    // Without system colours the default palette is set and 0 returned, so the result tells which
    // of the two was used.
    if (n <= 0) {
        SetDefaultPalette();
        return 0;
    }
    if (list.Count() > 256)
        list.SetCount(256);
    Colors = list;
    Changed();
    // The number read, at most 256; Changed may meanwhile have fitted Colors to a different count.
    return list.Count();
}

// Names must match exactly, capitals included; an unknown one returns false and leaves the palette
// as it is. "Default" follows the bitmap's depth, while "Default (16 colors)" does not, and
// "System" returns true even when the defaults stood in.
bool TPalPanel::SetStandardPalette(const QString& name)
{
    struct TTable {
        const char* Name;
        const TRGB* Table;
        int Count;
    };
    static const TTable tables[] = {
        {"Spectrum", PalRGB_SPECTRUM.data(), int(PalRGB_SPECTRUM.size())},
        {"Black Body", PalRGB_BLACKBODY.data(), int(PalRGB_BLACKBODY.size())},
        {"Web", PalRGB_WEB.data(), int(PalRGB_WEB.size())},
        {"Mac OS", PalRGB_MACOS256.data(), int(PalRGB_MACOS256.size())},
        {"Mac OS (16 colors)", PalRGB_MACOS16.data(), int(PalRGB_MACOS16.size())},
        {"Windows XP", PalRGB_WINXP.data(), int(PalRGB_WINXP.size())},
        {"Windows", PalRGB_WINDOWS.data(), int(PalRGB_WINDOWS.size())},
        {"Default (16 colors)", PalRGB_DEFAULT16.data(), int(PalRGB_DEFAULT16.size())},
    };
    if (name == QLatin1String("Grayscale")) {
        SetGrayscalePalette();
        return true;
    }
    if (name == QLatin1String("Default")) {
        SetDefaultPalette();
        return true;
    }
    if (name == QLatin1String("System")) {
        LoadSystemPalette();
        return true;
    }
    for (const TTable& t : tables)
        if (name == QLatin1String(t.Name)) {
            // The table holds counts, the callee wants the last index.
            SetPaletteFromTable(t.Table, t.Count - 1);
            return true;
        }
    return false;
}

// Takes the parent's height, or its own without a parent. The true colour views get extra room: a
// fitted height of 300 becomes 326 for a 32-bit image and 316 for a 24-bit one with the full set
// of 36.
void TPalPanel::FitHeight(int top)
{
    const int parentHeight = parentWidget() ? parentWidget()->height() : height();
    int h = PalFitHeight(parentHeight, top);
    if (IsTrueColorView())
        h += Is32() ? 26 : Colors.Count() == 36 ? 16 : 24;
    if (h != height())
        resize(width(), h);
}

void TPalPanel::SetCurrentColor(uint32_t color)
{
    if (color == CurrentColor)
        return;
    CurrentColor = color;
    // During a lightness or alpha drag the reference stays at the colour the drag began with;
    // releasing the button in a true colour view brings it up to date.
    if (!DragLightness && !DragAlpha)
        ReferenceColor = color;
    update();
}

// ---- mouse ----

void TPalPanel::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    Q_EMIT MouseDown(event->button(), ShiftStateOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

void TPalPanel::mouseMoveEvent(QMouseEvent* event)
{
    // Any move ends the wait for a double click, so hosts do not skip a later press.
    DoubleClickPending = false;
    const QPoint p = event->position().toPoint();
    Q_EMIT MouseMoved(ShiftStateOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

void TPalPanel::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const int x = p.x(), y = p.y();
    if (event->button() == Qt::RightButton && QWidget::mouseGrabber() == this)
        releaseMouse();
    // Sent while the drag flags still stand, so handlers can tell which drag has ended. The UpIn
    // flags and LastUp position then still describe the previous release.
    Q_EMIT MouseUp(event->button(), ShiftStateOf(event->modifiers(), event->buttons()), x, y);
    DragWheel = DragLightness = DragAlpha = DragRed = DragGreen = DragBlue = false;
    UpInWheel = UpInLightness = UpInAlphaArea = UpInRed = UpInGreen = UpInBlue = false;
    if (IsTrueColorView()) {
        auto in = [x, y](const TRect& r) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; };
        UpInWheel = in(WheelRect);
        UpInLightness = in(LightnessRect);
        UpInAlphaArea = in(AlphaAreaRect);
        UpInRed = in(RedBarRect);
        UpInGreen = in(GreenBarRect);
        UpInBlue = in(BlueBarRect);
        // The finished colour becomes the starting point of the next drag.
        ReferenceColor = CurrentColor;
    }
    // The alpha area is left out: a release there sets only its own flag.
    UpInPicker = UpInWheel || UpInLightness || UpInRed || UpInGreen || UpInBlue;
    LastUpX = x;
    LastUpY = y;
}

// As on the platform the panel copies: the double-click event, then a mouse-down of its own
// (hosts skip it while DoubleClickPending is set).
void TPalPanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    Q_EMIT DoubleClicked();
    const QPoint p = event->position().toPoint();
    Q_EMIT MouseDown(event->button(), ShiftStateOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

void TPalPanel::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    Q_EMIT MouseEntered();
}

void TPalPanel::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    Q_EMIT MouseLeft();
}

} // namespace glint
