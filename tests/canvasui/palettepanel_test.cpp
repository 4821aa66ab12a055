/*
 * Checks the palette panel: the colour list it builds for an image, selection, hit testing,
 * palette files, and the picker with its wheel, lightness, alpha and channel bars. SetImage fills
 * the list, painting lays out the cells and bars, and after that HitTest and PickColorAt turn a
 * point into an index or a colour. The special cells have the indexes -2 (transparent) and -3
 * (inverted), and -1 means no cell. Custom picker colours live in PalAdd, a settings field shared
 * by the process, so the fixture zeroes it before and after each test.
 */
#include "canvas/palettepanel.h"
#include "support/ProgramSettings.h"
#include "appbase/model/settings.h"
#include "graphics/palettenames.h"
#include "graphics/bitmapops.h"
#include "platform/exception.h"
#include "platform/bitmap_qt.h"
#include "platform/paintcanvas.h"
#include "appbase/appexception.h"
#include "appbase/model/glyphlist.h"
#include "support/Golden.h"
#include "canvasui/scratchfiles.h"
#include "support/GuiApp.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

std::vector<int32_t> Items(const TListLongint& list)
{
    return std::vector<int32_t>(list.Data(), list.Data() + list.Count());
}

class PalPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::EnsureGuiApp();
        test::AppSettings().Images.PalAdd.fill(0);
        // Messages are collected instead of shown, so a test can compare the whole list and notice
        // one too many.
        SetMessageHandler([this](const QString& text) { messages << text; });
    }
    void TearDown() override
    {
        // The handler captured this fixture, so it has to go before the fixture is destroyed; a
        // later message would otherwise reach a dead object.
        SetMessageHandler({});
        test::AppSettings().Images.PalAdd.fill(0);
    }
    // Paints once, as a host's panel is painted before it is hit-tested.
    static void Paint(TPalPanel& panel)
    {
        TBitmap target;
        panel.PaintTo(target, 0xF0F0F0);
    }
    QStringList messages;
};

// Builds two 16x16 glyphs with a clear border of 3 pixels and diagonal stripes inside, light grey
// in the first and dark grey in the second. Stripes are two pixels wide: at y = 3, x = 3 and 4
// give the sums 6 and 7, remainders 2 and 3, so white; x = 5 gives 8, remainder 0, so the glyph's
// colour.
TGlyphList TwoGlyphs()
{
    TGlyphList list;
    list.Width = list.Height = 16;
    for (QRgb c : {qRgb(200, 200, 200), qRgb(30, 30, 30)}) {
        QImage cell(16, 16, QImage::Format_ARGB32);
        cell.fill(0);
        for (int y = 3; y < 13; ++y)
            for (int x = 3; x < 13; ++x)
                cell.setPixel(x, y, (x + y) % 4 < 2 ? c : qRgb(255, 255, 255));
        list.Cells << cell;
    }
    return list;
}

TEST_F(PalPanel, SetImageByDepth)
{
    TBitmap mono(8, 8, pf1bit), four(8, 8, pf4bit), eight(8, 8, pf8bit), rgb(4, 1, pf24bit);
    four.SetPaletteColor(3, 0x123456);
    FillBitmap(rgb, 0x0000FF);
    rgb.Canvas().SetPixel(1, 0, 0x00FF00);

    TPalPanel panel(test::AppSettings().Images);
    panel.resize(81, 400);
    panel.SetImage(&mono, nullptr);
    EXPECT_EQ(Items(panel.Colors), (std::vector<int32_t>{0, 0xFFFFFF}));
    EXPECT_EQ(panel.FixedCount, 2);
    EXPECT_EQ(panel.height(), 246); // reset for two colours
    EXPECT_EQ(panel.ImageColorCount, 2);

    panel.SetImage(&four, nullptr);
    EXPECT_EQ(panel.Colors.Count(), 16);
    EXPECT_EQ(panel.Colors.GetItem(3), 0x123456);
    EXPECT_EQ(panel.FixedCount, 0);

    panel.SetImage(&eight, nullptr);
    EXPECT_EQ(panel.Colors.Count(), 256);

    // Without the picker a 24-bit image shows its own colours.
    panel.SetImage(&rgb, nullptr);
    // The list has 256 entries though the image holds two colours, so the test looks for both and
    // leaves their places open.
    EXPECT_EQ(panel.Colors.Count(), 256);
    EXPECT_GE(panel.Colors.IndexOf(0x0000FF), 0);
    EXPECT_GE(panel.Colors.IndexOf(0x00FF00), 0);
    EXPECT_EQ(panel.ImageColorCount, 256);

    // A list given by the host is copied.
    TListLongint given;
    given.Add(0x010203);
    given.Add(0x040506);
    given.Add(0x070809);
    panel.SetImage(&eight, &given);
    EXPECT_EQ(Items(panel.Colors), Items(given));
    EXPECT_EQ(panel.ImageColorCount, 3);
}

