// The image, frame and cursor commands: enabled and visible states from the active editor, and
// each command reaching the editor's image operation.
#include "MainWindowTest.h"
#include "recording.h"

#include "appbase/appexception.h"
#include "shell/mainwindow.h"
#include "appbase/model/settings.h"
#include "support/GuiApp.h"
#include "support/TempHome.h"
#include "support/ProgramSettings.h"

#include <QAction>
#include <QDialog>
#include <QMenu>

#include <gtest/gtest.h>

namespace glint {
namespace {

// An editor whose image list holds Count entries, current at Index.
class TImagesEditor : public test::TRecordingDocument, public TEditorImages {
public:
    TImagesEditor(TDocumentKind kind, QStringList* log) : TRecordingDocument(kind, QStringLiteral("ed"), log) {}
    TEditorImages* EditorImages() override { return this; }
    int Count = 1, Index = 0;
    bool Layers = false;

    int ImageListCount() const override { return Count; }
    bool LayerView() const override { return Layers; }
    bool CanNext() const override { return Index < Count - 1; }
    bool CanPrev() const override { return Index > 0; }
    TIconImage* CurrentImage() override { return nullptr; }
    bool EditsLibraryItem() override { return false; }
    void SetItemName(const QString&) override {}
    bool ImportImageList(const QString&) override { return false; }
};

// The image, frame and cursor commands as the editors register them; each entry logs its name,
// and the next and previous ones move the stand-in's index.
void RegisterStandIns(TCommandRegistry& commands, QStringList& log)
{
    const char* const names[] = {"aDrawNew", "aDrawDelete", "aDrawConvert", "aDrawDuplicate", "aDrawAddImage",
                                 "mnToolsCanvasSize", "mnToolsLayerProps", "mnToolsCaptureImage", "mnToolsTest",
                                 "mnToolsSortFramesbySize", "mnToolsSortFramesbyColors", "mnToolsSortFramesforXP",
                                 "mnToolsSortFramesforVista", "mnToolsSortFramesBack", "aAniTime", "aAniTimeInc",
                                 "aAniTimeDec", "mnCursorSetHotSpot", "mnCursorTest"};
    const auto editors = {TDocumentKind::Icon, TDocumentKind::Cursor, TDocumentKind::Animation};
    for (const char* name : names)
        commands.Add(QLatin1String(name), editors,
                     TCommandRegistry::On<TImagesEditor>([&log, name](TImagesEditor&) {
                         log << QLatin1String(name);
                     }));
    for (const char* name : {"aDrawPrev", "mnHiddenPreviousFrame"})
        commands.Add(QLatin1String(name), editors,
                     TCommandRegistry::On<TImagesEditor>([](TImagesEditor& e) { --e.Index; }));
    commands.Add(QStringLiteral("aDrawNext"), editors,
                 TCommandRegistry::On<TImagesEditor>([](TImagesEditor& e) { ++e.Index; }));
    // File > Add File(s) runs the editors' Add Image.
    commands.Add(QStringLiteral("aFileImportFiles"), editors,
                 TCommandRegistry::On<TImagesEditor>([&log](TImagesEditor&) {
                     log << QStringLiteral("aDrawAddImage");
                 }));
}

class ImageCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::EnsureGuiApp();
        home_ = std::make_unique<test::TempHome>();
        ResetConfigFileName();  // the settings file of this home
        test::AppSettings() = TGeneralSettings();
        test::RegisterCommandTexts(services);
        RegisterStandIns(services.Commands, log);
        SetExceptionHandler([this](const QString& m) { errors << m; });
        main = std::make_unique<TMainWindow>(services, test::AppSettings());
        main->WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
    }
    void TearDown() override
    {
        main.reset();
        SetExceptionHandler({});
        home_.reset();
        ResetConfigFileName();  // the home is gone: no later test may write into it
    }
    TImagesEditor* Add(TDocumentKind kind)
    {
        auto* d = new TImagesEditor(kind, &log);
        d->ShowAndActivate();
        return d;
    }
    QAction* A(const char* name) { return main->Action(QLatin1String(name)); }
    bool On(const char* name)
    {
        main->UpdateUIOnIdle();
        return A(name)->isEnabled();
    }

    std::unique_ptr<test::TempHome> home_;
    TProgramServices services;
    std::unique_ptr<TMainWindow> main;
    QStringList log, errors;
};

