// A format registered at start with only its signature, reader and writer reaches the user by
// every road a file takes: File > Open, Import, every add of files to a library (archive entries
// too), Import Image, the Open dialogs' preview, the icon-uniting sources, the icon-adjusting
// window, Save As and Export, the library's folder export; its type is offered in every list a
// user picks it from (Open, Open Image, Add File(s), Save, the folder export's, Export for
// Developer Tools', the zip archive's items). A format holding many pictures gives libraries and
// the preview its items one by one, and its type is offered in the library Open, Add File(s) and
// Save dialogs' lists. A format known by its extension only is imported by its own reader, at
// its size or at the size the user asks for.
#include "appbase/model/settings.h"
#include "support/ProgramSettings.h"
#include "LibraryAddRoads.h"
#include "MainHarness.h"

#include "editors/model/iconeditor_import.h"
#include "iconformats/icon.h"
#include "iconformats/cursorlibrary.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/fileformats.h"
#include "iconformats/iconproject.h"
#include "iconformats/iconimage.h"
#include "libraries/model/library_add.h"
#include "libraries/model/library_model.h"
#include "libraries/librarywindow.h"
#include "platform/streams.h"
#include "platform/bitmap.h"
#include "appbase/model/commondialogs_save.h"
#include "dialogs/model/iconfiledialogs_preview.h"
#include "dialogs/importimage_dialog.h"
#include "dialogs/iconadjusting.h"
#include "appbase/appexception.h"
#include "appbase/commondialogs.h"
#include "support/MainModule.h"
#include "dialogs/iconfiledialogs.h"
#include "dialogs/model/exportnames.h"
#include "dialogs/exportfordevelopers_dialog.h"
#include "dialogs/exportlibraryitems_dialogs.h"
#include "appbase/radiogroup.h"
#include "iconformats/pictureimport.h"
#include "libraries/librarywindow_savezipoptions.h"
#include "libraries/model/library_save_model.h"
#include "dialogs/model/uniteimages_dialog_model.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "support/Row32.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>
#include <QDir>
#include <QLineEdit>
#include <QFileDialog>
#include <QTemporaryDir>

#include "ui_fmZipOptions.h"
#include "ui_fmupfMain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace glint {
namespace {

// A made-up format no other reader knows: "GLMK", width and height (16 bits each, low byte
// first), then the pixels top row first, 4 bytes each as a 32-bit bitmap stores them.
const QString kName = QStringLiteral("Test pixels");
const QString kExt = QStringLiteral("glmk");
const QString kExportItem = QStringLiteral("GLMK - Test Pixels");
const QString kDevItem = QStringLiteral("GLMK, 32-bit");
const QString kZipItem = QStringLiteral("GLMK - Test Pixel Items");

QByteArray Encode(const TBitmap& b)
{
    QByteArray bytes("GLMK");
    for (int v : {b.Width(), b.Height()})
        bytes.append(char(v & 0xFF)).append(char(v >> 8));
    for (int y = 0; y < b.Height(); ++y)
        bytes.append(reinterpret_cast<const char*>(b.ScanLine(y)), b.Width() * 4);
    return bytes;
}

// One picture's block at the start of bytes; returns the bytes it takes.
qsizetype DecodeAt(const QByteArray& bytes, qsizetype at, TBitmap& bitmap, const QString& path)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData()) + at;
    if (bytes.size() - at < 8 || std::memcmp(p, "GLMK", 4) != 0)
        throw Exception(QStringLiteral("damaged: ") + path);
    const int w = p[4] | p[5] << 8, h = p[6] | p[7] << 8;
    if (bytes.size() - at < 8 + w * h * 4)
        throw Exception(QStringLiteral("damaged: ") + path);
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        std::memcpy(bitmap.ScanLine(y), p + 8 + y * w * 4, size_t(w) * 4);
    return 8 + w * h * 4;
}

bool ReadTestPixels(const QString& path, int, bool, TBitmap& bitmap, TBitmap&)
{
    const QByteArray bytes = test::ReadWholeFile(path);
    if (DecodeAt(bytes, 0, bitmap, path) != bytes.size())
        throw Exception(QStringLiteral("damaged: ") + path);
    return false;
}

// A made-up format of many pictures: "GLMS", then pictures as above one after another. Each
// picture is an item of its own.
constexpr auto kSheetKind = TFileKind(91);
const QString kSheetName = QStringLiteral("Test picture sheet");
const QString kSheetExt = QStringLiteral("glms");
const QString kSheetType = QStringLiteral("Test sheets (*.glms)");

bool ReadSheetItems(const QString& path, TIconLibrary* icons, TCursorLibrary* cursors, bool)
{
    const QByteArray bytes = test::ReadWholeFile(path);
    TIconList& items = icons ? icons->Icons : cursors->Cursors;
    const int before = items.Count();
    for (qsizetype at = 4; at < bytes.size();) {
        TBitmap picture;
        at += DecodeAt(bytes, at, picture, path);
        auto icon = cursors ? std::make_unique<TAdvancedCursor>() : std::make_unique<TIcon>();
        icon->Images().AddBitmap(picture, nullptr, 0);
        items.AddIcon(QStringLiteral("sheet %1").arg(items.Count() - before), std::move(icon));
    }
    return items.Count() > before;
}

