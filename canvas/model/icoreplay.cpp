// Tool scripts: a small line language of settings and mouse events (see the header).
#include "canvas/model/icoreplay.h"

#include "canvas/model/canvastools.h"
#include "graphics/bitmapops.h"
#include "platform/exception.h"

#include <QStringList>

#include <cmath>

namespace glint {

namespace {

// Being noreturn, it lets the callers go on after a failed check without a fallback value.
[[noreturn]] void Bad(int line, const QString& text)
{
    throw EConvertError(QStringLiteral("Tool script line %1: %2").arg(line).arg(text));
}

// A missing word leaves ok false and so fails like a malformed one: "mode" alone raises the range
// message instead of passing as 0.
int Int(const QStringList& words, int i, int line, int lo, int hi)
{
    bool ok = false;
    const int v = i < words.size() ? words[i].toInt(&ok) : 0;
    if (!ok || v < lo || v > hi)
        Bad(line, QStringLiteral("expected a number from %1 to %2").arg(lo).arg(hi));
    return v;
}

TColor Colour(const QString& word, int line)
{
    if (word == QLatin1String("transparent"))
        return ColorTransparent;
    if (word == QLatin1String("inverted"))
        return ColorInverted;
    bool ok = false;
    const uint32_t rgb = word.toUInt(&ok, 16);
    // The length is checked besides the digits, so a short "FFF" is refused and not read as
    // 000FFF.
    if (!ok || word.size() != 6)
        Bad(line, QStringLiteral("bad colour \"%1\"").arg(word));
    // The script has red first, TColor has red in the lowest byte, so the outer bytes swap: FF8000
    // becomes 0x0080FF.
    return TColor(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16));
}

// The state lives inside the returned function, so each seeding starts its own repeatable
// sequence. The multiplication wraps at 64 bits by design of unsigned arithmetic; the shift keeps
// the upper 31 bits and the remainder brings them into 0..n-1, so n must be above 0.
TRandomInt SeededRandom(uint64_t seed)
{
    return [state = seed](int32_t n) mutable {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return int32_t((state >> 33) % uint64_t(n));
    };
}

} // namespace

