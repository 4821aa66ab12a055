// Saving by the chosen type-list entry, each file read back by an independent tool.
#include "appbase/model/commondialogs_save.h"

#include "iconformats/icon.h"
#include "iconformats/aniproject.h"
#include "iconformats/iconimage.h"
#include "iconformats/picturewriters.h"
#include "platform/bitmap.h"
#include "appbase/model/settings.h"
#include "support/Oracle.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

// A 32-bit image: opaque red left half, fully transparent right half.
std::unique_ptr<TIconImage> Image32(int size)
{
    // A 32-bit row holds blue, green, red and alpha in that order, so 0, 0, 255, 255 is opaque red
    // and four zeros are a fully transparent pixel.
    TBitmap b(size, size, pf32bit);
    for (int y = 0; y < size; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < size; ++x, row += 4) {
            const bool left = x < size / 2;
            row[0] = 0, row[1] = 0, row[2] = left ? 255 : 0, row[3] = left ? 255 : 0;
        }
    }
    // A temporary icon turns the bitmap into an image, which is then taken out again. The returned
    // pointer owns it, so it outlives the holder.
    TIcon holder;
    holder.Images().AddBitmap(b, nullptr, 80);
    return holder.Images().DeleteAt(0, false);
}

// A 4-bit image of palette entry 1 with its top row transparent.
std::unique_ptr<TIconImage> Image4(int size)
{
    // Two pixels share a byte at this depth, so filling with 0x11 sets both halves to entry 1.
    TBitmap colour(size, size, pf4bit);
    for (int y = 0; y < size; ++y)
        std::memset(colour.ScanLine(y), 0x11, size_t(colour.RowBytes()));
    // A set mask bit means transparent. Only row 0 is filled, which gives later tests one
    // transparent row above opaque ones.
    TBitmap mask(size, size, pf1bit);
    std::memset(mask.ScanLine(0), 0xFF, size_t(mask.RowBytes()));
    TIcon holder;
    holder.Images().AddBitmapKeepDepth(colour, &mask);
    return holder.Images().DeleteAt(0, false);
}

// The order of the images matters to the tests: the 32 x 32 one is at index 0, which is the one
// picture formats write, and icotool lists the 16 x 16 one as index 2. Only the first image gets
// the hot spot 3, 4, and it gets it in a plain icon too, so that saving an icon as a cursor or XBM
// has something to start from.
std::unique_ptr<TIcon> TwoImageIcon(bool cursor)
{
    auto icon = cursor ? std::unique_ptr<TIcon>(std::make_unique<TAdvancedCursor>())
                       : std::make_unique<TIcon>();
    icon->Images().Add(Image32(32));
    icon->Images().Add(Image4(16));
    icon->Images().Get(0)->HotSpotX = 3;
    icon->Images().Get(0)->HotSpotY = 4;
    return icon;
}

// Returns the first line of the answer only, so a file with several frames or layers is judged by
// its first. A failed run is recorded with EXPECT because ASSERT cannot be used in a function that
// returns a value; the caller then compares whatever text came back.
QString Identify(const QString& path)
{
    QByteArray out;
    EXPECT_TRUE(test::RunOracle(QStringLiteral("identify-im6.q16"),
                                {QStringLiteral("-format"), QStringLiteral("%m %w %h %z %A\\n"), path},
                                "imagemagick", &out));
    return QString::fromLatin1(out).split(QLatin1Char('\n')).value(0).trimmed();
}

// Returns the whole listing, one line for each image in the file, so callers can count how many
// images carry a given hot spot.
QString IcoList(const QString& path)
{
    QByteArray out;
    EXPECT_TRUE(test::RunOracle(QStringLiteral("icotool"), {QStringLiteral("-l"), path}, "icoutils", &out));
    return QString::fromLatin1(out).trimmed();
}

// Gives each test its own folder, removed with the fixture. AskHotSpotQuestion is a global hook,
// and several tests put lambdas in it that refer to their own locals. It is therefore emptied
// before and after each test, so that no later save calls into a test that has ended. An empty
// hook means that no question is put.
class SaveByFormat : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        AskHotSpotQuestion = {};
    }
    void TearDown() override { AskHotSpotQuestion = {}; }
    QString Path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    // The program's default background colours unless a test sets its own.
    TColorSettings backgrounds;
};

