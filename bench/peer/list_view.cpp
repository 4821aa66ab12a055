// The start-up benchmark's second peer for a Windows module: a plain Qt list view in icon mode
// with each icon group's 48 pixel image and its number, in a QStandardItemModel filled before the
// window shows; the module is mapped and only each group's directory and 48 pixel image are read
// (bench/peer/module_groups.h), each image through Qt's reader.
// Once the view has painted its first frame with every item in the model it prints
// "shown library items=N" and quits, as the program does under GLINT_REPORT_SHOWN.
#include "bench/peer/module_groups.h"
#include "bench/peer/report.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QIcon>
#include <QListView>
#include <QMainWindow>
#include <QPixmap>
#include <QStandardItemModel>

#include <sys/mman.h>
#include <vector>

namespace {

// Watches the view's viewport: its first paint is the full view's first frame, the report is
// queued so that it comes after the frame has gone to the window.
class TShownReporter : public QObject {
public:
    TShownReporter(QWidget* viewport, QString text) : QObject(viewport), text_(std::move(text))
    {
        viewport->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!queued_ && event->type() == QEvent::Paint) {
            queued_ = true;
            glint::peer::ReportShownAfterThisFrame(this, text_);
        }
        return false;
    }

private:
    QString text_;
    bool queued_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("List view"));
    const QStringList files = app.arguments().mid(1);
    // The module mapped, not read whole: only the pages of the group directories and of the
    // 48 pixel images are touched.
    QFile file(files.value(0));
    uchar* mapped = file.open(QIODevice::ReadOnly) && file.size() > 0 ? file.map(0, file.size()) : nullptr;
    // Scattered reads: no pages around the ones asked for.
    if (mapped)
        madvise(mapped, size_t(file.size()), MADV_RANDOM);
    const std::vector<QByteArray> groups =
        mapped ? glint::peer::ModuleGroupIcons48(QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), file.size()))
               : std::vector<QByteArray>{};

    auto* model = new QStandardItemModel(&window);
    for (size_t g = 0; g < groups.size(); ++g)
        model->appendRow(new QStandardItem(QIcon(QPixmap::fromImage(glint::peer::Image48(groups[g]))),
                                           QString::number(g + 1)));
    auto* view = new QListView;
    view->setViewMode(QListView::IconMode);
    view->setUniformItemSizes(true);
    view->setIconSize(QSize(48, 48));
    view->setResizeMode(QListView::Adjust);
    view->setMovement(QListView::Static);
    view->setModel(model);
    window.setCentralWidget(view);
    window.resize(800, 600);
    new TShownReporter(view->viewport(), QStringLiteral("library items=%1").arg(model->rowCount()));
    window.show();
    return app.exec();
}