// The library's items written as a sheet: each item's first image, in order.
bool WriteSheetItems(const TLibrarySave& save, const QString& path)
{
    QByteArray bytes("GLMS");
    for (int i = 0; i < save.Items->Count(); ++i) {
        TBitmap b;
        save.Items->GetIcon(i)->Images().Get(0)->Render(nullptr, &b, 0, nullptr);
        b.SetPixelFormat(pf32bit);
        bytes += Encode(b);
    }
    test::WriteWholeFile(path, bytes);
    return true;
}

QByteArray EncodeImage(const TIconImage& image)
{
    TBitmap b;
    image.Render(nullptr, &b, 0, nullptr);
    b.SetPixelFormat(pf32bit);
    return Encode(b);
}

void WriteTestPixels(const TIcon&, const TIconImage& image, const TImageWrite&, const QString& path)
{
    test::WriteWholeFile(path, EncodeImage(image));
}

// A made-up format known by its extension only: "GLMN", then as the format above. Its reader
// adds the picture at its size (nothing when large and not allowed) or made for the size asked.
const QString kNamedName = QStringLiteral("Test named pixels");
const QString kNamedExt = QStringLiteral("glmn");

void DecodeNamed(const QString& path, TBitmap& bitmap)
{
    QByteArray bytes = test::ReadWholeFile(path);
    if (!bytes.startsWith("GLMN"))
        throw Exception(QStringLiteral("damaged: ") + path);
    DecodeAt(bytes.replace(0, 4, "GLMK"), 0, bitmap, path);
}

void ImportNamed(const QString& path, TIcon& icon, bool allowLarge, int& width, int& height)
{
    TBitmap b;
    DecodeNamed(path, b);
    width = b.Width();
    height = b.Height();
    if (allowLarge || (width <= LargePictureSide && height <= LargePictureSide))
        icon.Images().AddBitmap(b, nullptr, 0);
}

void ImportNamedResized(const QString& path, TIcon& icon, int width, int height, bool keepAspect, int threshold,
                        int filter)
{
    TBitmap b;
    DecodeNamed(path, b);
    AddGraphicResized(icon, b, nullptr, width, height, keepAspect, threshold, filter);
}

// Registered for one test, as a program would register it at start.
class FormatRoads : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dialogs of the roads are widgets, and a test may run alone.
        test::EnsureGuiApp();
        ASSERT_TRUE(dir_.isValid());
        TFileFormat format;
        format.Name = kName;
        format.Role = TFileRole::Picture;
        format.WriteExts = {kExt};
        // Told by its head alone: the registry gives it a kind of its own.
        format.Signature = [](const uint8_t* head, int64_t) { return std::memcmp(head, "GLMK", 4) == 0; };
        format.ReadPicture = ReadTestPixels;
        // Libraries take it as they take other still pictures.
        format.LibraryTake = ltPicture;
        format.WriteImage = WriteTestPixels;
        // A file holds one picture: a save of an icon of more asks first.
        format.OneImage = true;
        format.Tag = QStringLiteral("GLMK");
        format.Exts = {kExt};
        // The type in the Open lists' picture lines (named in File > Open's caption too), the
        // folder export's list.
        format.OpenMasks = {{olFileOpen, 5, 12, "*." + kExt, {}, {{8, "*." + kExt}}}, {olOpenImage, 5, 13, "*." + kExt},
                            {olLibraryAdd, 5, 12, "*." + kExt}};
        format.ExportTypes = {{14, kExt, kExportItem}};
        format.ExportImage = [](const TItemExport& e, int index, const QString& path) {
            WriteTestPixels(*e.Work, *e.Work->Images()[index], {}, path);
        };
        // Export for Developer Tools' list and writers, the zip archive's items.
        format.DevExportTypes = {{8, kDevItem, true}};
        format.DevExportImage = [](const TIconImage& image, int, const QString& path) {
            test::WriteWholeFile(path, EncodeImage(image));
        };
        format.DevExportPicture = [](const TBitmap& picture, const TBitmap*, const QString& path) {
            test::WriteWholeFile(path, Encode(picture));
        };
        format.ZipTypes = {{4, kExt, kZipItem}};
        format.ZipItem = [](const TIcon& item, TStream& stream) {
            const QByteArray bytes = EncodeImage(*item.Images().Get(0));
            stream.WriteBuffer(bytes.constData(), bytes.size());
        };
        RegisterFileFormat(std::move(format));

        RegisterFileFormat({.Name = kNamedName, .Exts = {kNamedExt}, .Role = TFileRole::ByName,
                            .ImportByName = ImportNamed, .ImportByNameResized = ImportNamedResized});

        TFileFormat sheet;
        sheet.Kind = kSheetKind;
        sheet.Name = kSheetName;
        sheet.Role = TFileRole::Library;
        sheet.IconList = true;
        sheet.Sniff = [](TStream&, const uint8_t* head, int64_t, TFileKind& kind, int&) {
            if (std::memcmp(head, "GLMS", 4) != 0)
                return false;
            kind = kSheetKind;
            return true;
        };
        sheet.ReadItems = ReadSheetItems;
        sheet.LibraryTake = ltScanItems;
        sheet.WriteLibrary = WriteSheetItems;
        sheet.LibraryExts = {kSheetExt};
        sheet.LibrarySaves = lsIcons | lsCursors;
        sheet.SaveTypes = {{8, kSheetType, kSheetExt, slLibrary}, {3, kSheetType, kSheetExt, slCursorLibrary}};
        sheet.Exts = {kSheetExt};
        // The type in the libraries' lines of the Open and Add File(s) lists.
        sheet.OpenMasks = {{olFileOpen, 2, 4, "*." + kSheetExt}, {olLibraryAdd, 2, 4, "*." + kSheetExt},
                           {olCursorLibraryAdd, 5, 2, "*." + kSheetExt}, {olCursorLibraryOpen, 1, 4, "*." + kSheetExt}};
        RegisterFileFormat(std::move(sheet));

        // Three by two, no two pixels alike, opaque. Named without the extension, so that only
        // the file's head tells what it is.
        picture_.SetPixelFormat(pf32bit);
        picture_.SetSize(3, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                reinterpret_cast<uint32_t*>(picture_.ScanLine(y))[x] = Colour(x, y);
        path_ = dir_.filePath("picture.bin");
        test::WriteWholeFile(path_, Encode(picture_));
    }
    void TearDown() override
    {
        UnregisterFileFormat(kName);
        UnregisterFileFormat(kSheetName);
        UnregisterFileFormat(kNamedName);
    }

    // The sheet of WriteSheet opened in a library window, its items selected.
    TLibraryWindow* OpenSheetLibrary(test::MainWithEditors& m)
    {
        const QString opened = dir_.filePath("opened." + kSheetExt);
        test::WriteWholeFile(opened, test::ReadWholeFile(WriteSheet()));
        auto* lib = dynamic_cast<TLibraryWindow*>(m.main->Opening().OpenDocument(opened));
        if (!lib)
            return nullptr;
        m.Settle();
        for (int k = 0; k < lib->Items().Count(); ++k)
            lib->Items().GetIcon(k)->Selected = true;
        return lib;
    }

    // Two pictures, the test picture and the same flipped upside down, with no extension.
    QString WriteSheet()
    {
        TBitmap flipped;
        flipped.Assign(picture_);
        for (int x = 0; x < 3; ++x)
            std::swap(reinterpret_cast<uint32_t*>(flipped.ScanLine(0))[x], reinterpret_cast<uint32_t*>(flipped.ScanLine(1))[x]);
        const QString path = dir_.filePath("sheet.bin");
        test::WriteWholeFile(path, "GLMS" + Encode(picture_) + Encode(flipped));
        return path;
    }

    static uint32_t Colour(int x, int y) { return 0xFF000000u | uint32_t(0x40 * x + 0x10) << 16 | uint32_t(0x70 * y + 0x20); }

    // The image holds the picture's pixels.
    static void ExpectPicture(const TIconImage* image)
    {
        ASSERT_TRUE(image);
        ASSERT_EQ(image->GetWidth(), 3);
        ASSERT_EQ(image->GetHeight(), 2);
        TBitmap b;
        image->Render(nullptr, &b, 0, nullptr);
        b.SetPixelFormat(pf32bit);
        ExpectPixels(b);
    }
    static void ExpectPixels(const TBitmap& b)
    {
        ASSERT_EQ(b.Width(), 3);
        ASSERT_EQ(b.Height(), 2);
        TBitmap copy;
        copy.Assign(b);
        copy.SetPixelFormat(pf32bit);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(test::P32(copy, x, y) & 0xFFFFFF, Colour(x, y) & 0xFFFFFF) << x << "," << y;
    }

    QTemporaryDir dir_;
    TBitmap picture_;
    QString path_;
};

