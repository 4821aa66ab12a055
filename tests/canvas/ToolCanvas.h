#pragma once
// A canvas with its tools bound to a fixture or a generated image, recording the cells the tools
// show, for the tool tests.
#include "canvas/model/icoreplay.h"
#include "canvas/model/canvastools.h"
#include "canvas/CanvasSupport.h"
#include "iconformats/iconimage.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace glint {

struct ToolCanvas {
    TIcon icon;
    TPixelCanvas box;
    TEditHistory history{box};
    std::unique_ptr<TCanvasTools> tools;
    std::vector<TPreviewCell> shown;
    std::vector<TPoint> restored;

    explicit ToolCanvas(const char* file)
    {
        EXPECT_TRUE(icon.LoadFromFile(Fixture(file))) << file;
        Bind();
    }
    explicit ToolCanvas(const TBitmap& image)
    {
        icon.Images().AddBitmap(image, nullptr, 0);
        Bind();
    }
    void Bind()
    {
        box.SetIconImage(icon.Images().Get(0));
        tools = std::make_unique<TCanvasTools>(box);
        tools->OnShowCells = [this](const std::vector<TPreviewCell>& cells) {
            shown.insert(shown.end(), cells.begin(), cells.end());
        };
        tools->OnRestoreCells = [this](const TListPoint& cells) {
            for (int32_t i = 0; i < cells.Count(); ++i)
                restored.push_back(cells.GetItem(i));
        };
    }
    void Show(TIconImage* image) { ShowImage(box, history, image); }
    void Play(const char* script) { PlayToolScript(*tools, QString::fromLatin1(script)); }
    // The tool of the mode as one of its classes; null when it is not one.
    template <class Tool>
    const Tool* As() const
    {
        return dynamic_cast<const Tool*>(tools->Tool());
    }
    // The left button's events at an image pixel, as the canvas's mouse sends them.
    void Press(TPoint pixel) { tools->Press(mbLeft, ssLeft, Client(pixel).X, Client(pixel).Y); }
    void Move(TPoint pixel) { tools->Move(ssLeft, Client(pixel).X, Client(pixel).Y); }
    void Release(TPoint pixel) { tools->Release(mbLeft, ssLeft, Client(pixel).X, Client(pixel).Y); }
    TPoint Client(TPoint pixel) const { return box.Viewport().ImageToClient(pixel.X, pixel.Y); }
    TBitmap& Image() { return *box.CurrentImage(); }
    bool Deep() { return Image().PixelFormat() == pf32bit; }

    // Every pixel as one value: the 32-bit pixel, or the colour with the mask bit in bit 32.
    uint64_t At(int x, int y)
    {
        if (Deep())
            return GetPixel32(Image(), x, y);
        const uint64_t bit = (ReadColor(*box.Mask(), x, y) & 0xFFFFFF) != 0;
        return bit << 32 | (ReadColor(Image(), x, y) & 0xFFFFFF);
    }
    std::vector<uint64_t> Pixels()
    {
        std::vector<uint64_t> out;
        for (int y = 0; y < Image().Height(); ++y)
            for (int x = 0; x < Image().Width(); ++x)
                out.push_back(At(x, y));
        return out;
    }
    // The last value shown for each cell.
    std::map<std::pair<int, int>, uint32_t> ShownCells() const
    {
        std::map<std::pair<int, int>, uint32_t> out;
        for (const TPreviewCell& c : shown)
            out[{c.Pixel.X, c.Pixel.Y}] = c.Value;
        return out;
    }
    QString NewestStep() { return history.List().Count() ? history.List().Caption(history.List().Count() - 1) : QString(); }
};

// The pixels of rectangles, right and bottom inclusive.
inline std::set<std::pair<int, int>> Cells(const std::vector<TRect>& rects)
{
    std::set<std::pair<int, int>> out;
    for (const TRect& r : rects)
        for (int y = r.Top; y <= r.Bottom; ++y)
            for (int x = r.Left; x <= r.Right; ++x)
                out.insert({x, y});
    return out;
}

} // namespace glint
