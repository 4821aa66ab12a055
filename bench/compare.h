#pragma once
// The check every comparing benchmark makes before it times anything: both sides produced the
// same picture.
#include "platform/bitmap.h"

#include <QDir>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPair>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <cstdlib>
#include <cstring>

namespace glint::bench {

// A 32-bit bitmap (straight alpha) as an ARGB32 picture.
inline QImage ToQImage(const TBitmap& bitmap)
{
    QImage out(bitmap.Width(), bitmap.Height(), QImage::Format_ARGB32);
    for (int y = 0; y < bitmap.Height(); ++y) std::memcpy(out.scanLine(y), bitmap.ScanLine(y), size_t(bitmap.Width()) * 4);
    return out;
}

// Empty when the pictures have the same size and, after both are taken to straight ARGB, each
// channel differs by at most tolerance, the colour of pixels whose alpha is 0 on both sides left
// out (readers differ in what such a pixel keeps and it shows nowhere); else what differs first.
// When either side holds premultiplied pixels, both are compared premultiplied: what the other
// side's straight colour loses there is the premultiplied side's own rounding.
inline QString DiffPictures(const QImage& ours, const QImage& theirs, int tolerance = 0)
{
    if (ours.size() != theirs.size())
        return QStringLiteral("%1 x %2 against %3 x %4")
            .arg(ours.width()).arg(ours.height()).arg(theirs.width()).arg(theirs.height());
    const bool premultiplied = ours.format() == QImage::Format_ARGB32_Premultiplied ||
                               theirs.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage::Format format = premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32;
    const QImage a = ours.convertToFormat(format), b = theirs.convertToFormat(format);
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (p[x] == q[x] || (qAlpha(p[x]) == 0 && qAlpha(q[x]) == 0)) continue;
            const QRgb u = p[x], v = q[x];
            if (std::abs(qAlpha(u) - qAlpha(v)) <= tolerance && std::abs(qRed(u) - qRed(v)) <= tolerance &&
                std::abs(qGreen(u) - qGreen(v)) <= tolerance && std::abs(qBlue(u) - qBlue(v)) <= tolerance)
                continue;
            return QStringLiteral("%1 x %2 at %3, %4: %5 against %6")
                .arg(a.width()).arg(a.height()).arg(x).arg(y)
                .arg(u, 8, 16, QChar(u'0')).arg(v, 8, 16, QChar(u'0'));
        }
    }
    return {};
}

// The mean absolute difference per channel of two pictures of one size, both premultiplied;
// -1 when the sizes differ. For sides whose filters differ, so that no pixel matches exactly.
inline double MeanDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull()) return -1;
    const QImage p = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage q = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double sum = 0;
    for (int y = 0; y < p.height(); ++y) {
        const uchar* u = p.constScanLine(y);
        const uchar* v = q.constScanLine(y);
        for (int i = 0; i < p.width() * 4; ++i) sum += std::abs(int(u[i]) - int(v[i]));
    }
    return sum / (double(p.width()) * p.height() * 4);
}

// Empty when Pillow reads the same pictures from every pair of files (same size, same alpha,
// same colour wherever alpha is not 0); else the first pair that differs and how, or why Pillow
// could not run.
inline QString PillowSameFiles(const QList<QPair<QString, QString>>& pairs)
{
    static const char* script =
        "import sys\n"
        "from PIL import Image\n"
        "for line in sys.stdin:\n"
        "    a, b = line.rstrip('\\n').split('\\t')\n"
        "    x, y = Image.open(a).convert('RGBA'), Image.open(b).convert('RGBA')\n"
        "    if x.size != y.size:\n"
        "        sys.exit(a + ': size %s against %s' % (x.size, y.size))\n"
        "    p, q = x.tobytes(), y.tobytes()\n"
        "    if p != q:\n"
        "        for i in range(0, len(p), 4):\n"
        "            if p[i + 3] != q[i + 3] or (p[i + 3] and p[i:i + 3] != q[i:i + 3]):\n"
        "                sys.exit(a + ': pixel %d differs' % (i // 4))\n";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script)});
    if (!python.waitForStarted(30000)) return QStringLiteral("/usr/bin/python3 did not start (python3-pil)");
    QByteArray lines;
    for (const auto& [a, b] : pairs) lines += (a + u'\t' + b + u'\n').toUtf8();
    python.write(lines);
    python.closeWriteChannel();
    if (!python.waitForFinished(600000)) return QStringLiteral("Pillow did not finish");
    if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return "Pillow: " + QString::fromLocal8Bit(python.readAllStandardError()).trimmed();
    return {};
}