TEST_F(FormatRoads, DetectedByItsHead)
{
    TFileKind kind = fkUnknown;
    int sub = 0;
    DetectFileKind(path_, kind, sub);
    EXPECT_GE(kind, fkFirstRegistered);
    const TFileFormat* format = FileFormatOfKind(kind);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->Name, kName);
    UnregisterFileFormat(kName);
    DetectFileKind(path_, kind, sub);
    EXPECT_EQ(kind, fkUnknown);
}

TEST_F(FormatRoads, FileOpenMakesAnIconOfThePicture)
{
    test::MainWithEditors m;
    TIconEditorWindow* editor = m.Open(path_);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->Kind(), TDocumentKind::Icon);
    ASSERT_EQ(editor->Icon().Images().Count(), 1);
    ExpectPicture(editor->Icon().Images().Get(0));
}

TEST_F(FormatRoads, ImportAddsThePicture)
{
    TIconProject project;
    const TImportOutcome outcome = ImportFile(project, TDocumentKind::Icon, QString(), path_, -1, {});
    EXPECT_EQ(outcome.Result, ImportOk);
    ASSERT_EQ(project.Icon().Images().Count(), 1);
    ExpectPicture(project.Icon().Images().Get(0));
}

class TQuietHost : public TLibraryAddHost {
public:
    bool StopRequested() const override { return false; }
    void SetStopRequested(bool) override {}
    bool AskSize(int&, int&, bool&, int&) override { return false; }
    void SetModified() override {}
};

TEST_F(FormatRoads, AddFilesPutsThePictureInALibrary)
{
    TIconLibrary library;
    TItemSources sources;
    TQuietHost host;
    TLibraryAdder adder(library, sources, host, test::AppSettings().Search);
    QStringList errors;
    adder.AddFile(path_, &errors, 0, false);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    ASSERT_EQ(library.GetCount(), 1);
    ASSERT_EQ(library.GetIcon(0)->Images().Count(), 1);
    ExpectPicture(library.GetIcon(0)->Images().Get(0));
}

using test::kAddRoads;
using test::TAddRoad;

TEST_F(FormatRoads, EveryLibraryAddTakesThePicture)
{
    for (const TAddRoad& road : kAddRoads) {
        SCOPED_TRACE(road.name);
        TIconLibrary library;
        TItemSources sources;
        TQuietHost host;
        TLibraryAdder adder(library, sources, host, test::AppSettings().Search);
        QStringList errors;
        road.add(adder, path_, errors);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        ASSERT_EQ(library.GetCount(), 1);
        ASSERT_EQ(library.GetIcon(0)->Images().Count(), 1);
        ExpectPicture(library.GetIcon(0)->Images().Get(0));
    }
}