// Every picture row of the icon list, for an icon and for a cursor document: the image written
// is the first (32 x 32, 32-bit with alpha), the identify line names format, size, depth, alpha.
TEST_F(SaveByFormat, PictureRowsReadBackByImageMagick)
{
    struct Row {
        const char* ext;
        const char* expected; // regular expression over "FORMAT W H DEPTH ALPHA"
    };
    const Row rows[] = {
        {"png", "^PNG 32 32 8 (True|Blend)$"},
        {"bmp", "^BMP3? 32 32 8 (True|Blend)$"},
        {"jpg", "^JPEG 32 32 8 (False|Undefined)$"},
        {"gif", "^GIF 32 32 8 (True|Blend)$"},
        // The composite is flattened over white; the layers keep the alpha.
        {"psd", "^PSD 32 32 8 False$"},
        {"tga", "^TGA 32 32 8 (True|Blend)$"},
        {"xpm", "^XPM 32 32 8 (True|Blend)$"},
        {"xbm", "^XBM 32 32 (1|8) False$"},
        {"wbmp", "^WBMP 32 32 \\d+ False$"},
    };
    for (bool cursor : {false, true}) {
        const auto icon = TwoImageIcon(cursor);
        // Accepts the offered hot spot unchanged. Formats that ask need a true answer, since false
        // cancels the save.
        AskHotSpotQuestion = [](uint32_t&) { return true; };
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.ext) + (cursor ? " cursor" : " icon"));
            // The name goes in without an extension and is passed by reference: the save call
            // changes it to the name really written, for example out0 to out0.png. The digit is
            // the cursor flag, which keeps the two passes from reading each other's files.
            QString name = Path(QStringLiteral("out%1").arg(cursor));
            if (cursor)
                SaveCursorAsFormat(icon.get(), nullptr, QLatin1String(row.ext), QStringLiteral("R"), name, backgrounds, kXpmDefaultCharType);
            else
                SaveIconAsFormat(icon.get(), nullptr, QLatin1String(row.ext), QStringLiteral("R"), false, name, backgrounds, kXpmDefaultCharType);
            EXPECT_EQ(name, Path(QStringLiteral("out%1.").arg(cursor)) + QLatin1String(row.ext));
            EXPECT_TRUE(QRegularExpression(QLatin1String(row.expected)).match(Identify(name)).hasMatch())
                << Identify(name).toStdString();
        }
    }
}

TEST_F(SaveByFormat, IconAndCursorFilesReadBackByIcotool)
{
    const auto icon = TwoImageIcon(false);
    const QRegularExpression icon32(QStringLiteral("--icon --index=1 --width=32 --height=32 --bit-depth=32"));
    const QRegularExpression icon16(QStringLiteral("--index=2 --width=16 --height=16 --bit-depth=4"));

    QString ico = Path(QStringLiteral("a"));
    // The name becomes a.ico, which the listing then reads. Both images must be there, each at its
    // own depth.
    SaveIconAsFormat(icon.get(), nullptr, QStringLiteral("ico"), {}, false, ico, backgrounds, kXpmDefaultCharType);
    EXPECT_TRUE(icon32.match(IcoList(ico)).hasMatch()) << IcoList(ico).toStdString();
    EXPECT_TRUE(icon16.match(IcoList(ico)).hasMatch());

    // The question starts from the first image's hot spot and its answer goes to every image.
    uint32_t offered = 0;
    AskHotSpotQuestion = [&](uint32_t& hs) {
        offered = hs;
        // The pair is packed into one number, y in the high word and x in the low word. This
        // answer is therefore x = 5, y = 7, and the offered 4u << 16 | 3u is the first image's 3,
        // 4.
        hs = 7u << 16 | 5u;
        return true;
    };
    QString cur = Path(QStringLiteral("b"));
    SaveIconAsFormat(icon.get(), nullptr, QStringLiteral("cur"), {}, true, cur, backgrounds, kXpmDefaultCharType);
    EXPECT_EQ(offered, 4u << 16 | 3u);
    const QString listed = IcoList(cur);
    // A count of two shows that both images became cursor images. The second one never had the hot
    // spot 3, 4, so finding 5, 7 twice shows that the answer replaces what each image held.
    EXPECT_EQ(listed.count(QStringLiteral("--cursor")), 2) << listed.toStdString();
    EXPECT_EQ(listed.count(QStringLiteral("--hotspot-x=5 --hotspot-y=7")), 2) << listed.toStdString();

    // Cancel writes nothing and empties the name.
    AskHotSpotQuestion = [](uint32_t&) { return false; };
    QString cancelled = Path(QStringLiteral("c"));
    SaveIconAsFormat(icon.get(), nullptr, QStringLiteral("cur"), {}, true, cancelled, backgrounds, kXpmDefaultCharType);
    EXPECT_TRUE(cancelled.isEmpty());
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("c.cur"))));

    // A cursor document chosen with the icon entry is still a cursor file, hot spots kept.
    const auto cursor = TwoImageIcon(true);
    QString asIco = Path(QStringLiteral("d"));
    // The hook set for the cancelled save still answers false here. The file is written all the
    // same and with its own hot spot, so this road does not depend on the question.
    SaveCursorAsFormat(cursor.get(), nullptr, QStringLiteral("ico"), {}, asIco, backgrounds, kXpmDefaultCharType);
    EXPECT_TRUE(asIco.endsWith(QLatin1String("d.ico")));
    EXPECT_TRUE(IcoList(asIco).contains(QStringLiteral("--cursor --index=1 --width=32 --height=32 --bit-depth=32 "
                                                        "--palette-size=0 --hotspot-x=3 --hotspot-y=4")))
        << IcoList(asIco).toStdString();
}

