// ANI files both ways against a struct-only Python writer and walker whose frames are cursors
// made by icotool: we read the frames to what icotool extracts, and the script and icotool
// read our files to what we hold.
#include "iconformats/animatedcursor.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"
#include "support/Oracle.h"
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace glint {
namespace {

const QString Tool = QStringLiteral(GLINT_SOURCE_DIR "/tests/iconformats/ani_tool.py");

QJsonObject Script(const QStringList& args) {
    QByteArray out;
    if (!test::RunOracle(QStringLiteral("/usr/bin/python3"), QStringList{Tool} + args, "python3-pil icoutils", &out))
        return {};
    return QJsonDocument::fromJson(out).object();
}

std::vector<int> Ints(const QJsonValue& v) {
    std::vector<int> out;
    for (const QJsonValue& x : v.toArray()) out.push_back(x.toInt());
    return out;
}

std::vector<int> Items(const TListLongint& list) {
    std::vector<int> v;
    for (int i = 0; i < list.Count(); ++i) v.push_back(list.GetItem(i));
    return v;
}

// The first image of a cursor file as icotool extracts it, and its listed hot spot.
QImage Extracted(const QString& cur, const QString& scratch, QPoint* hotSpot) {
    QByteArray listed;
    test::RunOracle("icotool", {"-l", cur}, "icoutils", &listed);
    const auto m = QRegularExpression("--hotspot-x=(\\d+) --hotspot-y=(\\d+)").match(QString::fromLatin1(listed));
    *hotSpot = m.hasMatch() ? QPoint(m.captured(1).toInt(), m.captured(2).toInt()) : QPoint(-1, -1);
    const QString png = scratch + "/extracted.png";
    QFile::remove(png);
    test::RunOracle("icotool", {"-x", "-i", "1", "-o", png, cur}, "icoutils");
    return QImage(png).convertToFormat(QImage::Format_ARGB32);
}

// The image with straight alpha: 32-bit images as stored, other depths opaque but where the
// AND mask is set (icotool picks the depth by the colours it finds).
QImage Pixels(const TIconImage& image) {
    TBitmap colour, mask;
    image.Render(nullptr, &colour, 0, &mask);
    QImage out = BitmapToQImage(colour).convertToFormat(QImage::Format_ARGB32);
    if (image.GetBitsPerPixel() == 32) return out;
    const QImage m = BitmapToQImage(mask).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            if (m.pixel(x, y) == qRgb(255, 255, 255)) out.setPixel(x, y, 0);
    return out;
}

// Equal where the picture shows anything; transparent pixels need only agree on that.
void ExpectSamePicture(const QImage& a, const QImage& b) {
    ASSERT_EQ(a.size(), b.size());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (qAlpha(a.pixel(x, y)) == 0 && qAlpha(b.pixel(x, y)) == 0) continue;
            EXPECT_EQ(a.pixel(x, y), b.pixel(x, y)) << x << "," << y;
        }
}

TEST(AniInterop, BothDirections) {
    struct Case {
        const char* variant;
        QStringList tags;
        bool rateChunk;
        int flags;
    };
    const Case cases[] = {
        {"full", {"LIST", "INFO", "INAM", "IART", "anih", "rate", "seq ", "LIST", "fram", "icon", "icon", "icon"}, true, 3},
        {"upper", {"anih", "seq ", "LIST", "fram", "icon", "icon", "icon"}, false, 3}, // step 0 shows frame 2
        {"bare", {"anih", "seq ", "LIST", "fram", "icon", "icon", "icon"}, false, 1},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        const QString file = dir.filePath(QStringLiteral("%1.ani").arg(c.variant));
        const QJsonObject written = Script({"write", file, dir.path(), c.variant});
        ASSERT_FALSE(written.isEmpty());

        TAnimatedCursor cursor;
        cursor.LoadFromFile(file);
        EXPECT_EQ(cursor.Title, written["title"].toString());
        EXPECT_EQ(cursor.Artist, written["artist"].toString());
        EXPECT_EQ(Items(cursor.Sequence), Ints(written["steps"]));
        EXPECT_EQ(Items(cursor.Rates), Ints(written["rates"]));
        const QJsonArray frames = written["frames"].toArray();
        ASSERT_EQ(cursor.GetFrameCount(), frames.size());
        for (int i = 0; i < frames.size(); ++i) {
            const QJsonObject f = frames[i].toObject();
            const TIconImage* image = cursor.GetFrameImage(i);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->HotSpotX, f["hx"].toInt());
            EXPECT_EQ(image->HotSpotY, f["hy"].toInt());
            QPoint hot;
            ExpectSamePicture(Pixels(*image), Extracted(f["cur"].toString(), dir.path(), &hot));
        }

        const QString ours = dir.filePath(QStringLiteral("ours-%1.ani").arg(c.variant));
        cursor.SaveToFile(ours);
        const QJsonObject walked = Script({"read", ours, dir.path()});
        ASSERT_FALSE(walked.isEmpty());
        EXPECT_TRUE(walked["riffSizeOk"].toBool());
        QStringList tags;
        for (const QJsonValue& t : walked["tags"].toArray()) tags << t.toString();
        EXPECT_EQ(tags, c.tags);
        for (const QJsonValue& v : walked["info"].toArray()) {
            const QJsonObject info = v.toObject();
            EXPECT_TRUE(info["zero"].toBool());
            if (info["size"].toInt() % 2) EXPECT_TRUE(info["pad"].toBool());
        }
        const std::vector<int> anih = Ints(walked["anih"]);
        ASSERT_EQ(anih.size(), 9u);
        EXPECT_EQ(anih[0], 36);
        EXPECT_EQ(anih[1], 3);
        EXPECT_EQ(anih[2], int(Ints(written["steps"]).size()));
        EXPECT_EQ(anih[7], Ints(written["rates"])[0]);
        EXPECT_EQ(anih[8], c.flags);
        EXPECT_EQ(walked["rates"].isArray(), c.rateChunk);
        if (c.rateChunk) EXPECT_EQ(Ints(walked["rates"]), Ints(written["rates"]));
        EXPECT_EQ(Ints(walked["steps"]), Ints(written["steps"]));
        const QJsonArray cut = walked["frames"].toArray();
        ASSERT_EQ(cut.size(), 3);
        for (int i = 0; i < 3; ++i) {
            // Each frame written with the hot spot it was read with, whichever frame step 0 shows.
            const QJsonObject f = frames[i].toObject();
            QPoint hot;
            const QImage extracted = Extracted(cut[i].toObject()["cur"].toString(), dir.path(), &hot);
            EXPECT_EQ(hot, QPoint(f["hx"].toInt(), f["hy"].toInt()));
            ExpectSamePicture(Pixels(*cursor.GetFrameImage(i)), extracted);
        }
    }
}

} // namespace
} // namespace glint