// Inside a zip, with every file taken, the entry is found by its head.
TEST_F(FormatRoads, ArchiveEntryReachesTheLibrary)
{
    const QString zip = dir_.filePath("pack.zip");
    ASSERT_TRUE(test::RunOracle(QStringLiteral("/usr/bin/python3"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("import sys, zipfile\n"
                                                "with zipfile.ZipFile(sys.argv[1], 'w') as z: z.write(sys.argv[2], 'in/picture.bin')\n"),
                                 zip, path_},
                                "python3"));
    TIconLibrary library;
    TItemSources sources;
    TQuietHost host;
    TLibraryAdder adder(library, sources, host, test::AppSettings().Search);
    QStringList errors;
    adder.AddFile(zip, &errors, 0, true);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    ASSERT_EQ(library.GetCount(), 1);
    ASSERT_EQ(library.GetIcon(0)->Images().Count(), 1);
    ExpectPicture(library.GetIcon(0)->Images().Get(0));
}

// A format holding many pictures gives every add its items one by one, in icon and cursor
// libraries alike.
TEST_F(FormatRoads, EveryLibraryAddTakesTheItemsOfAManyPictureFormat)
{
    const QString sheet = WriteSheet();
    for (const bool cursors : {false, true})
        for (const TAddRoad& road : kAddRoads) {
            SCOPED_TRACE(std::string(road.name) + (cursors ? " cursors" : " icons"));
            TIconLibrary icons;
            TCursorLibrary cursorLibrary;
            TItemSources sources;
            TQuietHost host;
            TLibraryAdder adder = cursors ? TLibraryAdder(cursorLibrary, sources, host, test::AppSettings().Search)
                                          : TLibraryAdder(icons, sources, host, test::AppSettings().Search);
            QStringList errors;
            road.add(adder, sheet, errors);
            EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
            const TIconList& items = adder.Items();
            ASSERT_EQ(items.Count(), 2);
            ExpectPicture(items.GetIcon(0)->Images().Get(0));
            // The second item is the first picture upside down.
            TBitmap b;
            items.GetIcon(1)->Images().Get(0)->Render(nullptr, &b, 0, nullptr);
            b.SetPixelFormat(pf32bit);
            ASSERT_EQ(b.Height(), 2);
            EXPECT_EQ(test::P32(b, 2, 0) & 0xFFFFFF, Colour(2, 1) & 0xFFFFFF);
            EXPECT_EQ(test::P32(b, 0, 1) & 0xFFFFFF, Colour(0, 0) & 0xFFFFFF);
        }
}

TEST_F(FormatRoads, OpenDialogPreviewListsTheItemsOfAManyPictureFormat)
{
    const QString sheet = WriteSheet();
    for (const auto dialog : {TPreviewDialog::Icon, TPreviewDialog::Cursor}) {
        TPreviewContext context;
        context.Dialog = dialog;
        TFilePreview preview;
        MakeFilePreview(sheet, context, preview);
        ASSERT_TRUE(preview.Items);
        EXPECT_EQ(preview.Items->Count(), 2);
        EXPECT_TRUE(preview.Label.contains(QLatin1Char('2'))) << preview.Label.toStdString();
    }
}

// The library window opens the sheet and File > Save writes a library under the format's
// extension with the format's writer; unregistered, the extension no longer names it.
TEST_F(FormatRoads, LibraryWindowSavesAManyPictureFormat)
{
    const QByteArray sheet = test::ReadWholeFile(WriteSheet());
    const QString opened = dir_.filePath("opened." + kSheetExt);
    test::WriteWholeFile(opened, sheet);
    test::MainWithEditors m;
    auto* lib = dynamic_cast<TLibraryWindow*>(m.main->Opening().OpenDocument(opened));
    ASSERT_TRUE(lib);
    m.Settle();
    ASSERT_EQ(lib->Items().Count(), 2);
    const QString saved = dir_.filePath("saved." + kSheetExt);
    lib->FileName = saved;
    lib->SetModified(true);
    m.Trigger("aFileSave");
    EXPECT_FALSE(lib->GetModified());
    EXPECT_EQ(test::ReadWholeFile(saved), sheet);
    EXPECT_EQ(FileFormatSavingLibrary(kSheetExt.toUpper(), true), FileFormatOfKind(kSheetKind));
    UnregisterFileFormat(kSheetName);
    EXPECT_NE(FileFormatSavingLibrary(kSheetExt, false), nullptr);
    EXPECT_EQ(FileFormatSavingLibrary(kSheetExt, false)->Kind, fkModule);
}

