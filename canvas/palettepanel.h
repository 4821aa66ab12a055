#pragma once
// The palette panel beside every editor's canvas: the image's colours as cells with the
// transparent and inverted cells, or, for 24- and 32-bit images, a colour picker (wheel,
// lightness, transparency and channel bars). Hosts read and write its public fields directly and
// call PickColorAt from their mouse handlers; it also loads, saves and replaces palettes.
#include "canvas/framecontrol.h"
#include "canvas/model/pixelcanvas.h"
#include "canvas/model/palettepanel_layout.h"
#include "foundation/valuelists.h"
#include "platform/defaultpalettes.h"
#include "platform/bitmap.h"

#include <QString>
#include <QWidget>

#include <array>

namespace glint {

struct TCanvasParts;
struct TImageSettings;
class TGlyphList;


class TPalPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int DefaultHeight = PalDefaultHeight;

    // settings: where the user's 20 custom colours of the picker live (PalAdd: red, green, blue
    // each), shared by every panel.
    explicit TPalPanel(TImageSettings& settings, QWidget* parent = nullptr);
    ~TPalPanel() override;

    // 0..count-1 a colour cell (the four alpha cells follow in the 32-bit picker), -2 the
    // transparent cell, -3 the inverted cell, -1 none.
    int SelectedIndex = 0;
    TRect InvertedRect{}, TransparentRect{};
    TRect WheelRect{}, LightnessRect{}, AlphaBarRect{}, AlphaAreaRect{}, RedBarRect{}, GreenBarRect{},
        BlueBarRect{};
    int CellWidth = 0, CellHeight = 0;
    // Drawn top shl 16 + drawn left of every cell of the last paint.
    TListLongint CellRects;
    TListLongint Colors;
    TBitmap* Bitmap = nullptr;
    int FixedCount = 0;
    int ImageColorCount = 0;
    bool ForceBlackWhite = false;
    bool FitToFormat = false;
    const TGlyphList* Images = nullptr;
    int TransparentImageIndex = -1;
    int InvertedImageIndex = -1;
    bool ShowSpecialCells = false;
    bool InvertedPicked = false;
    int CellSize = 10;
    bool TrueColorView = false;
    // Red in byte 0 ... alpha in byte 3.
    uint32_t CurrentColor = 0;
    uint32_t ReferenceColor = 0;
    bool DragWheel = false, DragLightness = false, DragAlpha = false, DragRed = false, DragGreen = false,
         DragBlue = false;
    bool UpInPicker = false, UpInWheel = false, UpInLightness = false, UpInAlphaArea = false, UpInRed = false,
         UpInBlue = false, UpInGreen = false;
    bool DoubleClickPending = false;
    int LastUpX = 0, LastUpY = 0;
    bool ShowRGBBars = true;
    bool LargeCells = false;
    bool WhiteMarkers = false;
    // The hint of the last hit test or pick (also the tool tip).
    QString Hint;

    void SetImage(TBitmap* bitmap, const TListLongint* colors);
    void Changed();
    void SelectColor(TColor color);
    TColor GetSelectedColor() const;
    TColor GetCellColor(int index) const;
    void SetSelectedIndex(int index);
    int HitTest(int x, int y);
    // Raises "Invalid file format" for a missing file or one under 16 bytes, leaving Colors.
    void LoadPaletteFile(const QString& fileName);
    void SavePaletteFile(const QString& fileName, const QString& format);
    void SetPaletteFromTable(const TRGB* table, int last);
    void SetGrayscalePalette();
    void SetDefaultPalette();
    int LoadSystemPalette();
    // The standard palettes by the names the palette menu shows; false for an unknown name.
    bool SetStandardPalette(const QString& name);
    void FitHeight(int top);

    bool IsTrueColorView() const;
    void SetCurrentColor(uint32_t color);
    bool PickColorAt(int x, int y, uint32_t& color, bool start, TShiftState shift);

    // The layout of the panel's current state and size; at another height.
    TPalLayout Layout() const { return Layout(height()); }
    TPalLayout Layout(int panelHeight) const;
    // Paints the panel at its size into a 24-bit bitmap over the background colour, filling
    // CellRects and the area rectangles as every paint does.
    void PaintTo(TBitmap& target, TColor background);

Q_SIGNALS:
    void PaletteChanged();
    void MouseEntered();
    void MouseLeft();
    void MouseDown(Qt::MouseButton button, unsigned shift, int x, int y);
    void MouseMoved(unsigned shift, int x, int y);
    void MouseUp(Qt::MouseButton button, unsigned shift, int x, int y);
    void DoubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TImageSettings& settings_;
    TPalView View() const;
    bool SpecialCellsEnabled() const;
    bool SpecialCellsDrawn() const;
    bool Is32() const;
    void SetHint(const QString& hint);
    // The picker's areas; each answers inside its rectangle or while its drag runs.
    bool PickArea(const TRect& rect, bool& drag, int x, int y, bool start, TShiftState shift);
    void PaintCells(TBitmap& target, const TPalLayout& layout);
    void PaintPicker(TBitmap& target, const TPalLayout& layout);
    // Has the wheel of the picker the panel now shows worked out on another core before it is
    // first painted (nothing in the cells view).
    void PrepareWheel() const;
    void PaintSpecialCells(TBitmap& target, const TPalLayout& layout);
    void PaintSelection(TBitmap& target, const TPalLayout& layout);
    void PaintChannelBars(TBitmap& target, const TPalLayout& layout);
};

// Puts the panel into the canvas's parts for the palette window and the test window.
void RegisterPalettePanel(TCanvasParts& canvas, TImageSettings& settings);

} // namespace glint
