// Project files both ways against a struct-only Python reader and writer whose images come from
// icotool: every field we read is what the script wrote, every field we write is what it reads.
#include "graphics/bitmapops.h"
#include "iconformats/iconproject.h"
#include "support/Oracle.h"
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace glint {
namespace {

// Passes project files back and forth between the program and a Python script and compares what
// each side sees. The script writes a file and reports its fields as JSON; the project class loads
// that file, and Describe puts the loaded fields into the same JSON form. The project is then
// saved and read by the script, by a second project object and by the icon loader. Each step takes
// the file of the step before, so their order matters.
const QString Tool = QStringLiteral(GLINT_SOURCE_DIR "/tests/iconformats/icpr_tool.py");

QJsonObject Script(const QStringList& args) {
    QByteArray out;
    // A run that fails gives an empty object, and so does output that is not JSON; callers must
    // check for that, or two empty results would compare as equal.
    if (!test::RunOracle(QStringLiteral("/usr/bin/python3"), QStringList{Tool} + args, "python3-pil icoutils", &out))
        return {};
    return QJsonDocument::fromJson(out).object();
}

// The project's fields in the script's form.
QJsonObject Describe(const TIconProject& project) {
    QJsonArray images;
    for (const auto& image : project.Icon().Images()) {
        // The directory entry is compared in its encoded bytes, so each field of it counts without
        // being listed here.
        uint8_t entry[TIconDirEntry::Size];
        image->Entry().Encode(entry);
        images.append(QJsonObject{
            {"entry", QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(entry), sizeof entry).toHex())},
            {"sha1", QString::fromLatin1(QCryptographicHash::hash(image->Data(), QCryptographicHash::Sha1).toHex())},
            {"hx", image->HotSpotX},
            {"hy", image->HotSpotY}});
    }
    QJsonArray stacks;
    for (int i = 0; i < project.StackCount(); ++i) {
        QJsonArray layers;
        const TIconLayersList& stack = project.Stack(i);
        for (int j = 0; j < stack.Count(); ++j) {
            const TIconLayer& l = *stack.GetLayer(j);
            QJsonArray pixels;
            // Pixels are unsigned 32-bit values such as 0xFFFFFFFF, too large for an int. A double
            // holds them exactly.
            for (int y = 0; y < l.Bitmap().Height(); ++y)
                for (int x = 0; x < l.Bitmap().Width(); ++x) pixels.append(double(GetPixel32(l.Bitmap(), x, y)));
            // With an opacity of 0 there is no shadow, and its shift and size are reported as 0
            // whatever the layer holds.
            const bool shadow = l.ShadowOpacity != 0;
            layers.append(QJsonObject{{"w", l.Bitmap().Width()},
                                      {"h", l.Bitmap().Height()},
                                      {"pixels", pixels},
                                      {"name", l.Name},
                                      {"transparency", l.Transparency},
                                      {"shadowOpacity", l.ShadowOpacity},
                                      {"shiftX", shadow ? l.ShadowShiftX : 0},
                                      {"shiftY", shadow ? l.ShadowShiftY : 0},
                                      {"shadowSize", shadow ? l.ShadowSize : 0},
                                      {"posX", l.PositionX},
                                      {"posY", l.PositionY},
                                      {"reserved", l.Reserved},
                                      {"hidden", l.Hidden}});
        }
        stacks.append(layers);
    }
    return QJsonObject{{"images", images}, {"stacks", stacks}};
}

TEST(IcprInterop, ScriptFilesReadToTheirFields) {
    QTemporaryDir dir;
    // The flag goes to the script and into the file names, so the three rounds do not overwrite
    // each other's files in the shared directory.
    for (int flag : {0, 1, 4}) {
        SCOPED_TRACE(flag);
        const QString file = dir.filePath(QStringLiteral("script%1.icpr").arg(flag));
        const QJsonObject written = Script({"write", file, QString::number(flag), dir.path()});
        // Stops here if the script did not run, before the program tries to load a file that may
        // not exist.
        ASSERT_FALSE(written.isEmpty());
        ASSERT_EQ(written["images"].toArray().size(), 2);

        TIconProject project;
        project.LoadFromFile(file);
        const QJsonObject read = Describe(project);
        EXPECT_EQ(read["images"], written["images"]);
        EXPECT_EQ(read["stacks"], written["stacks"]);

        // Our file of the same project: what the script reads back is what we hold.
        const QString ours = dir.filePath(QStringLiteral("ours%1.icpr").arg(flag));
        project.SaveToFile(ours);
        const QJsonObject back = Script({"read", ours});
        EXPECT_EQ(back["images"], read["images"]);
        EXPECT_EQ(back["stacks"], read["stacks"]);
        // A file with flag 4 therefore comes back with flag 1, which is why its bytes are not
        // compared with the script's file further down.
        EXPECT_EQ(back["flag"].toInt(), flag == 0 ? 0 : 1); // hot spots decide, not the old flag
        // Eight hex digits stand for four zero bytes, present only when the flag is not 0.
        EXPECT_EQ(back["extension"].toString(), flag == 0 ? QString() : QStringLiteral("00000000"));
        // Flags 0 and 1 are written exactly as the script writes them.
        if (flag != 4) EXPECT_EQ(test::ReadWholeFile(ours), test::ReadWholeFile(file));

        TIconProject again;
        again.LoadFromFile(ours);
        const QString twice = dir.filePath(QStringLiteral("twice%1.icpr").arg(flag));
        // Loading and saving once more must change nothing. This holds for flag 4 too, since the
        // first save has already replaced the old flag.
        again.SaveToFile(twice);
        EXPECT_EQ(test::ReadWholeFile(twice), test::ReadWholeFile(ours));

        TIcon icon;
        // This loader fills a plain icon, without the layer stacks, so only images and hot spots
        // are left to compare.
        LoadIconFromProjectFile(icon, ours);
        ASSERT_EQ(icon.Images().Count(), 2);
        EXPECT_EQ(icon.Images()[0]->Data(), project.Icon().Images()[0]->Data());
        // Files with flag 0 carry no hot spots, so they load as 0; in the other two rounds the
        // value is 3.
        EXPECT_EQ(icon.Images()[0]->HotSpotX, flag == 0 ? 0 : 3);
        // The PNG image comes over as a copy: unpacked, flagged packed.
        EXPECT_TRUE(icon.Images()[1]->Packed);
        // The width shows that the image's size is known after the copy.
        EXPECT_EQ(icon.Images()[1]->GetWidth(), 24);
    }
}

} // namespace
} // namespace glint
