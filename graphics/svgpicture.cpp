// SVG pictures through QSvgRenderer.
#include "graphics/svgpicture.h"
#include "platform/colormatch.h"
#include "platform/exception.h"
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSizeF>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace glint {

namespace {

// A gradient's position attributes as written, and where its start tag ends in the text.
struct TSvgGradient {
    bool radial = false;
    QString id, href, units;
    std::map<QString, QString> values;  // the position attributes the tag writes
    qsizetype tagEnd = 0;
    QString tagName;
};

const char* const kRadialNames[] = {"cx", "cy", "r", "fx", "fy"};
const char* const kLinearNames[] = {"x1", "y1", "x2", "y2"};

// Horizontal positions are percent of the width, vertical ones of the height, a radius of the
// normalised diagonal.
enum class TAxis { X, Y, Diagonal };
TAxis AxisOf(const QString& name) {
    if (name == QLatin1String("r")) return TAxis::Diagonal;
    return name.contains(u'x') ? TAxis::X : TAxis::Y;
}

bool ParsePercent(const QString& value, double& fraction) {
    const QString t = value.trimmed();
    if (!t.endsWith(u'%')) return false;
    bool ok = false;
    const double v = t.chopped(1).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return false;
    fraction = v / 100;
    return true;
}

// The root's viewport in user units: its view box, else its width and height; empty when
// neither is known.
QSizeF Viewport(const QXmlStreamAttributes& root) {
    const QStringList box = root.value(QLatin1String("viewBox"))
                                .toString()
                                .split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    if (box.size() == 4) {
        bool okW = false, okH = false;
        const double w = box[2].toDouble(&okW), h = box[3].toDouble(&okH);
        if (okW && okH && w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h)) return {w, h};
    }
    bool okW = false, okH = false;
    const double w = root.value(QLatin1String("width")).toDouble(&okW);
    const double h = root.value(QLatin1String("height")).toDouble(&okH);
    if (okW && okH && w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h)) return {w, h};
    return {};
}

QString Number(double v) { return QString::number(v, 'g', 10); }

// Only the text in a known encoding is rewritten: UTF-8 (or its ASCII subset) as declared or
// implied.
bool IsUtf8Text(const QByteArray& data) {
    if (data.startsWith("\xFE\xFF") || data.startsWith("\xFF\xFE")) return false;
    if (!data.startsWith("<?xml")) return true;
    const qsizetype end = data.indexOf("?>");
    const QByteArray declaration = data.left(end < 0 ? 0 : end).toLower();
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0) return true;
    return declaration.indexOf("utf-8", at) > at || declaration.indexOf("utf8", at) > at;
}

} // namespace