// Empty when icotool's files ("ITEM_INDEX_WxHxD.png") and ours ("ITEM-WxH.png", with depthNames
// "ITEM-WxHxDb.png") are as many and hold the same pictures, as Qt and as Pillow read them; else what differs first.
inline QString SameExportOutput(const QString& ours, const QString& icotool, int images, bool depthNames = false) {
    const QStringList theirs = QDir(icotool).entryList({"*.png"});
    const int mine = int(QDir(ours).entryList({"*.png"}).size());
    if (theirs.size() != images || mine != images)
        return QStringLiteral("%1 images, icotool wrote %2 files, we %3").arg(images).arg(theirs.size()).arg(mine);
    static const QRegularExpression name(QStringLiteral("^(.*)_\\d+_(\\d+)x(\\d+)x(\\d+)\\.png$"));
    QList<QPair<QString, QString>> pairs;
    for (const QString& file : theirs) {
        const auto m = name.match(file);
        if (!m.hasMatch()) return "unexpected name " + file;
        const QString our = depthNames ? QStringLiteral("%1/%2-%3x%4x%5b.png").arg(ours, m.captured(1), m.captured(2), m.captured(3), m.captured(4))
                                       : QStringLiteral("%1/%2-%3x%4.png").arg(ours, m.captured(1), m.captured(2), m.captured(3));
        const QString differs = DiffPictures(QImage(our), QImage(icotool + u'/' + file));
        if (!differs.isEmpty()) return file + ": " + differs;
        pairs.append({our, icotool + u'/' + file});
    }
    return PillowSameFiles(pairs);
}

// The same for icons as modules ship them, which may hold one size several times at one depth
// and whose PNG images icotool names by the PNG's bits a pixel: ours named "ITEM-WxHxDb.png",
// the repeats "ITEM-WxHxDbN.png". The files of each item and size are paired by picture: each of
// icotool's, in its index order, with the first of ours not yet paired that Qt reads the same.
inline QString SameExportOutputBySize(const QString& ours, const QString& icotool, int images) {
    const QStringList theirs = QDir(icotool).entryList({"*.png"});
    const QStringList mine = QDir(ours).entryList({"*.png"});
    if (theirs.size() != images || mine.size() != images)
        return QStringLiteral("%1 images, icotool wrote %2 files, we %3").arg(images).arg(theirs.size()).arg(mine.size());
    static const QRegularExpression theirName(QStringLiteral("^(.*)_(\\d+)_(\\d+)x(\\d+)x\\d+\\.png$"));
    static const QRegularExpression ourName(QStringLiteral("^(.*)-(\\d+)x(\\d+)x\\d+b\\d*\\.png$"));
    // Item and size: our files, and icotool's by index.
    QMap<QString, QStringList> ourFiles;
    QMap<QString, QMap<int, QString>> theirFiles;
    for (const QString& file : mine) {
        const auto m = ourName.match(file);
        if (!m.hasMatch()) return "unexpected name of ours " + file;
        ourFiles[m.captured(1) + u'/' + m.captured(2) + u'x' + m.captured(3)] << file;
    }
    for (const QString& file : theirs) {
        const auto m = theirName.match(file);
        if (!m.hasMatch()) return "unexpected name " + file;
        theirFiles[m.captured(1) + u'/' + m.captured(3) + u'x' + m.captured(4)][m.captured(2).toInt()] = file;
    }
    QList<QPair<QString, QString>> pairs;
    for (auto group = theirFiles.cbegin(); group != theirFiles.cend(); ++group) {
        QStringList left = ourFiles.value(group.key());
        if (left.size() != group->size())
            return QStringLiteral("%1: icotool wrote %2 images, we %3").arg(group.key()).arg(group->size()).arg(left.size());
        for (const QString& file : *group) {
            const QImage picture(icotool + u'/' + file);
            QString differs;
            qsizetype match = -1;
            for (qsizetype k = 0; k < left.size() && match < 0; ++k) {
                const QString d = DiffPictures(QImage(ours + u'/' + left[k]), picture);
                if (d.isEmpty()) match = k;
                else if (differs.isEmpty()) differs = left[k] + ": " + d;
            }
            if (match < 0) return file + QStringLiteral(": none of ours is the same (") + differs + u')';
            pairs.append({ours + u'/' + left.takeAt(match), icotool + u'/' + file});
        }
    }
    return PillowSameFiles(pairs);
}

} // namespace glint::bench