// The sheet's type is offered last in both library Save dialogs (by its place) and in no other;
// File > Save As with it chosen writes the library through the format's writer.
TEST_F(FormatRoads, LibrarySaveListsOfferAManyPictureFormat)
{
    const QString row = u'|' + kSheetType + QStringLiteral("|*.") + kSheetExt;
    EXPECT_TRUE(LibrarySaveFilter().endsWith(QStringLiteral("|Zip Archive (*.zip)|*.zip") + row))
        << LibrarySaveFilter().toStdString();
    EXPECT_TRUE(CursorLibrarySaveFilter().endsWith(row)) << CursorLibrarySaveFilter().toStdString();
    EXPECT_FALSE(AnimationSaveFilter().contains(kSheetExt));
    EXPECT_FALSE(IconSaveFilterText().contains(kSheetExt));
    ASSERT_NE(SaveTypeAt(slLibrary, 8), nullptr);
    EXPECT_EQ(SaveTypeAt(slLibrary, 8)->Ext, kSheetExt);

    const QByteArray sheet = test::ReadWholeFile(WriteSheet());
    const QString opened = dir_.filePath("opened.bin");
    test::WriteWholeFile(opened, sheet);
    test::MainWithEditors m;
    auto* lib = dynamic_cast<TLibraryWindow*>(m.main->Opening().OpenDocument(opened));
    ASSERT_TRUE(lib);
    m.Settle();
    ASSERT_EQ(lib->Items().Count(), 2);
    ASSERT_TRUE(lib->DataModule());
    TFileDialogBase& dialog = *lib->DataModule()->sdLib.get();
    EXPECT_TRUE(dialog.Filter.endsWith(row));
    QString offered;
    dialog.Runner = [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        fd.setDirectory(dir_.path());
        offered = fd.nameFilters().value(7);
        fd.selectNameFilter(offered);
        fd.selectFile(QStringLiteral("chosen"));
        d.accept();
        return fd.result();
    };
    m.Trigger("aFileSaveAs");
    dialog.Runner = {};
    EXPECT_TRUE(offered.startsWith(QStringLiteral("Test sheets"))) << offered.toStdString();
    EXPECT_EQ(test::ReadWholeFile(dir_.filePath("chosen." + kSheetExt)), sheet);
    EXPECT_EQ(lib->FileName, dir_.filePath("chosen." + kSheetExt));
}

TEST_F(FormatRoads, ImportImageShowsThePicture)
{
    TImportImageDialog dialog;
    ASSERT_TRUE(dialog.LoadSource(path_));
    EXPECT_EQ(dialog.Kind, TImportImageDialog::kindBitmap);
    ExpectPixels(dialog.Picture);
}

TEST_F(FormatRoads, OpenDialogPreviewShowsThePicture)
{
    TFilePreview preview;
    MakeFilePreview(path_, TPreviewContext(), preview);
    ASSERT_TRUE(preview.Picture);
    ExpectPixels(*preview.Picture);
    EXPECT_EQ(preview.Label, QStringLiteral("Picture 3x2"));
}

TEST_F(FormatRoads, UnitingTakesThePicture)
{
    TIcon icon;
    LoadUniteSourceFile(path_, icon);
    ASSERT_EQ(icon.Images().Count(), 1);
    ExpectPicture(icon.Images().Get(0));
}

TEST_F(FormatRoads, SaveAsWritesTheFormat)
{
    TIcon icon;
    icon.Images().AddBitmap(picture_, nullptr, 0);
    QString fileName = dir_.filePath("saved");
    SaveIconAsFormat(&icon, nullptr, kExt.toUpper(), QString(), false, fileName, test::AppSettings().Colors,
                     test::AppSettings().Images.xpmchartype);
    EXPECT_EQ(fileName, dir_.filePath("saved.glmk"));
    EXPECT_EQ(test::ReadWholeFile(fileName), Encode(picture_));
    // Unregistered, the extension is refused as any unknown one.
    UnregisterFileFormat(kName);
    QString again = dir_.filePath("again");
    EXPECT_THROW(SaveIconAsFormat(&icon, nullptr, kExt, QString(), false, again, test::AppSettings().Colors,
                     test::AppSettings().Images.xpmchartype), Exception);
}

// Ctrl+S of an icon of two images whose file is of the format shows the Save dialog instead of
// writing one image and dropping the other unasked.
TEST_F(FormatRoads, SaveOfTwoImagesAsksBeforeTheFormatDropsOne)
{
    TIcon two;
    two.Images().AddBitmap(picture_, nullptr, 0);
    TBitmap larger;
    larger.Assign(picture_);
    larger.SetSize(6, 4);
    two.Images().AddBitmap(larger, nullptr, 0);
    const QString ico = dir_.filePath("two.ico");
    two.SaveToFile(ico);
    test::MainWithEditors m;
    TIconEditorWindow* editor = m.Open(ico);
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->Document().Icon().Images().Count(), 2);
    const QString target = dir_.filePath("two." + kExt);
    editor->FileName = target;
    editor->SetModified(true);
    int shown = 0;
    test::MainModule()->SaveIconDialog->Runner = [&](QDialog&) {
        ++shown;
        return int(QDialog::Rejected);
    };
    m.Trigger("aFileSave");
    test::MainModule()->SaveIconDialog->Runner = {};
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(editor->GetModified());
}