QByteArray SvgForRenderer(const QByteArray& data) {
    if (!data.contains("Gradient") || !IsUtf8Text(data)) return data;
    QString text = QString::fromUtf8(data);
    std::vector<TSvgGradient> gradients;
    QSizeF viewport;
    bool rootSeen = false;
    QXmlStreamReader xml(text);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (!rootSeen) {
            rootSeen = true;
            viewport = Viewport(attributes);
        }
        const QStringView name = xml.name();
        const bool radial = name == QLatin1String("radialGradient");
        if (!radial && name != QLatin1String("linearGradient")) continue;
        TSvgGradient g;
        g.radial = radial;
        g.id = attributes.value(QLatin1String("id")).toString();
        g.href = attributes.hasAttribute(QLatin1String("http://www.w3.org/1999/xlink"), QLatin1String("href"))
                     ? attributes.value(QLatin1String("http://www.w3.org/1999/xlink"), QLatin1String("href")).toString()
                     : attributes.value(QLatin1String("href")).toString();
        if (attributes.hasAttribute(QLatin1String("gradientUnits")))
            g.units = attributes.value(QLatin1String("gradientUnits")).toString().trimmed();
        for (const char* n : radial ? std::vector<const char*>(std::begin(kRadialNames), std::end(kRadialNames))
                                    : std::vector<const char*>(std::begin(kLinearNames), std::end(kLinearNames)))
            if (attributes.hasAttribute(QLatin1String(n)))
                g.values[QString::fromLatin1(n)] = attributes.value(QLatin1String(n)).toString();
        g.tagEnd = qsizetype(xml.characterOffset());
        g.tagName = xml.qualifiedName().toString();
        gradients.push_back(std::move(g));
    }
    if (xml.hasError() || gradients.empty()) return data;

    std::map<QString, const TSvgGradient*> byId;
    for (const TSvgGradient& g : gradients)
        if (!g.id.isEmpty()) byId.emplace(g.id, &g);
    // The gradient a reference names, followed at most a few steps (references may loop).
    auto referenced = [&](const TSvgGradient& g) -> const TSvgGradient* {
        if (!g.href.startsWith(u'#')) return nullptr;
        const auto it = byId.find(g.href.mid(1));
        return it == byId.end() ? nullptr : it->second;
    };
    constexpr int kMaxReferences = 16;

    // Edits from the last tag to the first keep the earlier positions valid.
    bool changed = false;
    for (auto g = gradients.rbegin(); g != gradients.rend(); ++g) {
        QString units = g->units;
        std::map<QString, QString> values = g->values;
        const TSvgGradient* from = referenced(*g);
        for (int step = 0; from && step < kMaxReferences; ++step, from = referenced(*from)) {
            if (units.isEmpty()) units = from->units;
            if (from->radial != g->radial) continue;
            for (const auto& [n, v] : from->values) values.emplace(n, v);
        }
        const bool userSpace = units == QLatin1String("userSpaceOnUse");
        if (g->radial)
            for (const char* n : {"cx", "cy", "r"}) values.emplace(QString::fromLatin1(n), QStringLiteral("50%"));
        // Each value that is a percentage, or that the tag leaves to its reference or to the
        // default, is written out.
        std::map<QString, QString> written;
        for (const auto& [n, v] : values) {
            double fraction = 0;
            QString out = v;
            if (ParsePercent(v, fraction)) {
                if (!userSpace) {
                    out = Number(fraction);
                } else if (!viewport.isEmpty()) {
                    const double w = viewport.width(), h = viewport.height();
                    const double size = AxisOf(n) == TAxis::X   ? w
                                        : AxisOf(n) == TAxis::Y ? h
                                                                : std::sqrt((w * w + h * h) / 2);
                    out = Number(fraction * size);
                }
            }
            const auto own = g->values.find(n);
            if (own == g->values.end() || own->second != out) written[n] = out;
        }
        // The renderer reads the units from the gradient's own tag only: inherited ones are
        // written out too, or user-space values would be taken as fractions of the box.
        if (g->units.isEmpty() && !units.isEmpty()) written[QStringLiteral("gradientUnits")] = units;
        if (written.empty()) continue;
        const qsizetype start = text.lastIndexOf(u'<', g->tagEnd - 1);
        if (start < 0 || !QStringView(text).mid(start + 1).startsWith(g->tagName)) continue;
        QString tag = text.mid(start, g->tagEnd - start);
        for (const auto& [n, v] : written) {
            const QRegularExpression attribute(QStringLiteral("(\\s%1\\s*=\\s*)(\"[^\"]*\"|'[^']*')")
                                                   .arg(QRegularExpression::escape(n)));
            const QString value = u'"' + v.toHtmlEscaped() + u'"';
            if (const QRegularExpressionMatch m = attribute.match(tag); m.hasMatch()) {
                tag.replace(m.capturedStart(2), m.capturedLength(2), value);
            } else {
                const qsizetype close = tag.endsWith(QLatin1String("/>")) ? tag.size() - 2 : tag.size() - 1;
                tag.insert(close, u' ' + n + u'=' + value);
            }
        }
        text.replace(start, g->tagEnd - start, tag);
        changed = true;
    }
    return changed ? text.toUtf8() : data;
}


TSvgPicture::TSvgPicture(const QByteArray& data) : renderer_(std::make_unique<QSvgRenderer>()) {
    if (data.isEmpty() || !renderer_->load(SvgForRenderer(data)) || !renderer_->isValid())
        throw EInvalidGraphic(QStringLiteral("Invalid SVG picture"));
    const QSize size = renderer_->defaultSize();
    // Sizes beyond a bitmap's side carry no meaning here; negative ones none at all.
    width_ = std::clamp(size.width(), 0, TBitmap::MaxSide);
    height_ = std::clamp(size.height(), 0, TBitmap::MaxSide);
}

TSvgPicture::~TSvgPicture() = default;

void TSvgPicture::Draw(TBitmap& target, const TRect& rect) const {
    // Only the part of rect inside the target is painted; the renderer is offset accordingly.
    const int l = std::max(rect.Left, 0), t = std::max(rect.Top, 0);
    const int r = std::min(rect.Right, target.Width()), b = std::min(rect.Bottom, target.Height());
    if (l >= r || t >= b || rect.Right <= rect.Left || rect.Bottom <= rect.Top) return;
    const int w = r - l, h = b - t;
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull()) throw EOutOfResources(QStringLiteral("Out of memory drawing an SVG picture"));
    const TPixelFormat f = target.PixelFormat();
    std::vector<uint32_t> row(size_t(target.Width()));
    for (int y = 0; y < h; ++y) {
        ReadRowBGRA(target, t + y, row.data());
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) line[x] = 0xFF000000u | (row[size_t(l + x)] & 0xFFFFFF);
    }
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer_->render(&painter, QRectF(rect.Left - l, rect.Top - t, double(rect.Right) - rect.Left,
                                           double(rect.Bottom) - rect.Top));
    }
    // Back into the target's format; 32-bit pixels keep their alpha.
    TColorWriter writer(target);
    for (int y = 0; y < h; ++y) {
        uint8_t* out = target.ScanLine(t + y);
        const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const uint32_t bgr = line[x] & 0xFFFFFF;
            if (StorageBits(f) == 32)
                PutStored(out, l + x, f, bgr | (GetStored(out, l + x, f) & 0xFF000000u));
            else
                PutStored(out, l + x, f, writer.StoredFromBGR(bgr));
        }
    }
}

} // namespace glint
