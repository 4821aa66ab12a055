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
#include <optional>
#include <vector>

namespace glint {

namespace {

// A gradient's start tag as read: what it sets itself, and where it is in the text.
struct TSvgGradient {
    bool radial = false;
    bool hasStops = false;
    bool rendererLink = false;  // the tag writes xlink:href, the one spelling the renderer follows
    bool bindsXlink = false;    // the tag declares the xlink prefix itself
    QString id, href;
    std::optional<QString> units, transform, spread;
    std::map<QString, QString> values;  // the position attributes the tag writes
    QXmlStreamAttributes attributes;
    QXmlStreamNamespaceDeclarations namespaces;
    QString tagName;
    qsizetype tagStart = 0, tagEnd = 0;
};

// What a gradient draws with once its references are followed: every attribute it leaves out
// comes from the gradient it refers to, and so do the stops when it has none.
struct TResolved {
    bool cyclic = false;  // its references run into a loop: it draws nothing
    std::optional<QString> units, transform, spread;
    std::map<QString, QString> values[2];  // positions as linear [0] and radial [1] gradients
    int stops = -1;                        // the gradient whose stops it draws with
};

const char* const kRadialNames[] = {"cx", "cy", "r", "fx", "fy"};
const char* const kLinearNames[] = {"x1", "y1", "x2", "y2"};
const QString kXlinkNamespace = QStringLiteral("http://www.w3.org/1999/xlink");
// The one spelling of a reference the renderer reads.
const QString kRendererLink = QStringLiteral("xlink:href");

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

// Attribute text as XML reads it back: the characters the parser would change, as references.
QString Escaped(QStringView value) {
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\t': out += QLatin1String("&#9;"); break;
        case '\n': out += QLatin1String("&#10;"); break;
        case '\r': out += QLatin1String("&#13;"); break;
        default: out += c;
        }
    }
    return out;
}

// Each gradient's attributes and stops after following its references. References that run
// into a loop leave the gradient cyclic; each gradient is resolved once, so long chains cost
// no more than short ones.
std::vector<TResolved> Resolve(const std::vector<TSvgGradient>& gradients) {
    const int n = int(gradients.size());
    std::map<QString, int> byId;  // the first of equal ids counts, as with the renderer
    for (int i = 0; i < n; ++i)
        if (!gradients[size_t(i)].id.isEmpty()) byId.emplace(gradients[size_t(i)].id, i);
    std::vector<int> next(gradients.size(), -1);
    for (int i = 0; i < n; ++i) {
        const QString& href = gradients[size_t(i)].href;
        if (!href.startsWith(u'#')) continue;
        if (const auto it = byId.find(href.mid(1)); it != byId.end()) next[size_t(i)] = it->second;
    }
    enum : char { Unseen, OnPath, Done };
    std::vector<char> state(gradients.size(), char(Unseen));
    std::vector<TResolved> resolved(gradients.size());
    std::vector<int> path;
    for (int i = 0; i < n; ++i) {
        path.clear();
        int j = i;
        for (; j >= 0 && state[size_t(j)] == Unseen; j = next[size_t(j)]) {
            state[size_t(j)] = OnPath;
            path.push_back(j);
        }
        const bool loop = j >= 0 && (state[size_t(j)] == OnPath || resolved[size_t(j)].cyclic);
        for (auto k = path.rbegin(); k != path.rend(); ++k) {
            const size_t at = size_t(*k);
            state[at] = Done;
            TResolved& r = resolved[at];
            if (loop) {
                r.cyclic = true;
                continue;
            }
            if (next[at] >= 0) r = resolved[size_t(next[at])];
            const TSvgGradient& g = gradients[at];
            if (g.units) r.units = g.units;
            if (g.transform) r.transform = g.transform;
            if (g.spread) r.spread = g.spread;
            for (const auto& [name, value] : g.values) r.values[g.radial ? 1 : 0][name] = value;
            if (g.hasStops) r.stops = *k;
        }
    }
    return resolved;
}

} // namespace