// A format writing whole documents is told the kind of document and whether to ask for a hot
// spot, and is offered in the Save dialog's list at its place.
TEST_F(FormatRoads, DocumentWriterIsToldTheKindOfDocument)
{
    const QString name = QStringLiteral("Test documents");
    QStringList calls;
    TFileFormat format;
    format.Name = name;
    format.SaveTypes = {{99, QStringLiteral("Test documents (*.gdoc)"), QStringLiteral("gdoc")}};
    format.WriteDocument = [&](const TIcon& work, const TDocumentSave& save, const QString& path) {
        calls << QStringLiteral("%1 cursor=%2 ask=%3 %4").arg(save.Ext).arg(save.Cursor).arg(save.AskHotSpot).arg(save.ResourceName);
        test::WriteWholeFile(path, QByteArray::number(work.Images().Count()));
        return true;
    };
    RegisterFileFormat(std::move(format));
    EXPECT_TRUE(IconSaveFilterText().contains(QStringLiteral("|*.icpr|Test documents (*.gdoc)|*.gdoc|")))
        << IconSaveFilterText().toStdString();

    TIcon icon;
    icon.Images().AddBitmap(picture_, nullptr, 0);
    QString iconFile = dir_.filePath("icon"), cursorFile = dir_.filePath("cursor");
    SaveIconAsFormat(&icon, nullptr, QStringLiteral("GDOC"), QStringLiteral("R1"), false, iconFile, test::AppSettings().Colors,
                     test::AppSettings().Images.xpmchartype);
    SaveCursorAsFormat(&icon, nullptr, QStringLiteral("gdoc"), QStringLiteral("R2"), cursorFile, test::AppSettings().Colors,
                     test::AppSettings().Images.xpmchartype);
    UnregisterFileFormat(name);
    EXPECT_EQ(calls, (QStringList{"gdoc cursor=0 ask=0 R1", "gdoc cursor=1 ask=1 R2"}));
    EXPECT_EQ(test::ReadWholeFile(iconFile), QByteArray("1"));
    EXPECT_EQ(cursorFile, dir_.filePath("cursor.gdoc"));
}

// File > Make Icon from Image shows the picture in the icon-adjusting window.
TEST_F(FormatRoads, MakeIconShowsThePictureInTheAdjustingWindow)
{
    test::MainWithEditors m;
    bool shown = false;
    m.main->DialogRunner = [&](QDialog& d) {
        auto* adjust = dynamic_cast<TIconAdjustingWindow*>(&d);
        EXPECT_TRUE(adjust);
        if (adjust) {
            shown = true;
            EXPECT_TRUE(adjust->ui->lbError->text().isEmpty()) << adjust->ui->lbError->text().toStdString();
            EXPECT_TRUE(adjust->ui->img->Picture());
            if (adjust->ui->img->Picture())
                ExpectPixels(*adjust->ui->img->Picture());
            adjust->Action("aFileExit")->trigger();
        }
        return int(QDialog::Rejected);
    };
    test::MainModule()->OpenImageDialog->Runner = [&](QDialog& d) {
        static_cast<QFileDialog&>(d).selectFile(path_);
        return int(QDialog::Accepted);
    };
    m.Trigger("aFileMakeIcon");
    test::MainModule()->OpenImageDialog->Runner = {};
    EXPECT_TRUE(shown);
}

// File > Export > Current Image writes the image in the format picked in the Save dialog.
TEST_F(FormatRoads, ExportImageWritesTheFormat)
{
    test::MainWithEditors m;
    TIconEditorWindow* editor = m.Open(path_);
    ASSERT_TRUE(editor);
    const QString exported = dir_.filePath("exported");
    test::MainModule()->SaveIconDialog->Runner = [&](QDialog& d) {
        auto& dialog = static_cast<QFileDialog&>(d);
        for (const QString& f : dialog.nameFilters())
            if (f.contains("*." + kExt))
                dialog.selectNameFilter(f);
        dialog.selectFile(exported);
        return int(QDialog::Accepted);
    };
    m.Trigger("mnExportImage");
    test::MainModule()->SaveIconDialog->Runner = {};
    EXPECT_EQ(test::ReadWholeFile(exported + "." + kExt), Encode(picture_));
}

// The editor's Save As offers the format in its dialog's list, and picking it writes the file.
TEST_F(FormatRoads, SaveDialogOffersTheFormat)
{
    test::MainWithEditors m;
    TIconEditorWindow* editor = m.Open(path_);
    ASSERT_TRUE(editor);
    const QString saved = dir_.filePath("saved");
    QStringList offered;
    test::MainModule()->SaveIconDialog->Runner = [&](QDialog& d) {
        auto& dialog = static_cast<QFileDialog&>(d);
        offered = dialog.nameFilters();
        for (const QString& f : offered)
            if (f.contains("*." + kExt))
                dialog.selectNameFilter(f);
        dialog.selectFile(saved);
        return int(QDialog::Accepted);
    };
    m.Trigger("aFileSaveAs");
    test::MainModule()->SaveIconDialog->Runner = {};
    EXPECT_FALSE(offered.filter(kName + " (*." + kExt + ")").isEmpty()) << offered.join(u'|').toStdString();
    EXPECT_EQ(test::ReadWholeFile(saved + "." + kExt), Encode(picture_));
}

