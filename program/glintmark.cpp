// The program: start-up alone.
#include "editors/uIcon.h"
#include "iconformats/AdvancedIcon.h"
#include "libraries/startup.h"
#include "platform/Heap.h"
#include "shell/AppException.h"
#include "shell/Main.h"
#include "shell/Main_state.h"
#include "shell/gridmenu.h"

#include <QEvent>
#include <QStringList>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace {

// Start-up measurement hook (GLINT_REPORT_SHOWN set): once the main window has painted a frame
// with a document open, prints "shown images=N sizes=WxH,..." of the first document's images
// ("shown library items=N" for a library) and quits, so that a benchmark can time launch to
// first useful frame from outside.
class TShownReporter : public QObject {
public:
    explicit TShownReporter(glint::TfmMain* main) : QObject(main), main_(main) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The update request paints the whole window; the report runs after it returns.
        if (!queued_ && event->type() == QEvent::UpdateRequest &&
            (watched == main_ || watched == main_->windowHandle()) && main_->GetDocumentCount() > 0) {
            queued_ = true;
            QMetaObject::invokeMethod(this, [this] { Report(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void Report()
    {
        glint::TfmChildAbstract* document = main_->GetDocument(0);
        auto* editor = dynamic_cast<glint::TfmIconOrAni*>(document);
        // A library fills while its file is read, painting as it goes: its open is over once it
        // holds its file name, and it paints again then.
        if (!editor && document->FileName.isEmpty()) {
            queued_ = false;
            return;
        }
        QString sizes;
        int count = 0;
        if (editor) {
            const glint::TSubIconList& images = editor->Icon().Images();
            count = images.Count();
            for (int i = 0; i < count; ++i)
                sizes += QStringLiteral("%1%2x%3").arg(i ? "," : "").arg(images[i]->GetWidth()).arg(images[i]->GetHeight());
            std::printf("shown images=%d sizes=%s\n", count, qPrintable(sizes));
        } else {
            std::printf("shown library items=%d\n", document->LibraryItemCount());
        }
        std::fflush(stdout);
        // No settings written, no close question: the process only measured its start.
        std::_Exit(0);
    }

    glint::TfmMain* main_;
    bool queued_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Before anything else: no window, no settings.
    if (glint::HandleUninstallSwitch(arguments))
        return 0;
    glint::SettleHeap();
    glint::TGlintApplication app(argc, argv);
    // Qt's own options (-platform, ...) are gone from the arguments now.
    arguments = app.arguments().mid(1);
    glint::RegisterAll();
    auto* main = new glint::TfmMain;
    main->setAttribute(Qt::WA_DeleteOnClose);
    main->CommandLine = arguments;
    glint::CreateGridMenu();
    if (qEnvironmentVariableIsSet("GLINT_REPORT_SHOWN"))
        app.installEventFilter(new TShownReporter(main));
    main->show();
    return app.exec();
}