TEST_F(SaveByFormat, XbmCarriesTheHotSpot)
{
    const auto icon = TwoImageIcon(false);
    QString name = Path(QStringLiteral("h"));
    // No question is set and the flag before the name is false, so the hot spot comes straight
    // from the first image: 3 and 4.
    SaveIconAsFormat(icon.get(), nullptr, QStringLiteral("xbm"), {}, false, name, backgrounds, kXpmDefaultCharType);
    const QString text = QString::fromLatin1(test::ReadWholeFile(name));
    EXPECT_TRUE(text.contains(QStringLiteral("_x_hot 3")) && text.contains(QStringLiteral("_y_hot 4")))
        << text.left(200).toStdString();
    // Cursor documents always ask.
    AskHotSpotQuestion = [](uint32_t& hs) { return hs = 9u << 16 | 8u, true; };
    QString asked = Path(QStringLiteral("i"));
    // The same plain icon goes through the cursor road this time. The comma in the hook above
    // first stores the answer and then returns true, so the file must show 8 and 9 and no longer 3
    // and 4.
    SaveCursorAsFormat(icon.get(), nullptr, QStringLiteral("xbm"), {}, asked, backgrounds, kXpmDefaultCharType);
    const QString askedText = QString::fromLatin1(test::ReadWholeFile(asked));
    EXPECT_TRUE(askedText.contains(QStringLiteral("_x_hot 8")) && askedText.contains(QStringLiteral("_y_hot 9")));
}

// Images read from a Mac icon carry the Mac marks in their hot-spot pair: no cursor road takes
// them for a hot spot. The question is offered 0, 0; without a question, and for a cursor
// document holding such images, the file gets 0, 0 too.
TEST_F(SaveByFormat, MacMarksAreNeverACursorsHotSpot)
{
    // Both kinds of mark are covered, one on each image, in an icon and in a cursor document. The
    // first images started with the hot spot 3, 4, so a file that shows anything but 0, 0 has
    // taken over either an old hot spot or a mark.
    auto icon = TwoImageIcon(false);
    icon->Images().Get(0)->SetIcns2xFlag(true);
    icon->Images().Get(1)->SetIcnsFlag(true);
    auto cursor = TwoImageIcon(true);
    cursor->Images().Get(0)->SetIcns2xFlag(true);
    cursor->Images().Get(1)->SetIcnsFlag(true);
    const QString zero = QStringLiteral("--hotspot-x=0 --hotspot-y=0");

    // Starts at 1 so that the 0 expected below can only come from the hook having been called.
    uint32_t offered = 1;
    AskHotSpotQuestion = [&](uint32_t& hs) {
        offered = hs;
        return true;
    };
    QString asked = Path(QStringLiteral("asked"));
    SaveIconAsFormat(icon.get(), nullptr, QStringLiteral("cur"), {}, true, asked, backgrounds, kXpmDefaultCharType);
    EXPECT_EQ(offered, 0u);
    EXPECT_EQ(IcoList(asked).count(zero), 2) << IcoList(asked).toStdString();

    // Without a hook and with the flag off, the images go out with no answer to cover their marks,
    // so the zeros must come from the save code itself.
    AskHotSpotQuestion = {};
    QString unasked = Path(QStringLiteral("unasked"));
    SaveIconAsFormat(icon.get(), nullptr, QStringLiteral("cur"), {}, false, unasked, backgrounds, kXpmDefaultCharType);
    EXPECT_EQ(IcoList(unasked).count(zero), 2) << IcoList(unasked).toStdString();
    QString held = Path(QStringLiteral("held"));
    SaveCursorAsFormat(cursor.get(), nullptr, QStringLiteral("cur"), {}, held, backgrounds, kXpmDefaultCharType);
    EXPECT_EQ(IcoList(held).count(zero), 2) << IcoList(held).toStdString();
    // The icon keeps its marks for a later Mac icon save.
    EXPECT_TRUE(icon->Images().Get(0)->GetIcns2xFlag());
}