// Every list a user picks a file type from offers the formats, each in its line; unregistered,
// they are gone from every list.
TEST_F(FormatRoads, EveryListOffersTheFormats)
{
    const struct {
        const char* list;
        std::function<QString()> text;
        QString offered;
    } rows[] = {
        {"File > Open", FileOpenFilter, "*.tif;*.tiff;*." + kExt + "|"},
        {"File > Open's caption", FileOpenFilter, ";*.xpm;*." + kExt + ")|"},
        {"File > Open, libraries", FileOpenFilter, ";*.icc;*." + kSheetExt + "|"},
        {"Open Image", OpenImageFilter, ";*.icns;*rsrc;*." + kExt + "|"},
        {"Add File(s)", LibraryAddFilesFilter, ";*.tga;*.tif;*.tiff;*." + kExt + "|"},
        {"Add File(s), libraries", LibraryAddFilesFilter, ";*.res;*.dcr;*." + kSheetExt + "|"},
        {"cursor Add File(s)", CursorLibraryAddFilesFilter, ";*.vbx;*.cl;*." + kSheetExt + "|"},
        {"Open Cursor Library", [] { return OpenFilterText(olCursorLibraryOpen); }, ";*.icc;*.res;*." + kSheetExt + "|"},
        {"Save As", IconSaveFilterText, "|" + kName + " (*." + kExt + ")|*." + kExt},
        {"library Save As", LibrarySaveFilter, "|" + kSheetType + "|*." + kSheetExt},
        {"cursor library Save As", CursorLibrarySaveFilter, "|" + kSheetType + "|*." + kSheetExt},
        {"folder export", [] { return ExportFormatItems().join(u'|'); }, "|XBM - X Bitmap|" + kExportItem},
        {"developer export", [] { return DevExportTypeItems().join(u'|'); }, "|GIF, 8-bit|" + kDevItem},
        {"zip items", [] { return ZipTypeItems().join(u'|'); }, "|ICPR - Icon Project|" + kZipItem},
    };
    for (const auto& row : rows)
        EXPECT_TRUE(row.text().contains(row.offered)) << row.list << ": " << row.text().toStdString();
    UnregisterFileFormat(kName);
    UnregisterFileFormat(kSheetName);
    for (const auto& row : rows) {
        EXPECT_FALSE(row.text().contains(u'.' + kExt)) << row.list;
        EXPECT_FALSE(row.text().contains(u'.' + kSheetExt)) << row.list;
        EXPECT_FALSE(row.text().contains(kExportItem)) << row.list;
        EXPECT_FALSE(row.text().contains(kDevItem)) << row.list;
        EXPECT_FALSE(row.text().contains(kZipItem)) << row.list;
    }
}

// The preview names the picture by the format's tag when the file carries its extension.
TEST_F(FormatRoads, OpenDialogPreviewTagsThePictureByItsExtension)
{
    const QString named = dir_.filePath("picture." + kExt);
    test::WriteWholeFile(named, Encode(picture_));
    TFilePreview preview;
    MakeFilePreview(named, TPreviewContext(), preview);
    ASSERT_TRUE(preview.Picture);
    EXPECT_EQ(preview.Label, QStringLiteral("GLMK 3x2"));
}

// Library > Icons to Folder offers the format in its list, and picking it writes each image with
// the format's writer.
TEST_F(FormatRoads, LibraryExportWritesTheFormat)
{
    test::MainWithEditors m;
    TLibraryWindow* lib = OpenSheetLibrary(m);
    ASSERT_TRUE(lib);
    ASSERT_EQ(lib->Items().Count(), 2);
    const QString out = dir_.filePath("out");
    ASSERT_TRUE(QDir().mkpath(out));
    QStringList offered;
    lib->DialogRunner = [&](QDialog& d) {
        auto* e = qobject_cast<TExportLibraryItemsDialog*>(&d);
        if (!e)
            return int(QDialog::Rejected);
        for (int i = 0; i < e->cbDestFormat->count(); ++i)
            offered << e->cbDestFormat->itemText(i);
        e->cbDestFormat->setCurrentIndex(int(offered.indexOf(kExportItem)));
        e->edDir->setText(out);
        return int(QDialog::Accepted);
    };
    QStringList messages;
    SetMessageHandler([&](const QString& text) { messages << text; });
    m.Trigger("mnExportIcons");
    SetMessageHandler({});
    lib->DialogRunner = {};
    EXPECT_TRUE(offered.contains(kExportItem)) << offered.join(u'|').toStdString();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Processed icons: 2\nSaved files: 2")});
    const QStringList written = QDir(out).entryList({"*." + kExt}, QDir::Files, QDir::Name);
    ASSERT_EQ(written.size(), 2) << written.join(u'|').toStdString();
    EXPECT_EQ(test::ReadWholeFile(QDir(out).filePath(written[0])), Encode(picture_));
}

// Library > Images for Development offers the format in its list (its line keeping
// transparency, so the background is left to the user), and picking it writes each item's
// image of the size with the format's writer.
TEST_F(FormatRoads, DeveloperExportWritesTheFormat)
{
    test::MainWithEditors m;
    TLibraryWindow* lib = OpenSheetLibrary(m);
    ASSERT_TRUE(lib);
    ASSERT_EQ(lib->Items().Count(), 2);
    const QString out = dir_.filePath("dev");
    ASSERT_TRUE(QDir().mkpath(out));
    QStringList offered;
    bool background = true;
    lib->DialogRunner = [&](QDialog& d) {
        auto* e = qobject_cast<TExportForDevelopersDialog*>(&d);
        if (!e)
            return int(QDialog::Rejected);
        offered = e->rgFormat->Items();
        const int at = int(offered.indexOf(kDevItem));
        if (at < 0)
            return int(QDialog::Rejected);
        e->rgFormat->Buttons()[at]->click();
        background = e->cbBGColor->isChecked();
        e->edDir->setText(out);
        const QList<QListWidgetItem*> sizes = e->lbSize->findItems(QStringLiteral("3x2"), Qt::MatchStartsWith);
        if (sizes.isEmpty())
            return int(QDialog::Rejected);
        e->lbSize->setCurrentItem(sizes[0]);
        return int(QDialog::Accepted);
    };
    QStringList messages;
    SetMessageHandler([&](const QString& text) { messages << text; });
    m.Trigger("mnExportForDevelopmentTools");
    SetMessageHandler({});
    lib->DialogRunner = {};
    EXPECT_EQ(offered.value(int(offered.size()) - 1), kDevItem) << offered.join(u'|').toStdString();
    EXPECT_FALSE(background);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Processed icons: 2\nSaved files: 2")});
    const QStringList written = QDir(out).entryList({"*." + kExt}, QDir::Files, QDir::Name);
    ASSERT_EQ(written.size(), 2) << written.join(u'|').toStdString();
    EXPECT_EQ(test::ReadWholeFile(QDir(out).filePath(written[0])), Encode(picture_));
}