// Each line takes effect as soon as it is read. When a later line raises, the settings and strokes
// of the lines before it stay in place.
void PlayToolScript(TCanvasTools& tools, const QString& script)
{
    TPixelCanvas& box = tools.Box;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        const int line = n + 1;
        // The text is cut at the first '#' before splitting, so a comment may follow a command,
        // and a line holding only a comment ends up with no words and is skipped.
        const QString text = lines[n].section(QLatin1Char('#'), 0, 0).trimmed();
        const QStringList w = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (w.isEmpty())
            continue;
        const QString& c = w[0];
        const auto flag = [&] { return Int(w, 1, line, 0, 1) != 0; };
        if (c == QLatin1String("mode")) {
            // The upper limit comes from the tool table, so it follows the table when tools are
            // added. The numbers below it may have gaps, which FindTool catches before the mode is
            // set.
            int last = 0;
            for (const TToolRow& tool : Tools())
                last = std::max(last, int(tool.Mode));
            const auto mode = TToolMode(Int(w, 1, line, 0, last));
            if (!FindTool(mode))
                Bad(line, QStringLiteral("expected a number from 0 to %1").arg(last));
            box.SetMode(mode);
        } else if (c == QLatin1String("color")) {
            if (w.size() < 3 || (w[1] != QLatin1String("a") && w[1] != QLatin1String("b")))
                Bad(line, QStringLiteral("expected: color a|b COLOUR [ALPHA]"));
            const TColor colour = Colour(w[2], line);
            const bool a = w[1] == QLatin1String("a");
            // The alpha is set after the colour, and only when a fourth word gives it; otherwise
            // it stays as the colour setter leaves it.
            a ? box.SetColorA(colour) : box.SetColorB(colour);
            if (w.size() > 3)
                a ? box.SetAlphaA(uint8_t(Int(w, 3, line, 0, 255))) : box.SetAlphaB(uint8_t(Int(w, 3, line, 0, 255)));
        } else if (c == QLatin1String("pattern")) {
            box.ToolSettings().PixelPattern = uint8_t(Int(w, 1, line, 0, 5));
        } else if (c == QLatin1String("paintover")) {
            box.ToolSettings().PaintOver = flag();
        } else if (c == QLatin1String("lockrgb")) {
            box.ToolSettings().LockRGB = flag();
        } else if (c == QLatin1String("lockalpha")) {
            box.ToolSettings().LockAlpha = flag();
        } else if (c == QLatin1String("antialias")) {
            box.ToolSettings().AntiAlias = flag();
        } else if (c == QLatin1String("width")) {
            bool ok = false;
            const double width = w.size() > 1 ? w[1].toDouble(&ok) : 0;
            if (!ok || !(width > 0 && width <= 256))
                Bad(line, QStringLiteral("expected a width above 0 up to 256"));
            box.ToolSettings().LineWidth = width;
        } else if (c == QLatin1String("spray")) {
            box.ToolSettings().SpraySize = Int(w, 1, line, 0, 3);
        } else if (c == QLatin1String("brush")) {
            const int side = Int(w, 1, line, 0, 64);
            box.ToolSettings().BrushShape.Clear();
            // Offsets are taken from side / 2: side 3 covers -1..1, while an even side 4 covers
            // -2..1, one pixel more to the left and top. Side 0 leaves the cleared shape empty.
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    box.ToolSettings().BrushShape.AddXY(x - side / 2, y - side / 2);
        } else if (c == QLatin1String("softbrush")) {
            const int side = Int(w, 1, line, 0, 64);
            box.ToolSettings().SoftBrush.Clear();
            const double r = side / 2.0;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    // The distance runs from the pixel's centre to the brush's centre, as a
                    // fraction of the radius, and the strength falls with its square. For side 4
                    // the radius is 2: the corner pixel lies at 1.06 and gets 0, its neighbour on
                    // the edge gets 96 and an inner pixel gets 223. With side 0 the loops do not
                    // run, so nothing is divided by 0.
                    const double d = std::hypot(x + 0.5 - r, y + 0.5 - r) / r;
                    box.ToolSettings().SoftBrush.Add(uint8_t(d >= 1 ? 0 : std::lround(255 * (1 - d * d))));
                }
        } else if (c == QLatin1String("gradient")) {
            // The position in this list is the value stored as GradientKind, so the order matters.
            // "none" comes first because index 0 also switches UseGradient off.
            static const QStringList kinds{QStringLiteral("none"), QStringLiteral("linear"), QStringLiteral("radial"),
                                           QStringLiteral("square"), QStringLiteral("conical")};
            const int kind = w.size() > 1 ? int(kinds.indexOf(w[1])) : -1;
            if (kind < 0)
                Bad(line, QStringLiteral("expected a gradient kind"));
            box.ToolSettings().Gradient.GradientKind = kind;
            box.ToolSettings().UseGradient = kind != 0;
        } else if (c == QLatin1String("seed")) {
            tools.Random = SeededRandom(uint64_t(Int(w, 1, line, 0, 2147483647)));
        } else if (c == QLatin1String("down") || c == QLatin1String("move") || c == QLatin1String("up")) {
            const TPoint p{Int(w, 1, line, -100000, 100000), Int(w, 2, line, -100000, 100000)};
            TShiftState shift = 0;
            // The keys may come in any order. They are checked before the hidden layer is, so a
            // misspelt key raises even where the event would be dropped.
            for (int i = 3; i < w.size(); ++i) {
                if (w[i] == QLatin1String("left"))
                    shift |= ssLeft;
                else if (w[i] == QLatin1String("right"))
                    shift |= ssRight;
                else if (w[i] == QLatin1String("shift"))
                    shift |= ssShift;
                else if (w[i] == QLatin1String("ctrl"))
                    shift |= ssCtrl;
                else
                    Bad(line, QStringLiteral("unknown key \"%1\"").arg(w[i]));
            }
            // The events reach the tools as the canvas's mouse does, at the pixel's top-left
            // client point; a hidden layer takes none.
            if (box.LayerHidden())
                continue;
            const TPoint at = box.Viewport().ImageToClient(p.X, p.Y);
            // The right button wins when both are named, and with neither the event counts as the
            // left button, though ssLeft is then not added to the shift state.
            const TMouseButton button = (shift & ssRight) ? mbRight : mbLeft;
            if (c == QLatin1String("down"))
                tools.Press(button, shift, at.X, at.Y);
            else if (c == QLatin1String("move"))
                tools.Move(shift, at.X, at.Y);
            else
                tools.Release(button, shift, at.X, at.Y);
        } else {
            Bad(line, QStringLiteral("unknown command \"%1\"").arg(c));
        }
    }
}

} // namespace glint
