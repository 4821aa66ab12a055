// The environment the main window hands to each document it takes as a tab.
#include "shell/mainwindow.h"

#include <QLabel>

namespace glint {

namespace {

// Gives a document access to the status bar, the actions, the dialogs and the other documents
// through the TDocumentEnvironment interface, so it needs no TMainWindow of its own. Calls pass to
// the main window through one reference, and nothing is cached: the document list and the toolbar
// panel are looked up afresh each time.
class TMainEnvironment : public TDocumentEnvironment {
public:
    explicit TMainEnvironment(TMainWindow& main) : main_(main) {}

    void SetStatusText(int panel, const QString& text) override
    {
        if (QLabel* label = main_.StatusPanel(panel))
            label->setText(text);
    }
    void ShowStatusNow(int panel, const QString& text) override
    {
        if (QLabel* label = main_.StatusPanel(panel)) {
            label->setText(text);
            // setText only schedules a paint; repaint() draws at once, so the text shows even
            // while the caller keeps the event loop waiting.
            label->repaint();
        }
    }
    void UpdateStatusBar() override { main_.UpdateStatusBar(); }
    void RequestStatusRefresh() override { main_.RequestStatusRefresh(); }
    QAction* Action(const QString& name) const override { return main_.Action(name); }
    void StopActiveDocument() override { main_.mnHiddenTerminateClick(); }
    QList<TDocumentWindow*> Documents() const override
    {
        QList<TDocumentWindow*> documents;
        // Null entries are left out, so a position in this list need not equal the document's tab
        // index.
        for (int i = 0; i < main_.GetDocumentCount(); ++i)
            if (TDocumentWindow* document = main_.GetDocument(i))
                documents << document;
        return documents;
    }
    void ShowFindDialog(int tag) override { main_.ShowFindDialog(tag); }
    QWidget* MainWindow() const override { return &main_; }
    TCommonDialogs* DataModule() const override { return main_.DataModule(); }
    TAppWindows& KeptWindows() const override { return main_.KeptWindows(); }
    // Library windows hold a toolbar panel of the same name: the main window's is the one
    // inside no document.
    QWidget* ToolbarPanel() const override
    {
        // findChildren searches all levels, so panels inside open documents turn up here too.
        for (QWidget* panel : main_.findChildren<QWidget*>(QStringLiteral("pnBar"))) {
            bool inDocument = false;
            for (QWidget* w = panel->parentWidget(); w && w != &main_; w = w->parentWidget())
                if (qobject_cast<TDocumentWindow*>(w))
                    inDocument = true;
            if (!inDocument)
                return panel;
        }
        return nullptr;
    }

private:
    // Not owned: the main window must outlive this object.
    TMainWindow& main_;
};

} // namespace

std::unique_ptr<TDocumentEnvironment> MakeDocumentEnvironment(TMainWindow& main)
{
    return std::make_unique<TMainEnvironment>(main);
}

} // namespace glint