// Images a Mac icon cannot hold are named to the user once the file is written.
TEST_F(SaveByFormat, MacIconNamesTheImagesLeftOut)
{
    // The 32 x 32 and 16 x 16 images fit a Mac icon, and the 20 x 24 one does not because it is
    // not square.
    auto icon = TwoImageIcon(false);
    TBitmap odd(20, 24, pf32bit);
    icon->Images().AddBitmap(odd, nullptr, 0);
    QStringList notices;
    SaveNotice = [&](const QString& text) { notices << text; };
    QString name = Path(QStringLiteral("m"));
    SaveIconAsFormat(icon.get(), nullptr, QStringLiteral("icns"), {}, false, name, backgrounds, kXpmDefaultCharType);
    // A second save with only fitting images must add no notice. That is why the list is compared
    // as a whole further down: one entry, which names the file without its folder.
    QString again = Path(QStringLiteral("n"));
    SaveIconAsFormat(TwoImageIcon(false).get(), nullptr, QStringLiteral("icns"), {}, false, again, backgrounds, kXpmDefaultCharType);
    // The hook refers to the local list and the fixture does not reset it, so it has to be emptied
    // before the test ends.
    SaveNotice = {};
    EXPECT_EQ(notices, QStringList{QStringLiteral("These images were left out of m.icns:\n20x24, 32 bpp: Mac icon images are square")});
    EXPECT_TRUE(QFile::exists(name));
}

TEST_F(SaveByFormat, MacIconListedByIcns2png)
{
    const auto icon = TwoImageIcon(false);
    QString name = Path(QStringLiteral("m"));
    SaveIconAsFormat(icon.get(), nullptr, QStringLiteral("icns"), {}, false, name, backgrounds, kXpmDefaultCharType);
    QByteArray out;
    // ASSERT is used because the listing has nothing to check if the tool did not run.
    ASSERT_TRUE(test::RunOracle(QStringLiteral("icns2png"), {QStringLiteral("-l"), name}, "icnsutils", &out));
    EXPECT_TRUE(out.contains("32x32")) << out.constData();
}

// The script's hex block decoded back into an icon file that icotool lists.
TEST_F(SaveByFormat, ResourceScriptHoldsTheIcon)
{
    for (bool cursor : {false, true}) {
        const auto icon = TwoImageIcon(cursor);
        QString rc = Path(QStringLiteral("s%1").arg(cursor));
        if (cursor)
            SaveCursorAsFormat(icon.get(), nullptr, QStringLiteral("rc"), QStringLiteral("MYRES"), rc, backgrounds, kXpmDefaultCharType);
        else
            SaveIconAsFormat(icon.get(), nullptr, QStringLiteral("rc"), QStringLiteral("MYRES"), false, rc, backgrounds, kXpmDefaultCharType);
        const QString decoded = Path(QStringLiteral("decoded%1.ico").arg(cursor));
        // The script joins every run of hex digits found between single quotes, in file order, and
        // writes the bytes out. Reading as latin-1 accepts any byte, and fromhex skips the spaces.
        // The assertion makes the run fail when the resource name is missing.
        const QByteArray script =
            "import re,sys\n"
            "t=open(sys.argv[1],encoding='latin-1').read()\n"
            "assert 'MYRES' in t\n"
            "h=''.join(re.findall(r\"'([0-9A-Fa-f ]+)'\",t))\n"
            "open(sys.argv[2],'wb').write(bytes.fromhex(h))\n";
        QFile py(Path(QStringLiteral("decode.py")));
        ASSERT_TRUE(py.open(QIODevice::WriteOnly));
        py.write(script);
        // The file must be closed before Python starts, or the script may still sit in the write
        // buffer.
        py.close();
        ASSERT_TRUE(test::RunOracle(QStringLiteral("/usr/bin/python3"), {py.fileName(), rc, decoded}, "python3"));
        const QString listed = IcoList(decoded);
        // The decoded file is named .ico in both passes, so the kind that icotool reports comes
        // from the decoded bytes and not from the name.
        EXPECT_TRUE(listed.contains(cursor ? QStringLiteral("--cursor") : QStringLiteral("--icon"))) << listed.toStdString();
        EXPECT_TRUE(listed.contains(QStringLiteral("--width=16 --height=16 --bit-depth=4")));
    }
}

