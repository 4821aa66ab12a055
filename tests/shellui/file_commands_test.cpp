// The File menu's commands through the main window with recording documents: the save wording,
// picture strips opened as new documents, cursor libraries in a batch, the portfolio picture and
// printing to a PDF file read back by poppler.
#include "recording.h"

#include "foundation/aerrList.h"
#include "foundation/aregistry.h"
#include "graphics/agrutil.h"
#include "iconformats/AdvancedIcon.h"
#include "iconformats/subIcon.h"
#include "platform/Exception.h"
#include "platform/TBitmap.h"
#include "shell/AppException.h"
#include "shell/Main.h"
#include "shell/Settings.h"
#include "shell/dmu.h"
#include "shell/icodlg.h"
#include "shell/uprintoptions.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "support/TempHome.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::TRecordingDocument;

// The editor's image operations: only the current image matters here.
class TImagesStub : public test::TRecordingImages {
public:
    TAdvancedIcon Icon;
    int ImageListCount() const override { return Icon.Images().Count(); }
    TSubIcon* CurrentImage() override { return Icon.Images().Count() ? Icon.Images()[0] : nullptr; }
};

const char* const kNames[] = {"icon", "cursor", "ani", "lib", "clib"};

class TFileDoc : public TRecordingDocument {
public:
    TFileDoc(TDocumentKind kind, QStringList* log) : TRecordingDocument(kind, QLatin1String(kNames[int(kind)]), log), log_(log) {}
    void Open(const QString& fileName, int, int& result, int) override
    {
        if (QFileInfo(fileName).fileName().startsWith(u"bad"))
            throw Exception(QStringLiteral("cannot read ") + QFileInfo(fileName).fileName());
        FileName = fileName;
        result = 0;
    }
    bool ImportImageList(const QString&) override
    {
        *log_ << objectName() + QStringLiteral(":import");
        if (ImportRaises)
            throw Exception(QStringLiteral("strip refused"));
        return ImportOk;
    }
    void OpenImageList(const QString&) override { *log_ << objectName() + QStringLiteral(":imagelist"); }
    int LibraryItemCount() override { return Items; }
    bool EditsLibraryItem() override { return LibraryItem; }
    TEditorImages* EditorImages() override { return IsEditorKind(Kind()) ? &images_ : nullptr; }
    TImagesStub images_;
    bool LibraryItem = false;

    static inline bool ImportOk = true;
    static inline bool ImportRaises = false;
    static inline int Items = 0;

private:
    QStringList* log_;
};

class FileCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::EnsureGuiApp();
        home_ = std::make_unique<test::TempHome>();
        ResetConfigFileName();
        Settings = TGeneralSettings();
        TFileDoc::ImportOk = true;
        TFileDoc::ImportRaises = false;
        TFileDoc::Items = 0;
        DocumentMakers = TDocumentMakers();
        for (int k = 0; k < kDocumentKindCount; ++k)
            DocumentMakers.Window[size_t(k)] = [this, k] { return new TFileDoc(TDocumentKind(k), &log); };
        // The portfolio entry as a document layer registers it, with a red 40 x 20 picture.
        DocumentMakers.Commands.Add(
            QStringLiteral("mnExportPortfolioImage"),
            {TDocumentKind::Icon, TDocumentKind::Cursor, TDocumentKind::Animation, TDocumentKind::IconLibrary,
             TDocumentKind::CursorLibrary},
            TDocumentCommands::On<TFileDoc>([](TFileDoc&) {
                ExportPortfolioPicture([](TBitmap& picture) { SetupBitmapFilled(picture, 40, 20, pf24bit, clRed); });
            }));
        SetExceptionHandler([this](const QString& m) { errors << m; });
        main = std::make_unique<TfmMain>();
        main->WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
        main->DialogRunner = [this](QDialog& d) {
            if (auto* box = qobject_cast<QMessageBox*>(&d))
                shown << box->windowTitle() + QStringLiteral("|") + box->text();
            else if (auto* list = dynamic_cast<TfmErrList*>(&d))
                shown << QStringLiteral("list|") + list->Lines().join(QLatin1Char('|'));
            else if (answer)
                return answer(d);
            return int(QDialog::Accepted);
        };
    }
    void TearDown() override
    {
        main.reset();
        DocumentMakers = TDocumentMakers();
        SetExceptionHandler({});
        ResetConfigFileName();
        home_.reset();
    }
    TFileDoc* Open(TDocumentKind kind)
    {
        auto* d = new TFileDoc(kind, &log);
        d->ShowAndActivate();
        return d;
    }
    void Trigger(const char* name)
    {
        main->UpdateUIOnIdle();
        main->Action(QLatin1String(name))->trigger();
    }
    std::unique_ptr<test::TempHome> home_;
    std::unique_ptr<TfmMain> main;
    QStringList log, errors, shown;
    std::function<int(QDialog&)> answer;
};