TEST_F(PalPanel, PickerColoursFromDefaultsCustomAndSwatch)
{
    TBitmap rgb(4, 4, pf24bit), argb(4, 4, pf32bit);
    TPalPanel panel(test::AppSettings().Images);
    panel.TrueColorView = true;
    panel.SetImage(&rgb, nullptr);
    ASSERT_EQ(panel.Colors.Count(), 36);
    EXPECT_EQ(panel.FixedCount, 16);
    EXPECT_EQ(panel.ImageColorCount, 0);
    EXPECT_EQ(panel.Colors.GetItem(1), 0x000080); // maroon of the 16 defaults
    // No custom colours: the swatch colours not among the defaults follow.
    TListLongint expected;
    LoadPaletteTable(PalRGB_DEFAULT16, expected);
    AppendPaletteTable(PalRGB_SWATCH20.data(), 19, expected, false);
    // Sixteen defaults and at most 19 swatch colours make 35, so this call adds at least one entry
    // to reach the picker's length of 36.
    expected.SetCount(36);
    EXPECT_EQ(Items(panel.Colors), Items(expected));

    // A list of 36 stays as it is.
    panel.Colors.SetItem(20, 0x445566);
    panel.SetImage(&argb, nullptr);
    EXPECT_EQ(panel.Colors.GetItem(20), 0x445566);

    // Custom colours, duplicates included, replace the swatch.
    for (int i = 0; i < 20; ++i) {
        // PalAdd holds three bytes per colour in the order red, green, blue. Colour i = 9 has 0x11
        // and 0x22 at offsets 27 and 29 and becomes entry 16 + 9 = 25, 0x220011; i = 19 becomes
        // entry 35, 0x330011.
        test::AppSettings().Images.PalAdd[size_t(3 * i)] = 0x11;
        test::AppSettings().Images.PalAdd[size_t(3 * i + 2)] = uint8_t(i < 10 ? 0x22 : 0x33);
    }
    // Without this the old list of 36 would be kept and the custom colours ignored.
    panel.Colors.Clear();
    panel.SetImage(&argb, nullptr);
    ASSERT_EQ(panel.Colors.Count(), 36);
    EXPECT_EQ(panel.Colors.GetItem(16), 0x220011);
    EXPECT_EQ(panel.Colors.GetItem(25), 0x220011);
    EXPECT_EQ(panel.Colors.GetItem(35), 0x330011);
}

