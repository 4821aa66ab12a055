// The open dialogs that take one file, each reached as the user reaches it: given several names,
// or a folder beside a file, the dialog says that it takes one file and names the folder, and
// stays up; nothing is opened. Qt's own Open took the first name and dropped the rest, or went
// into the folder and dropped the file, without a word.
#include "editors/MainHarness.h"

#include "appbase/radiogroup.h"
#include "libraries/librarywindow.h"
#include "support/SquarePng.h"
#include "support/TypedKeys.h"

#include <QAbstractButton>
#include <QRadioButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace glint {
namespace {

// In the window that leads to the file dialog, what the user sets before the button that opens
// it, and that button.
using TOpener = std::function<QAbstractButton*(QDialog&)>;

// Answers the modal windows of one command as the user would, one at a time: the window that
// leads to the file dialog has its opening button clicked, the file dialog gets the names typed
// and Return, a message box over it is read and closed, and every other window is cancelled.
// Each step runs from the event loop the window waits in, never inside another step.
class TModalAnswers : public QObject {
public:
    TModalAnswers(const QString& folder, const QString& typed, TOpener opener)
        : folder_(folder), typed_(typed), opener_(std::move(opener))
    {
        watch_.setInterval(10);
        QObject::connect(&watch_, &QTimer::timeout, this, [this] { Look(); });
        watch_.start();
    }
    ~TModalAnswers() override { watch_.stop(); }

    bool fileDialogSeen = false, stayedUp = false;
    QStringList toldInDialog, otherWindows;

private:
    void Look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == last_)
            return;
        last_ = modal;
        const int visit = ++visits_[modal];
        const QPointer<QWidget> window = modal;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (visit == 1)
                (inFileDialog_ ? toldInDialog : otherWindows) << box->text();
            Then([window] {
                if (window)
                    static_cast<QDialog*>(window.data())->reject();
            });
        } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            if (visit == 1)
                Then([this, files] { TypeAndReturn(*files); });
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            QAbstractButton* button = opener_ && visit == 1 ? opener_(*dialog) : nullptr;
            // The window in between comes back once the file dialog is gone, and is cancelled.
            if (visit == 1 && (!button || !button->isEnabled()))
                otherWindows << QString::fromLatin1(dialog->metaObject()->className());
            if (button && !button->isEnabled())
                button = nullptr;
            Then([window, button, visit] {
                if (window && button && visit == 1)
                    button->click();
                else if (window)
                    static_cast<QDialog*>(window.data())->reject();
            });
        }
    }

    // The step runs once the window's own events are handled; the window that is modal after it
    // is looked at afresh (the same one again when the step left it up).
    void Then(std::function<void()> step)
    {
        QTimer::singleShot(0, this, [this, step = std::move(step)] {
            step();
            last_ = nullptr;
        });
    }

    void TypeAndReturn(QFileDialog& files)
    {
        fileDialogSeen = true;
        const QPointer<QFileDialog> dialog = &files;
        QApplication::setActiveWindow(&files);
        files.setDirectory(folder_);
        auto* model = files.findChild<QFileSystemModel*>();
        EXPECT_TRUE(model && QTest::qWaitFor([&] { return model->index(folder_ + QStringLiteral("/good.png")).isValid(); },
                                             60000));
        test::TypeKeys(files, typed_);
        inFileDialog_ = true;
        QTest::keyClick(files.windowHandle(), Qt::Key_Return);
        inFileDialog_ = false;
        if (!dialog)
            return;
        stayedUp = dialog->isVisible();
        if (dialog->isVisible())
            dialog->reject();
    }

    QString folder_, typed_;
    TOpener opener_;
    QTimer watch_;
    QPointer<QWidget> last_;
    QHash<QWidget*, int> visits_;
    bool inFileDialog_ = false;
};