TEST_F(FileCommands, SaveWordingAndMenuStates)
{
    QAction* save = main->Action(QStringLiteral("aFileSave"));
    TFileDoc* icon = Open(TDocumentKind::Icon);
    icon->LibraryItem = true;
    icon->Modified = true;
    main->UpdateUIOnIdle();
    EXPECT_EQ(save->text(), QStringLiteral("&Update"));
    EXPECT_EQ(save->toolTip(), QStringLiteral("Update"));
    EXPECT_EQ(save->statusTip(), QStringLiteral("Saves/Updates the current file"));
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(main->Action(QStringLiteral("mnExportImage"))->isVisible());
    EXPECT_TRUE(main->Action(QStringLiteral("mnImportImage"))->isVisible());
    EXPECT_FALSE(main->Action(QStringLiteral("mnExportMaskImage"))->isVisible());
    icon->LibraryItem = false;
    icon->Modified = false;
    main->UpdateUIOnIdle();
    EXPECT_EQ(save->text(), QStringLiteral("&Save"));
    EXPECT_EQ(save->toolTip(), QStringLiteral("Save"));
    EXPECT_EQ(save->statusTip(), QStringLiteral("Saves/Updates the current file"));
    EXPECT_FALSE(save->isEnabled());

    Open(TDocumentKind::CursorLibrary);
    main->UpdateUIOnIdle();
    EXPECT_FALSE(main->Action(QStringLiteral("mnExportImage"))->isVisible());
    EXPECT_FALSE(main->Action(QStringLiteral("mnImportImage"))->isVisible());
    EXPECT_FALSE(main->Action(QStringLiteral("mnExportMaskImage"))->isVisible());
    EXPECT_TRUE(main->Action(QStringLiteral("mnExportIcons"))->isVisible());
    Open(TDocumentKind::IconLibrary);
    main->UpdateUIOnIdle();
    EXPECT_TRUE(main->Action(QStringLiteral("mnExportMaskImage"))->isVisible());
    EXPECT_TRUE(main->Action(QStringLiteral("mnExport16bitdll"))->isVisible());
    for (const char* hidden : {"mnIconReplacer", "aHelpHomePage", "mnFeedback", "mnCustomizeWin"})
        EXPECT_FALSE(main->Action(QLatin1String(hidden))->isVisible()) << hidden;
    DocumentMakers.CustomizeWindowsIcons = [](QWidget*) {};
    main->UpdateUIOnIdle();
    EXPECT_TRUE(main->Action(QStringLiteral("mnCustomizeWin"))->isVisible());
}

TEST_F(FileCommands, FailedStripImportGivesTheOldTabBack)
{
    TFileDoc* first = Open(TDocumentKind::Icon);
    TFileDoc* second = Open(TDocumentKind::CursorLibrary);
    first->ShowAndActivate();
    TFileDoc::ImportOk = false;
    Trigger("mnImportILasAni");
    EXPECT_EQ(log, QStringList{QStringLiteral("ani:import")});
    EXPECT_EQ(main->GetDocumentCount(), 2);
    EXPECT_EQ(main->ActiveChild.data(), first);

    TFileDoc::ImportRaises = true;
    Trigger("mnImportILasIco");
    EXPECT_EQ(errors, QStringList{QStringLiteral("strip refused")});
    EXPECT_EQ(main->GetDocumentCount(), 2);
    EXPECT_EQ(main->ActiveChild.data(), first);

    // A library that holds no item afterwards goes too; one that does stays.
    Trigger("mnFileOpenIL");
    EXPECT_EQ(main->GetDocumentCount(), 2);
    TFileDoc::Items = 2;
    Trigger("mnFileOpenIL");
    EXPECT_EQ(main->GetDocumentCount(), 3);
    EXPECT_EQ(main->ActiveChild->objectName(), QStringLiteral("lib"));
    TFileDoc::ImportRaises = false;
    TFileDoc::ImportOk = true;
    Trigger("mnImportILasIco");
    ASSERT_EQ(main->GetDocumentCount(), 4);
    EXPECT_FALSE(main->ActiveChild->GetModified());
    (void)second;
}

TEST_F(FileCommands, CursorLibrariesCollectTheirFailures)
{
    QTemporaryDir dir;
    for (const char* name : {"good.cl", "bad1.cl", "bad2.cl", "bad3.cl"})
        test::WriteWholeFile(dir.filePath(QLatin1String(name)), "x");
    auto choose = [&](const QString& files) {
        dm->OpenCursorLibDialog->Runner = [&, files](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            fd.setDirectory(dir.path());
            fd.selectFile(files);
            return int(QDialog::Accepted);
        };
    };
    choose(QStringLiteral("\"good.cl\" \"bad1.cl\""));
    Trigger("mnFileOpenClib");
    EXPECT_EQ(shown, QStringList{QStringLiteral("Error|cannot read bad1.cl")});
    EXPECT_EQ(main->GetDocumentCount(), 1);
    EXPECT_EQ(dm->OpenCursorLibDialog->Filter.count(u'|'), 7);
    shown.clear();
    choose(QStringLiteral("\"bad1.cl\" \"bad2.cl\" \"bad3.cl\""));
    Trigger("mnFileOpenClib");
    EXPECT_EQ(shown, QStringList{QStringLiteral("list|cannot read bad1.cl|cannot read bad2.cl|cannot read bad3.cl")});
}