TEST_F(PalPanel, ChangedFitsTheListToTheImage)
{
    TBitmap mono(8, 8, pf1bit);
    TPalPanel panel(test::AppSettings().Images);
    // Bitmap is set directly and not through SetImage, which would fill the list; here the test
    // chooses each entry itself.
    panel.Bitmap = &mono;
    QSignalSpy changed(&panel, &TPalPanel::PaletteChanged);

    // Nothing to fit: no message, the event still fires.
    panel.FitToFormat = panel.ForceBlackWhite = true;
    panel.Colors.Add(0);
    panel.Colors.Add(0xFFFFFF);
    panel.Changed();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(changed.count(), 1);

    panel.Colors.Clear();
    for (int c : {0x0000F0, 0x00F000, 0xF00000, 0x101010})
        panel.Colors.Add(c);
    // Four colours are too many for a 1-bit image, and none is black or white. The two that remain
    // must therefore have been put in, not picked from the list, which is what ForceBlackWhite
    // asks for.
    panel.Changed();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Palette was modified according to picture format")});
    ASSERT_EQ(panel.Colors.Count(), 2);
    EXPECT_GE(panel.Colors.IndexOf(0xFFFFFF), 0);
    EXPECT_GE(panel.Colors.IndexOf(0), 0);

    // The picker stores its custom colours.
    TBitmap rgb(2, 2, pf24bit);
    TPalPanel picker(test::AppSettings().Images);
    picker.TrueColorView = true;
    picker.SetImage(&rgb, nullptr);
    // Custom entries begin at 16, after the fixed colours. Entry 35 is stored from offset 3 x (35
    // - 16) = 57, low byte first, so 0x0C0B0A puts 0x0A at 57 and 0x0C at 59.
    picker.Colors.SetItem(16, 0x030201);
    picker.Colors.SetItem(35, 0x0C0B0A);
    picker.Changed();
    EXPECT_EQ(test::AppSettings().Images.PalAdd[0], 1);
    EXPECT_EQ(test::AppSettings().Images.PalAdd[2], 3);
    EXPECT_EQ(test::AppSettings().Images.PalAdd[57], 0x0A);
    EXPECT_EQ(test::AppSettings().Images.PalAdd[59], 0x0C);
}

TEST_F(PalPanel, SelectColorAndTheInvertedCellOf32BitImages)
{
    TBitmap four(8, 8, pf4bit), argb(8, 8, pf32bit);
    TPalPanel panel(test::AppSettings().Images);
    panel.SetImage(&four, nullptr);
    panel.SelectColor(ColorTransparent);
    EXPECT_EQ(panel.SelectedIndex, -2);
    EXPECT_EQ(panel.GetSelectedColor(), ColorTransparent);
    // A colour missing from the list clears the selection instead of choosing a near one, and
    // GetSelectedColor then answers ColorNone.
    panel.SelectColor(0x123456);
    EXPECT_EQ(panel.SelectedIndex, -1);
    EXPECT_EQ(panel.GetSelectedColor(), ColorNone);
    panel.SelectColor(clRed);
    EXPECT_EQ(panel.GetSelectedColor(), 0x0000FFu);
    panel.SelectColor(ColorInverted);
    EXPECT_EQ(panel.SelectedIndex, -3);

    TPalPanel picker(test::AppSettings().Images);
    picker.TrueColorView = true;
    picker.SetImage(&argb, nullptr);
    picker.SelectedIndex = 4;
    picker.CurrentColor = 0x80112233;
    // On a 32-bit picker -3 does not become the selection. It raises InvertedPicked and leaves
    // index 4 alone; the next ordinary choice lowers the flag again.
    picker.SetSelectedIndex(-3);
    EXPECT_TRUE(picker.InvertedPicked);
    EXPECT_EQ(picker.SelectedIndex, 4);
    picker.SetSelectedIndex(1); // maroon keeps the picker's alpha
    EXPECT_FALSE(picker.InvertedPicked);
    EXPECT_EQ(picker.CurrentColor, 0x80000080u);
    picker.SetSelectedIndex(-2);
    EXPECT_EQ(picker.CurrentColor, 0u);
}