// The extension is added unless the typed name already ends in it, compared without regard to
// case. CAPS.ICO therefore stays as typed, while pic.png keeps its foreign ending and becomes
// pic.png.ico. An added extension is in lower case even though the entry is given as ICO.
TEST_F(SaveByFormat, NamesFollowTheChosenEntry)
{
    const auto icon = TwoImageIcon(false);
    struct Row {
        const char* typed;
        const char* written;
    } rows[] = {{"plain", "plain.ico"}, {"CAPS.ICO", "CAPS.ICO"}, {"pic.png", "pic.png.ico"}};
    for (const Row& row : rows) {
        QString name = Path(QLatin1String(row.typed));
        SaveIconAsFormat(icon.get(), nullptr, QStringLiteral("ICO"), {}, false, name, backgrounds, kXpmDefaultCharType);
        EXPECT_EQ(name, Path(QLatin1String(row.written)));
        EXPECT_TRUE(QFile::exists(name));
    }
    EXPECT_EQ(SaveTargetName(QStringLiteral("x.Ico"), QStringLiteral("ico")), QStringLiteral("x.Ico"));
    // An entry with several patterns is known by its first one.
    EXPECT_EQ(FilterEntryExt(QStringLiteral("*.jpg;*.jpeg")), QStringLiteral("jpg"));
}

TEST_F(SaveByFormat, FourBitBitmapTakesItsBackground)
{
    backgrounds.Back4bpp = 0x0000FF; // red, an entry of the 16-colour palette
    // A different colour for the other depth, so that picking the background by the wrong depth
    // would show as green.
    backgrounds.Back8bpp = 0x00FF00;
    auto image = Image4(16);
    QString name = Path(QStringLiteral("bg"));
    // A single image can be saved with no icon at all; the first argument is then null.
    SaveIconAsFormat(nullptr, image.get(), QStringLiteral("bmp"), {}, false, name, backgrounds, kXpmDefaultCharType);
    QByteArray out;
    ASSERT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"),
                                {name, QStringLiteral("-format"), QStringLiteral("%[pixel:p{0,0}] %[pixel:p{0,1}]"),
                                 QStringLiteral("info:")},
                                "imagemagick", &out));
    // Pixel 0,0 lies in the transparent top row and must show the background. Pixel 0,1 is one row
    // down, is opaque and keeps its palette colour, so the two must differ.
    const QStringList pixels = QString::fromLatin1(out).split(QLatin1Char(' '));
    ASSERT_EQ(pixels.size(), 2);
    EXPECT_TRUE(pixels[0] == QLatin1String("red") || pixels[0].startsWith(QLatin1String("srgb(255,0,0)")))
        << out.constData();
    EXPECT_NE(pixels[1], pixels[0]);
    // The caller's image survived the work icon that lent it.
    EXPECT_EQ(image->GetWidth(), 16);
}

TEST_F(SaveByFormat, UnknownEntryRaisesInsteadOfClaimingSuccess)
{
    const auto icon = TwoImageIcon(true);
    QString name = Path(QStringLiteral("u"));
    // An extension the save code does not know must throw before a file appears, so the caller
    // cannot take the save for done.
    EXPECT_THROW(SaveCursorAsFormat(icon.get(), nullptr, QStringLiteral("pcx"), {}, name, backgrounds, kXpmDefaultCharType), std::exception);
    EXPECT_FALSE(QFile::exists(name));
    // Cursor documents write Targa as icons do.
    QString tga = Path(QStringLiteral("t"));
    SaveCursorAsFormat(icon.get(), nullptr, QStringLiteral("tga"), {}, tga, backgrounds, kXpmDefaultCharType);
    EXPECT_TRUE(Identify(tga).startsWith(QLatin1String("TGA 32 32")));
}