QString Identify(const QString& path)
{
    QByteArray out;
    test::RunOracle(QStringLiteral("identify-im6.q16"), {QStringLiteral("-format"), QStringLiteral("%m %w"), path},
                    "imagemagick", &out);
    return QString::fromLatin1(out);
}

TEST_F(FileCommands, PortfolioPictureAsBitmapOrPng)
{
    QTemporaryDir dir;
    Open(TDocumentKind::IconLibrary);
    for (const auto& [index, name, label] : {std::tuple{1, "port", "(c) Me"}, std::tuple{0, "port", "(c) Us"}}) {
        dm->SaveIconDialog->Runner = [&, index = index, name = name](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            fd.setDirectory(dir.path());
            fd.selectNameFilter(fd.nameFilters().value(index));
            fd.selectFile(QLatin1String(name));
            return int(QDialog::Accepted);
        };
        answer = [label = label](QDialog& d) {
            auto& ask = static_cast<QInputDialog&>(d);
            EXPECT_EQ(ask.windowTitle(), QStringLiteral("Copyright Text"));
            ask.setTextValue(QLatin1String(label));
            return int(QDialog::Accepted);
        };
        const QString before = dm->SaveIconDialog->Filter;
        Trigger("mnExportPortfolioImage");
        EXPECT_EQ(dm->SaveIconDialog->Filter, before); // the kept type list is back
        EXPECT_EQ(ReadExeIniString(QStringLiteral("Cfg"), QStringLiteral("Copyright"), QString()), QLatin1String(label));
    }
    EXPECT_EQ(Identify(dir.filePath(QStringLiteral("port.bmp"))), QStringLiteral("BMP3 40"));
    EXPECT_EQ(Identify(dir.filePath(QStringLiteral("port.png"))), QStringLiteral("PNG 40"));
    const QImage labelled(dir.filePath(QStringLiteral("port.png")));
    EXPECT_GT(labelled.height(), 20);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(FileCommands, PrintedThroughQtToPdf)
{
    QTemporaryDir dir;
    TFileDoc* icon = Open(TDocumentKind::Icon);
    icon->FileName = QStringLiteral("/somewhere/tall.ico");
    TBitmap tall;
    SetupBitmapFilled(tall, 16, 48, pf24bit, clRed);
    icon->images_.Icon.Images().AddBitmapKeepDepth(tall, nullptr);
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    int thumbW = 0, thumbH = 0;
    QStringList seen;
    answer = [&](QDialog& d) {
        seen << d.objectName();
        if (auto* options = dynamic_cast<TfmImagePrintOptions*>(&d)) {
            thumbW = options->Thumbnail.Width();
            thumbH = options->Thumbnail.Height();
            options->cbGrid->setChecked(false);
            options->cbFileName->setChecked(true);
            return int(QDialog::Accepted);
        }
        if (auto* preview = qobject_cast<QPrintPreviewDialog*>(&d)) {
            preview->printer()->setOutputFormat(QPrinter::PdfFormat);
            preview->printer()->setOutputFileName(pdf);
            preview->findChild<QPrintPreviewWidget*>()->print();
        }
        return int(QDialog::Accepted);
    };
    EXPECT_EQ(DefaultPrinterPrintSize(), 2048); // no printer here
    Trigger("aFilePrint");
    EXPECT_EQ(seen, (QStringList{QStringLiteral("fmImagePrintOptions"), QStringLiteral("PrintPreview")}));
    // The 16 x 48 image was turned for the options dialog.
    EXPECT_GT(thumbW, thumbH);
    QByteArray info;
    ASSERT_TRUE(test::RunOracle(QStringLiteral("pdfinfo"), {pdf}, "poppler-utils", &info));
    EXPECT_TRUE(QString::fromLatin1(info).contains(QRegularExpression(QStringLiteral("\\nPages: +1\\n")))) << info.constData();
    ASSERT_TRUE(test::RunOracle(QStringLiteral("pdftoppm"),
                                {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                 pdf, dir.filePath(QStringLiteral("page"))},
                                "poppler-utils"));
    const QImage page(dir.filePath(QStringLiteral("page.png")));
    ASSERT_FALSE(page.isNull());
    // The red image stands upright on the page again: taller than wide.
    int left = page.width(), right = -1, top = page.height(), bottom = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb p = page.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    ASSERT_GE(right, left);
    EXPECT_GT(bottom - top, 2 * (right - left));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    // Nothing to print: no dialog at all.
    seen.clear();
    icon->images_.Icon.Images().Clear();
    Trigger("aFilePrint");
    EXPECT_TRUE(seen.isEmpty());
}

} // namespace
} // namespace glint