TEST_F(ImageCommands, StatesFollowTheEditor)
{
    main->UpdateUIOnIdle();
    EXPECT_FALSE(A("aDrawNew")->isEnabled());
    EXPECT_FALSE(A("aDrawNext")->isVisible());
    // Without an editor no image command is registered, Add Image included.
    EXPECT_FALSE(A("aDrawAddImage")->isEnabled());

    TImagesEditor* e = Add(TDocumentKind::Icon);
    // One image: no delete, no sorting, no reversing.
    EXPECT_FALSE(On("aDrawDelete"));
    EXPECT_FALSE(On("mnToolsSortFramesbySize"));
    EXPECT_FALSE(On("mnToolsSortFramesBack"));
    EXPECT_FALSE(On("mnCursorTest"));
    EXPECT_FALSE(A("aAniTime")->isVisible());
    // Layer view with two layers: delete works on layers, convert is hidden.
    e->Layers = true;
    e->Count = 2;
    EXPECT_TRUE(On("aDrawDelete"));
    EXPECT_FALSE(A("aDrawConvert")->isVisible());
    EXPECT_FALSE(A("mnToolsCanvasSize")->isVisible());
    EXPECT_TRUE(A("mnToolsLayerProps")->isVisible());
    e->Layers = false;
    EXPECT_TRUE(On("aDrawConvert"));
    EXPECT_TRUE(A("aDrawConvert")->isVisible());
    // F3 on the last image is disabled; Shift+F3 works through the hidden item.
    e->Index = 1;
    EXPECT_FALSE(On("aDrawNext"));
    EXPECT_TRUE(On("aDrawPrev"));
    A("mnHiddenPreviousFrame")->trigger();
    EXPECT_EQ(e->Index, 0);
    EXPECT_TRUE(On("aDrawNext"));
    A("aDrawNext")->trigger();
    EXPECT_EQ(e->Index, 1);

    // An animation with several frames: reversing yes, sorting no, frame times shown.
    auto* ani = Add(TDocumentKind::Animation);
    ani->Count = 3;
    EXPECT_TRUE(On("mnToolsSortFramesBack"));
    EXPECT_FALSE(On("mnToolsSortFramesforXP"));
    EXPECT_TRUE(On("aAniTimeInc"));
    EXPECT_TRUE(A("aAniTimeInc")->isVisible());
    EXPECT_TRUE(On("mnCursorTest"));
}

TEST_F(ImageCommands, WordingFollowsTheEditorKindAndLayerView)
{
    QAction* sort = main->Menu(QStringLiteral("mnToolsSort"))->menuAction();
    auto words = [&](const char* name) {
        QAction* a = A(name);
        return (a->text() + QLatin1Char('|') + a->statusTip()).toStdString();
    };
    TImagesEditor* ani = Add(TDocumentKind::Animation);
    main->UpdateUIOnIdle();
    EXPECT_EQ(words("aDrawNew"), "&Insert New Frame...|Creates a new frame in the animation");
    EXPECT_EQ(words("aDrawConvert"), "Convert All Frames...|Converts the entire animation format");
    EXPECT_EQ(words("aDrawNext"), "Next Frame|Selects the next frame");
    EXPECT_EQ(sort->text(), QStringLiteral("Sort Frames"));
    // Layer view: layers, while Convert and the sort menu keep the animation's wording.
    ani->Layers = true;
    main->UpdateUIOnIdle();
    EXPECT_EQ(words("aDrawNew"), "&Insert New Layer...|Creates a new layer");
    EXPECT_EQ(words("aDrawDelete"), "&Delete Layer|Deletes the selected layer");
    EXPECT_EQ(words("aDrawDuplicate"), "D&uplicate Layer|Duplicates the selected layer");
    EXPECT_EQ(words("aDrawConvert"), "Convert All Frames...|Converts the entire animation format");
    EXPECT_EQ(sort->text(), QStringLiteral("Sort Frames"));
    // The Tools menu in layer view: no sorting, layer properties on, canvas size hidden.
    EXPECT_FALSE(sort->isEnabled());
    EXPECT_TRUE(A("mnToolsLayerProps")->isEnabled());
    EXPECT_FALSE(A("mnToolsCanvasSize")->isVisible());
    Add(TDocumentKind::Cursor);
    main->UpdateUIOnIdle();
    EXPECT_TRUE(sort->isEnabled());
    EXPECT_FALSE(A("mnToolsLayerProps")->isEnabled());
    EXPECT_EQ(words("aDrawNew"), "&New Image Format...|Creates a new image format in the cursor");
    EXPECT_EQ(words("aDrawDelete"), "&Delete Image Format|Deletes the selected image format from the cursor");
    EXPECT_EQ(words("aDrawConvert"), "Convert Image Format...|Converts the selected image format");
    EXPECT_EQ(sort->text(), QStringLiteral("Sort Images"));
    Add(TDocumentKind::Icon);
    main->UpdateUIOnIdle();
    EXPECT_EQ(words("aDrawDelete"), "&Delete Image Format|Deletes the selected image format from the icon");
    EXPECT_EQ(words("aDrawNext"), "Next Image Format|Selects the next image format");
    EXPECT_EQ(words("aDrawDuplicate"), "D&uplicate Image Format|Duplicates the selected image format");
    // The sort menu's hint is never reworded.
    EXPECT_EQ(sort->statusTip(), QString());
}

TEST_F(ImageCommands, EachCommandRunsTheEditorsEntryOnce)
{
    TImagesEditor* e = Add(TDocumentKind::Cursor);
    e->Count = 3;
    main->UpdateUIOnIdle();
    const QStringList names = {"aDrawNew", "aDrawDelete", "aDrawDuplicate", "aDrawAddImage", "mnToolsCaptureImage",
                               "mnToolsSortFramesbySize", "mnToolsSortFramesbyColors", "mnToolsSortFramesforXP",
                               "mnToolsSortFramesforVista", "mnToolsSortFramesBack", "mnCursorSetHotSpot", "mnCursorTest"};
    for (const QString& name : names)
        main->Action(name)->trigger();
    EXPECT_EQ(log, names);
    // File > Import Files in an editor is its Add Image.
    log.clear();
    A("aFileImportFiles")->trigger();
    EXPECT_EQ(log, QStringList{"aDrawAddImage"});
    EXPECT_TRUE(errors.isEmpty());
}

} // namespace
} // namespace glint