// Adds an animation project to the saving fixture. Frames fills it with three 16 x 16 images, so a
// strip with the frames side by side measures 48 x 16.
class AnimationStrips : public SaveByFormat {
protected:
    void Frames(bool deep)
    {
        for (int k = 0; k < 3; ++k)
            project.AddImage(deep ? Image32(16) : Image4(16));
    }
    TAniProject project;
};

TEST_F(AnimationStrips, ThirtyTwoBitFramesKeepAlphaExceptInBmp)
{
    Frames(true);
    backgrounds.Back8bpp = 0x00FF00; // green
    // The same typed name serves all three formats. Each save adds its own extension, so the files
    // do not overwrite one another.
    QString png = Path(QStringLiteral("strip"));
    SaveAnimationAsFormat(project, QStringLiteral("png"), png, backgrounds);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^PNG 48 16 8 (True|Blend)$")).match(Identify(png)).hasMatch())
        << Identify(png).toStdString();
    QByteArray out;
    // Frame 2's transparent half stays transparent; its opaque half red.
    ASSERT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"),
                                {png, QStringLiteral("-format"), QStringLiteral("%[pixel:p{33,5}] %[pixel:p{45,5}]"),
                                 QStringLiteral("info:")},
                                "imagemagick", &out));
    EXPECT_TRUE(out.startsWith("srgba(255,0,0,1)") || out.startsWith("red")) << out.constData();
    EXPECT_TRUE(out.contains("srgba(0,0,0,0)") || out.contains("none")) << out.constData();

    QString bmp = Path(QStringLiteral("strip"));
    SaveAnimationAsFormat(project, QStringLiteral("bmp"), bmp, backgrounds);
    // The last frame starts at x = 32, so x = 33 falls in its red left half and x = 45 in its
    // transparent right half. PNG keeps that half transparent, while BMP fills it with Back8bpp,
    // the green set above, although the frames are 32-bit.
    out.clear();
    ASSERT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"),
                                {bmp, QStringLiteral("-format"), QStringLiteral("%w %h %[pixel:p{45,5}]"),
                                 QStringLiteral("info:")},
                                "imagemagick", &out));
    EXPECT_TRUE(out == "48 16 lime" || out == "48 16 srgb(0,255,0)") << out.constData();

    QString tga = Path(QStringLiteral("strip"));
    SaveAnimationAsFormat(project, QStringLiteral("tga"), tga, backgrounds);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^TGA 48 16 8 (True|Blend)$")).match(Identify(tga)).hasMatch());
}

TEST_F(AnimationStrips, AniAndGifReadBack)
{
    Frames(false);
    QString ani = Path(QStringLiteral("anim"));
    SaveAnimationAsFormat(project, QStringLiteral("ani"), ani, backgrounds);
    // A RIFF file starts with its tag and a four-byte size, so the form type, ACON for animated
    // cursors, stands at offset 8.
    EXPECT_EQ(test::ReadWholeFile(ani).left(4), QByteArray("RIFF"));
    EXPECT_EQ(test::ReadWholeFile(ani).mid(8, 4), QByteArray("ACON"));
    QString gif = Path(QStringLiteral("anim"));
    SaveAnimationAsFormat(project, QStringLiteral("gif"), gif, backgrounds);
    QByteArray out;
    ASSERT_TRUE(test::RunOracle(QStringLiteral("identify-im6.q16"), {QStringLiteral("-format"), QStringLiteral("%m\\n"), gif},
                                "imagemagick", &out));
    // The tool prints one line for each frame, so three lines prove that all three frames were
    // written and not just the first.
    EXPECT_EQ(out, QByteArray("GIF\nGIF\nGIF\n"));
    // The project entry is the editor's own: nothing written here.
    QString icpr = Path(QStringLiteral("anim"));
    SaveAnimationAsFormat(project, QStringLiteral("icpr"), icpr, backgrounds);
    EXPECT_FALSE(QFile::exists(icpr));
}

} // namespace
} // namespace glint