QByteArray SvgForRenderer(const QByteArray& data) {
    if (!data.contains("Gradient") || !IsUtf8Text(data)) return data;
    const QString text = QString::fromUtf8(data);
    std::vector<TSvgGradient> gradients;
    std::vector<int> open;  // for each open element, the gradient it is, or -1
    QSizeF viewport;
    bool rootSeen = false;
    QXmlStreamReader xml(text);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && !open.empty()) open.pop_back();
        if (token != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (!rootSeen) {
            rootSeen = true;
            viewport = Viewport(attributes);
        }
        const QStringView name = xml.name();
        if (name == QLatin1String("stop") && !open.empty() && open.back() >= 0)
            gradients[size_t(open.back())].hasStops = true;
        const bool radial = name == QLatin1String("radialGradient");
        if (!radial && name != QLatin1String("linearGradient")) {
            open.push_back(-1);
            continue;
        }
        open.push_back(int(gradients.size()));
        TSvgGradient g;
        g.radial = radial;
        g.id = attributes.value(QLatin1String("id")).toString();
        // SVG 2's plain href wins over xlink:href.
        std::optional<QString> plain, xlink;
        for (const QXmlStreamAttribute& a : attributes) {
            if (a.name() != QLatin1String("href")) continue;
            if (a.namespaceUri().isEmpty()) plain = a.value().trimmed().toString();
            else if (a.namespaceUri() == kXlinkNamespace) xlink = a.value().trimmed().toString();
            if (a.qualifiedName() == kRendererLink) g.rendererLink = true;
        }
        g.href = plain ? *plain : xlink.value_or(QString());
        auto own = [&](const char* attribute) -> std::optional<QString> {
            const QString v = attributes.value(QLatin1String(attribute)).trimmed().toString();
            return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
        };
        g.units = own("gradientUnits");
        g.transform = own("gradientTransform");
        g.spread = own("spreadMethod");
        for (const char* n : radial ? std::vector<const char*>(std::begin(kRadialNames), std::end(kRadialNames))
                                    : std::vector<const char*>(std::begin(kLinearNames), std::end(kLinearNames)))
            if (attributes.hasAttribute(QLatin1String(n)))
                g.values[QString::fromLatin1(n)] = attributes.value(QLatin1String(n)).toString();
        g.attributes = attributes;
        g.namespaces = xml.namespaceDeclarations();
        for (const QXmlStreamNamespaceDeclaration& d : g.namespaces)
            if (d.prefix() == QLatin1String("xlink")) g.bindsXlink = true;
        g.tagName = xml.qualifiedName().toString();
        g.tagEnd = qsizetype(xml.characterOffset());
        g.tagStart = text.lastIndexOf(u'<', g.tagEnd - 1);
        gradients.push_back(std::move(g));
    }
    if (xml.hasError() || gradients.empty()) return data;
    const std::vector<TResolved> resolved = Resolve(gradients);

    struct TEdit {
        qsizetype start, end;
        QString tag;
    };
    std::vector<TEdit> edits;
    // Inherited values are copied into every gradient that refers to them; a document that
    // refers to long values many times is left as it is rather than grown without bound.
    const qsizetype limit = text.size() * 4 + 65536;
    qsizetype size = text.size();
    for (size_t i = 0; i < gradients.size(); ++i) {
        const TSvgGradient& g = gradients[i];
        const TResolved& r = resolved[i];
        // The renderer reads each gradient's own tag only, so what it inherits is written into it.
        std::map<QString, std::optional<QString>> written;  // a value, or none to drop the attribute
        if (r.cyclic) {
            // Without its id, references to it find nothing and draw nothing.
            written[QStringLiteral("id")] = std::nullopt;
        } else {
            std::map<QString, QString> values = r.values[g.radial ? 1 : 0];
            const bool userSpace = r.units == QLatin1String("userSpaceOnUse");
            if (g.radial)
                for (const char* n : {"cx", "cy", "r"}) values.emplace(QString::fromLatin1(n), QStringLiteral("50%"));
            // Each value that is a percentage, or that the tag leaves to its reference or to the
            // default, is written out.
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
                written[n] = out;
            }
            if (r.units) written[QStringLiteral("gradientUnits")] = *r.units;
            if (r.transform) written[QStringLiteral("gradientTransform")] = *r.transform;
            if (r.spread) written[QStringLiteral("spreadMethod")] = *r.spread;
            // The renderer follows xlink:href for stops only, and not through every kind of
            // reference: it is pointed straight at the gradient whose stops are drawn, or
            // dropped when the gradient draws its own.
            if (!g.href.isEmpty() || g.rendererLink) {
                if (r.stops >= 0 && size_t(r.stops) != i) {
                    written[kRendererLink] = u'#' + gradients[size_t(r.stops)].id;
                    if (!g.rendererLink && !g.bindsXlink) written[QStringLiteral("xmlns:xlink")] = kXlinkNamespace;
                } else {
                    written[kRendererLink] = std::nullopt;
                }
            }
        }
        // The tag is written anew only where a value changes.
        bool changed = false;
        for (const auto& [n, v] : written) {
            const bool present = g.attributes.hasAttribute(n);
            changed = changed || (v ? !present || g.attributes.value(n) != *v : present);
        }
        if (!changed || g.tagStart < 0 || !QStringView(text).mid(g.tagStart + 1).startsWith(g.tagName)) continue;
        QString tag = u'<' + g.tagName;
        auto add = [&](QStringView n, QStringView v) {
            tag += u' ';
            tag += n;
            tag += QLatin1String("=\"");
            tag += Escaped(v);
            tag += u'"';
        };
        for (const QXmlStreamNamespaceDeclaration& d : g.namespaces)
            add(d.prefix().isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + d.prefix().toString(),
                d.namespaceUri());
        for (const QXmlStreamAttribute& a : g.attributes) {
            if (a.isDefault()) continue;
            const auto it = written.find(a.qualifiedName().toString());
            if (it == written.end()) {
                add(a.qualifiedName(), a.value());
            } else {
                if (it->second) add(it->first, *it->second);
                written.erase(it);
            }
        }
        for (const auto& [n, v] : written)
            if (v) add(n, *v);
        tag += QStringView(text).mid(g.tagStart, g.tagEnd - g.tagStart).endsWith(QLatin1String("/>"))
                   ? QLatin1String("/>")
                   : QLatin1String(">");
        size += tag.size() - (g.tagEnd - g.tagStart);
        if (size > limit) return data;
        edits.push_back({g.tagStart, g.tagEnd, std::move(tag)});
    }
    if (edits.empty()) return data;
    QString out;
    out.reserve(size);
    qsizetype at = 0;
    for (const TEdit& e : edits) {
        out += QStringView(text).mid(at, e.start - at);
        out += e.tag;
        at = e.end;
    }
    out += QStringView(text).mid(at);
    return out.toUtf8();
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