TEST_F(PalPanel, HitTestOverThePaintedCells)
{
    TGlyphList glyphs = TwoGlyphs();
    TBitmap mono(8, 8, pf1bit), argb(8, 8, pf32bit);
    TPalPanel panel(test::AppSettings().Images);
    panel.LargeCells = panel.ShowSpecialCells = true;
    panel.Images = &glyphs;
    panel.TransparentImageIndex = 0;
    panel.InvertedImageIndex = 1;
    panel.SetImage(&mono, nullptr);
    Paint(panel);
    // The cases below sit on the edges these sizes give: the first cell covers x 1 to 56 and y 2
    // to 21, so (0, 2) misses it and (10, 22) is already the second. A miss also empties Hint.
    EXPECT_EQ(panel.CellWidth, 56);
    EXPECT_EQ(panel.CellHeight, 20);
    struct Case {
        int x, y, index;
        const char* hint;
    };
    // One column of 56: the second cell lies below the first; the special row follows.
    const Case cases[] = {
        {1, 2, 0, "Fixed colors"},  {56, 21, 0, "Fixed colors"}, {10, 22, 1, "Fixed colors"},
        {0, 2, -1, ""},             {5, 44, -2, "Transparent color"}, {50, 44, -3, "Inverted color"},
        {79, 10, -1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(panel.HitTest(c.x, c.y), c.index) << c.x << "," << c.y;
        EXPECT_EQ(panel.Hint, QLatin1String(c.hint)) << c.x << "," << c.y;
    }
    // On a 32-bit image the inverted cell answers no more (its rectangle is kept).
    panel.Bitmap = &argb;
    EXPECT_EQ(panel.HitTest(50, 44), -1);
    EXPECT_EQ(panel.HitTest(5, 44), -2);
}

class PalFiles : public PalPanel {
protected:
    QString Write(const QString& name, const QByteArray& bytes) { return test::WriteScratchFile(dir, name, bytes); }
    QByteArray Read(const QString& name)
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

TEST_F(PalFiles, LoadingShortUnknownAndLongFiles)
{
    TPalPanel panel(test::AppSettings().Images);
    panel.Colors.Add(0x112233);
    // A file of 10 bytes and a missing one end in the same exception, and the colour already in
    // the list must survive both.
    for (const QString& path : {Write(QStringLiteral("short.xyz"), QByteArray(10, 'a')), dir.filePath("missing.pal")}) {
        try {
            panel.LoadPaletteFile(path);
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid file format"));
        }
        EXPECT_EQ(Items(panel.Colors), (std::vector<int32_t>{0x112233}));
    }

    // Twenty bytes of unknown content are no error: the panel falls back to the 256 default
    // colours.
    panel.LoadPaletteFile(Write(QStringLiteral("unknown.xyz"), QByteArray(20, 'q')));
    TListLongint defaults;
    LoadPaletteTable(PalRGB_DEFAULT256, defaults);
    EXPECT_EQ(Items(panel.Colors), Items(defaults));

    // Entries 0 to 255 have a rising red and no blue; entry 256 starts again at red 0 with blue 1.
    // Finding plain 255 at index 255 shows that the first 256 are kept and the rest cut off.
    QByteArray jasc = "JASC-PAL\r\n0100\r\n300\r\n";
    for (int i = 0; i < 300; ++i)
        jasc += QByteArray::number(i % 256) + " 0 " + QByteArray::number(i / 256) + "\r\n";
    panel.LoadPaletteFile(Write(QStringLiteral("long.pal"), jasc));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Too many colors")});
    ASSERT_EQ(panel.Colors.Count(), 256);
    EXPECT_EQ(panel.Colors.GetItem(255), 255);
}

TEST_F(PalFiles, SaveFormatsByNameAndByCaller)
{
    TPalPanel panel(test::AppSettings().Images);
    for (int i = 0; i < 5; ++i)
        panel.Colors.Add(0x010203 * (i + 1));
    struct Case {
        const char* name;
        const char* format;
        const char* magic; // first bytes, or "" for the ACT size check
    };
    // A format given by the caller wins over the file name, but it needs its dot: "act" ends up as
    // RIFF, while ".ACT" is accepted even in capitals. A name with no extension or an unknown one
    // such as .txt gives RIFF too.
    const Case cases[] = {
        {"a.act", "", ""},          {"noext", "", "RIFF"},   {"a.txt", "", "RIFF"},
        {"b.act", "act", "RIFF"},   {"c.x", ".ACT", ""},      {"d.gif", "", "GIF8"},
        {"e.png", "", "\x89PNG"},   {"f.bmp", "", "BM"},
    };
    for (const Case& c : cases) {
        panel.SavePaletteFile(dir.filePath(c.name), QString::fromLatin1(c.format));
        const QByteArray bytes = Read(c.name);
        // An ACT file has no magic bytes, so its size is checked: 256 x 3 + 4 = 772, although just
        // five colours were saved.
        if (*c.magic)
            EXPECT_TRUE(bytes.startsWith(c.magic)) << c.name;
        else
            EXPECT_EQ(bytes.size(), 772) << c.name;
    }
    panel.SavePaletteFile(dir.filePath("g.rc"), {});
    EXPECT_TRUE(Read("g.rc").contains('{'));
}

TEST_F(PalFiles, SavedPalettesLoadBack)
{
    TPalPanel panel(test::AppSettings().Images);
    for (int i = 0; i < 40; ++i)
        panel.Colors.Add(int32_t((i * 6151 + 77) & 0xFFFFFF));
    // Forty different colours, from 77 (0x00004D) up to 39 x 6151 + 77 = 239966 (0x03A95E), so a
    // wrong order would show. An ACT file has room for 256, so the comparison also requires the
    // count of 40 to survive.
    const std::vector<int32_t> colours = Items(panel.Colors);
    for (const char* name : {"p.act", "p.rc", "p.pal"}) {
        panel.SavePaletteFile(dir.filePath(name), {});
        TPalPanel other(test::AppSettings().Images);
        other.LoadPaletteFile(dir.filePath(name));
        EXPECT_EQ(Items(other.Colors), colours) << name;
    }
}

TEST_F(PalPanel, FitHeightAddsThePickerRows)
{
    QWidget parent;
    parent.resize(100, 600);
    TBitmap eight(2, 2, pf8bit), rgb(2, 2, pf24bit), argb(2, 2, pf32bit);
    struct Case {
        TBitmap* image;
        bool picker;
        int height;
    };
    // The picker flag adds rows just for true-colour images: the 8-bit one stays at 472 with it,
    // the 24-bit one gains 16 and the 32-bit one 26.
    const Case cases[] = {{&eight, true, 472}, {&argb, true, 498}, {&rgb, true, 488}, {&rgb, false, 472}};
    for (const Case& c : cases) {
        auto* panel = new TPalPanel(test::AppSettings().Images, &parent);
        panel->TrueColorView = c.picker;
        panel->SetImage(c.image, nullptr);
        panel->FitHeight(100);
        EXPECT_EQ(panel->height(), c.height);
    }
}

// ---- the picker ----

class Picker : public PalPanel {
protected:
    // The base runs first because it zeroes PalAdd, from which SetImage then fills the list. The
    // coordinates in the picker tests depend on the size 81 by 330, and the paint comes last, once
    // the list is there.
    void SetUp() override
    {
        PalPanel::SetUp();
        panel.resize(81, 330);
        panel.TrueColorView = true;
        panel.SetImage(&argb, nullptr);
        Paint(panel);
    }
    uint32_t Pick(int x, int y, bool start = true, TShiftState shift = ssLeft)
    {
        uint32_t c = 0xDEADBEEF;
        EXPECT_TRUE(panel.PickColorAt(x, y, c, start, shift)) << x << "," << y;
        return c;
    }
    // The mouse-up that ends every pick.
    void EndPick()
    {
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(0, 0), QPointF(0, 0), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(&panel, &up);
    }
    // The panel is a member: the application must exist before it.
    bool appReady = (test::EnsureGuiApp(), true);
    // Declared before the panel and so destroyed after it, since the panel is given its address.
    TBitmap argb{8, 8, pf32bit};
    TPalPanel panel{test::AppSettings().Images};
};

TEST_F(Picker, WheelCentreEdgeAndDrag)
{
    // The wheel is 77 pixels each way. Halving 2 + 79 = 81 and 139 + 216 = 355 in whole numbers
    // gives the centre (40, 177) used below.
    EXPECT_EQ(panel.WheelRect, (TRect{2, 139, 79, 216}));
    // Centre (40, 177): grey of lightness 0.5; alpha 0 of the picker becomes 255.
    EXPECT_EQ(Pick(40, 177), 0xFF808080u);
    EXPECT_EQ(panel.Hint, QStringLiteral("Hue/Saturation"));
    // 38 pixels up: 38 x 1.05 / 40 (the divisor is the centre's x) = 0.9975, red.
    EXPECT_EQ(Pick(40, 139), 0xFF0000FFu);
    // The picker's own alpha is kept.
    panel.CurrentColor = 0x40000000;
    EXPECT_EQ(Pick(40, 177) >> 24, 0x40u);
    panel.CurrentColor = 0;
    // Started in the wheel, a drag far below the panel stays fully saturated (cyan).
    Pick(40, 170, true);
    EXPECT_TRUE(panel.DragWheel);
    EXPECT_EQ(Pick(40, 900, false), 0xFFFFFF00u);
    // Without a drag that point answers nothing.
    panel.DragWheel = false;
    uint32_t c = 0;
    EXPECT_FALSE(panel.PickColorAt(40, 900, c, false, 0));
}

TEST_F(Picker, AlphaCellsAndBars)
{
    panel.CurrentColor = 0x803366CC;
    struct Case {
        int x, y;
        uint32_t colour;
        const char* hint;
    };
    // The four alpha cells step by 85: 0, 0x55, 0xAA and 0xFF. In a channel bar just the named
    // byte changes, as with 0x66 becoming 0x80 for G, and the other three stay.
    const Case cases[] = {
        {5, 250, 0u, "Transparency channel"},   // first alpha cell: everything 0
        {25, 250, 0x553366CCu, "Transparency channel"},
        {45, 250, 0xAA3366CCu, "Transparency channel"},
        {65, 250, 0xFF3366CCu, "Transparency channel"},
        {2, 240, 0x003366CCu, "Transparency channel"}, // left end of the bar: alpha 0, colour kept
        {78, 240, 0xFF3366CCu, "Transparency channel"},
        {40, 285, 0x803380CCu, "Channel G"},             // (40 - 3) x 255 / 74 = 127.5 -> 128
        {3, 272, 0x80336600u, "Channel R"},
        {77, 298, 0x80FF66CCu, "Channel B"},
        {5, 20, 0x80800000u, "Fixed colors"}, // navy, keeping the picker's alpha
        {5, 70, 0x80000000u | uint32_t(panel.Colors.GetItem(16)), "Double click to modify color entries"},
    };
    for (const Case& c : cases) {
        EndPick();
        panel.CurrentColor = 0x803366CC;
        EXPECT_EQ(Pick(c.x, c.y), c.colour) << c.x << "," << c.y;
        EXPECT_EQ(panel.Hint, QLatin1String(c.hint)) << c.x << "," << c.y;
    }
}

TEST_F(Picker, LightnessFromPureRed)
{
    struct Case {
        int x;
        uint32_t colour;
    };
    // The bar runs from black at x = 2 to white at x = 78; x = 40 is halfway, and lightness 0.5 is
    // where pure red lies.
    for (const Case& c : {Case{2, 0xFF000000u}, Case{78, 0xFFFFFFFFu}, Case{40, 0xFF0000FFu}}) {
        EndPick();
        panel.CurrentColor = 0xFF0000FF;
        EXPECT_EQ(Pick(c.x, 225), c.colour) << c.x;
        EXPECT_EQ(panel.Hint, QStringLiteral("Luminocity"));
    }
    // Dragging through black keeps the reference's hue: SetCurrentColor leaves it alone.
    EndPick();
    panel.CurrentColor = 0xFF0000FF;
    Pick(2, 225, true);
    panel.SetCurrentColor(Pick(2, 225, false));
    EXPECT_EQ(panel.ReferenceColor, 0xFF0000FFu);
    // Black has no hue of its own, so getting red back here depends on ReferenceColor.
    EXPECT_EQ(Pick(40, 225, false), 0xFF0000FFu);
    EXPECT_EQ(Pick(900, 225, false), 0xFFFFFFFFu); // beyond the bar: limited to white
}

// A host as the editors are: colour B follows right-button picks.
TEST_F(Picker, RightButtonDragOutsideThePanelAndTheMouseUpFlags)
{
    // Qt lets visible widgets grab the mouse, and the grab is checked below.
    panel.show();
    uint32_t colourB = 0xFF00FF00;
    QObject::connect(&panel, &TPalPanel::MouseDown, [&](Qt::MouseButton, unsigned shift, int x, int y) {
        // The host puts colour B into the panel first, so that the pick starts from B's alpha and
        // not from that of another colour.
        panel.SetCurrentColor(colourB);
        uint32_t c;
        if (panel.PickColorAt(x, y, c, true, shift))
            colourB = c;
    });
    QObject::connect(&panel, &TPalPanel::MouseMoved, [&](unsigned shift, int x, int y) {
        uint32_t c;
        if ((shift & ssRight) && panel.PickColorAt(x, y, c, false, shift))
            colourB = c;
    });
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), panel.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(&panel, &e);
    };
    send(QEvent::MouseButtonPress, {40, 177}, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(colourB, 0xFF808080u);
    EXPECT_TRUE(panel.DragWheel);
    EXPECT_EQ(QWidget::mouseGrabber(), &panel);
    send(QEvent::MouseMove, {40, 900}, Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(colourB, 0xFFFFFF00u);
    // Released far outside: the drag and the grab end, and UpInWheel is false although the drag
    // began in the wheel. The Up flags describe the point of release.
    send(QEvent::MouseButtonRelease, {40, 900}, Qt::RightButton, Qt::NoButton);
    EXPECT_FALSE(panel.DragWheel);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_FALSE(panel.UpInWheel);
    EXPECT_FALSE(panel.UpInPicker);
    EXPECT_EQ(panel.LastUpY, 900);

    panel.SetCurrentColor(colourB);
    send(QEvent::MouseButtonPress, {30, 225}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {30, 225}, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(panel.UpInLightness);
    EXPECT_TRUE(panel.UpInPicker);
    EXPECT_FALSE(panel.DragLightness);
    // A second release with no press between them: the flags are worked out anew, and the alpha
    // area does not count as UpInPicker.
    send(QEvent::MouseButtonRelease, {30, 240}, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(panel.UpInAlphaArea);
    EXPECT_FALSE(panel.UpInPicker);
    EXPECT_EQ(panel.ReferenceColor, panel.CurrentColor);
}

// The views of every depth, compared with pinned images.
TEST_F(PalPanel, ViewsMatchTheirGoldenImages)
{
    TGlyphList glyphs = TwoGlyphs();
    struct Case {
        const char* name;
        TPixelFormat format;
        int selected;
    };
    const Case cases[] = {{"mono", pf1bit, 1}, {"four", pf4bit, -2}, {"eight", pf8bit, 37},
                          {"rgb", pf24bit, 20}, {"argb", pf32bit, 5}};
    const QString folder = QStringLiteral(GLINT_TEST_DATA "/palview");
    for (const Case& c : cases) {
        TBitmap image(4, 4, c.format);
        TPalPanel panel(test::AppSettings().Images);
        panel.resize(81, 330);
        panel.TrueColorView = panel.ShowSpecialCells = panel.LargeCells = true;
        panel.Images = &glyphs;
        panel.TransparentImageIndex = 0;
        panel.InvertedImageIndex = 1;
        // Red 0xE0, green 0x80, blue 0x20 and alpha 0xA0 are four different bytes, so a bar drawn
        // from the wrong channel changes the image.
        panel.CurrentColor = panel.ReferenceColor = 0xA02080E0;
        panel.SetImage(&image, nullptr);
        // Assigned directly, because SetSelectedIndex would also replace CurrentColor on the
        // picker.
        panel.SelectedIndex = c.selected;
        TBitmap target;
        panel.PaintTo(target, 0xF0F0F0);
        test::ExpectGolden(target, folder, QLatin1String(c.name));
    }
}

} // namespace
} // namespace glint