TEST(SingleFileDialogs, SeveralNamesOrAFolderAreToldAndNothingIsOpened)
{
    QTemporaryDir dir;
    test::SquarePng(dir, QStringLiteral("good.png"), 32);
    test::SquarePng(dir, QStringLiteral("icon2.png"), 16);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("adir")));
    const QString folderTold = QStringLiteral("This is a folder, not a file: ") + dir.filePath(QStringLiteral("adir"));
    const QString oneFile = QStringLiteral("This dialog takes one file, not 2.");

    // How the dialog is reached: the document it needs, the command, and the button of the
    // window in between that opens the file dialog.
    enum class TNeeds { Nothing, Editor, Library };
    const TOpener paletteOfTheList = [](QDialog& d) -> QAbstractButton* {
        // 256 colours, which take a palette.
        auto* colors = d.findChild<TRadioGroup*>(QStringLiteral("rgColors"));
        if (!colors || colors->Count() < 3)
            return nullptr;
        colors->Buttons()[2]->click();
        return d.findChild<QAbstractButton*>(QStringLiteral("btPal"));
    };
    const TOpener toolbarFile = [](QDialog& d) {
        return d.findChild<QAbstractButton*>(QStringLiteral("btOpenToolBar"));
    };
    const struct {
        const char* road;
        TNeeds needs;
        const char* command;
        TOpener opener;
    } roads[] = {
        {"File > Import > Image...", TNeeds::Editor, "mnImportImage", {}},
        {"File > Import > Image List as New Icon...", TNeeds::Nothing, "mnImportILasIco", {}},
        {"File > Import > Image List as New Animation...", TNeeds::Nothing, "mnImportILasAni", {}},
        {"File > Open Image List...", TNeeds::Nothing, "mnFileOpenIL", {}},
        {"Effects > Palette > Open... in an editor", TNeeds::Editor, "aPalOpen", {}},
        {"Effects > Palette > Open... in a library", TNeeds::Library, "aPalOpen", {}},
        {"File > New Image List..., 256 colours, the palette's button", TNeeds::Nothing, "aFileNewIL", paletteOfTheList},
        {"View > Options..., the custom toolbar's button", TNeeds::Nothing, "mnOptions", toolbarFile},
    };
    const struct {
        QStringList names;
        QStringList told;
    } typings[] = {
        {{"adir", "good.png"}, {oneFile + u'\n' + folderTold}},
        {{"icon2.png", "good.png"}, {oneFile}},
    };
    for (const auto& road : roads)
        for (const auto& typing : typings) {
            SCOPED_TRACE(testing::Message() << road.road << ", typed " << typing.names.join(u' ').toStdString());
            test::MainWithEditors window;
            if (road.needs == TNeeds::Editor)
                ASSERT_TRUE(window.Open(test::SquarePng(dir, QStringLiteral("edited.png"), 32)));
            if (road.needs == TNeeds::Library)
                window.Trigger("aFileNewIconLib");
            const int documents = window.main->GetDocumentCount();
            const QString toolbar = test::AppSettings().Program.FileCustomToolbar;
            {
                TModalAnswers answers(dir.path(), u'"' + typing.names.join(QStringLiteral("\" \"")) + u'"', road.opener);
                window.TriggerEnabled(road.command);
                EXPECT_TRUE(answers.fileDialogSeen);
                EXPECT_TRUE(answers.stayedUp) << "the dialog closed or went into the folder";
                EXPECT_EQ(answers.toldInDialog.join(u'|').toStdString(), typing.told.join(u'|').toStdString());
                EXPECT_TRUE(answers.otherWindows.isEmpty()) << answers.otherWindows.join(u'\n').toStdString();
            }
            EXPECT_EQ(window.main->GetDocumentCount(), documents);
            EXPECT_EQ(test::AppSettings().Program.FileCustomToolbar, toolbar);
            if (road.needs == TNeeds::Editor)
                EXPECT_FALSE(window.Active() && window.Active()->GetModified());
        }
}

} // namespace
} // namespace glint