// A library saved as a zip archive offers the format among the items' formats, and picking it
// writes each item as an entry of the format; unzip reads them back.
TEST_F(FormatRoads, ZipArchiveItemsTakeTheFormat)
{
    test::MainWithEditors m;
    TLibraryWindow* lib = OpenSheetLibrary(m);
    ASSERT_TRUE(lib);
    ASSERT_EQ(lib->Items().Count(), 2);
    TFileDialogBase& dialog = *lib->DataModule()->sdLib.get();
    dialog.Runner = [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        fd.setDirectory(dir_.path());
        const QStringList types = fd.nameFilters().filter(QStringLiteral("Zip Archive"));
        if (types.isEmpty())
            return int(QDialog::Rejected);
        fd.selectNameFilter(types[0]);
        fd.selectFile(QStringLiteral("items"));
        d.accept();
        return fd.result();
    };
    QStringList offered;
    lib->DialogRunner = [&](QDialog& d) {
        auto* zip = qobject_cast<TZipOptionsDialog*>(&d);
        if (!zip)
            return int(QDialog::Rejected);
        for (int i = 0; i < zip->ui->cbDestFormat->count(); ++i)
            offered << zip->ui->cbDestFormat->itemText(i);
        zip->ui->cbDestFormat->setCurrentIndex(int(offered.indexOf(kZipItem)));
        zip->ui->cbReadme->setChecked(false);
        return int(QDialog::Accepted);
    };
    m.Trigger("aFileSaveAs");
    dialog.Runner = {};
    lib->DialogRunner = {};
    EXPECT_EQ(offered, QStringList({"ICO - Windows Icon", "ICL - Icon Library", "ICPR - Icon Project", kZipItem}));
    const QString zip = dir_.filePath("items.zip");
    QByteArray listed, first;
    ASSERT_TRUE(test::RunOracle(QStringLiteral("zipinfo"), {QStringLiteral("-1"), zip}, "unzip", &listed));
    EXPECT_EQ(listed, "sheet 0." + kExt.toLatin1() + "\nsheet 1." + kExt.toLatin1() + "\n");
    ASSERT_TRUE(test::RunOracle(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, "sheet 0." + kExt}, "unzip", &first));
    EXPECT_EQ(first, Encode(picture_));
}

// A picture of a format known by its extension only, added to an editor through File > Import:
// the format's own reader takes it (no picture class knows it).
TEST_F(FormatRoads, ImportByNameTakesTheFormatsReader)
{
    QByteArray bytes = Encode(picture_);
    const QString named = dir_.filePath("named." + kNamedExt);
    test::WriteWholeFile(named, bytes.replace(0, 4, "GLMN"));
    test::MainWithEditors m;
    TIconEditorWindow* editor = m.Open(QStringLiteral(GLINT_TEST_DATA "/canvas/folder-32-32bit.ico"));
    ASSERT_TRUE(editor && test::MainModule());
    const int before = editor->Icon().Images().Count();
    test::MainModule()->OpenImageDialog->Runner = [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        fd.setDirectory(dir_.path());
        fd.selectFile(QFileInfo(named).fileName());
        d.accept();
        return fd.result();
    };
    m.TriggerEnabled("aFileImportFiles");
    test::MainModule()->OpenImageDialog->Runner = {};
    ASSERT_EQ(editor->Icon().Images().Count(), before + 1);
    const TIconImage* added = nullptr;
    for (int i = 0; i < editor->Icon().Images().Count(); ++i)
        if (editor->Icon().Images()[i]->GetWidth() == 3)
            added = editor->Icon().Images()[i];
    ExpectPicture(added);
}

// Too large to add as it is, the picture's sides come from the format's reader for the size
// question, and the answer goes to its sized reader.
TEST_F(FormatRoads, ImportByNameAsksTheSizeOfALargePicture)
{
    TBitmap wide;
    wide.SetPixelFormat(pf32bit);
    wide.SetSize(300, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 300; ++x)
            reinterpret_cast<uint32_t*>(wide.ScanLine(y))[x] = 0xFF204080u;
    QByteArray bytes = Encode(wide);
    const QString named = dir_.filePath("wide." + kNamedExt);
    test::WriteWholeFile(named, bytes.replace(0, 4, "GLMN"));
    int askedWidth = 0, askedHeight = 0;
    TImportQuestions questions;
    questions.AskSize = [&](const QString&, int& width, int& height, bool& keepAspect, int& filter) {
        askedWidth = width;
        askedHeight = height;
        width = 30;
        height = 2;
        keepAspect = false;
        filter = 0;
        return true;
    };
    TIconProject project;
    const TImportOutcome outcome = ImportFile(project, TDocumentKind::Icon, QString(), named, -1, questions);
    EXPECT_EQ(outcome.Result, ImportOk);
    EXPECT_EQ(askedWidth, 300);
    EXPECT_EQ(askedHeight, 2);
    ASSERT_EQ(project.Icon().Images().Count(), 1);
    EXPECT_EQ(project.Icon().Images().Get(0)->GetWidth(), 30);
    EXPECT_EQ(project.Icon().Images().Get(0)->GetHeight(), 2);
}

} // namespace
} // namespace glint
