// The start-up benchmark's peer: a bare Qt widgets window of the same kind as our main window
// (menu bar, toolbar, status bar) showing every image of the icon given through Qt's reader, or
// for a Windows module each icon group's 48 pixel image in a grid of labels (the module read by
// bench/peer/module_groups.h, as the list view peer reads it).
// Once it has painted its first frame it prints "shown images=N sizes=WxH,... pixels=DIGEST" and
// quits, as the program does under GLINT_REPORT_SHOWN (the same digest of the same pixels).
#include "bench/peer/module_groups.h"
#include "bench/peer/report.h"
#include "platform/pixeldigest.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

class TShownReporter : public QObject {
public:
    TShownReporter(QMainWindow* main, QString text) : QObject(main), main_(main), text_(std::move(text)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The first image painted, as the program reports its canvas painted: the window's first
        // update request can come before the window is exposed, and then paints nothing.
        auto* label = event->type() == QEvent::Paint ? qobject_cast<QLabel*>(watched) : nullptr;
        if (!queued_ && label && !label->pixmap().isNull() && main_->isAncestorOf(label)) {
            queued_ = true;
            glint::peer::ReportShownAfterThisFrame(this, text_);
        }
        return false;
    }

private:
    QMainWindow* main_;
    QString text_;
    bool queued_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    QStyle* style = app.style();
    const struct {
        const char* title;
        const char* items[6];
    } menus[] = {
        {"&File", {"&New", "&Open...", "&Save", "Save &As...", "E&xit", nullptr}},
        {"&Edit", {"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", nullptr}},
        {"&View", {"Zoom &In", "Zoom &Out", "&Grid", nullptr}},
        {"&Image", {"&New Image...", "&Delete Image", nullptr}},
        {"&Help", {"&About", nullptr}},
    };
    QToolBar* bar = window.addToolBar(QStringLiteral("Standard"));
    const QStyle::StandardPixmap glyphs[] = {QStyle::SP_FileIcon, QStyle::SP_DialogOpenButton,
                                             QStyle::SP_DialogSaveButton, QStyle::SP_ArrowBack,
                                             QStyle::SP_ArrowForward};
    int glyph = 0;
    for (const auto& m : menus) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromLatin1(m.title));
        for (const char* const* item = m.items; *item; ++item) {
            QAction* action = menu->addAction(QString::fromLatin1(*item));
            if (glyph < int(std::size(glyphs))) {
                action->setIcon(style->standardIcon(glyphs[glyph++]));
                bar->addAction(action);
            }
        }
    }

    auto* strip = new QWidget;
    QString shown;
    const QStringList files = app.arguments().mid(1);
    QFile file(files.value(0));
    const std::vector<QByteArray> groups = file.open(QIODevice::ReadOnly) ? glint::peer::ModuleGroupIcons(file.readAll()) : std::vector<QByteArray>{};
    if (!groups.empty()) {
        // A library: each group's 48 pixel image and its number in a grid, as a library window shows them.
        auto* grid = new QGridLayout(strip);
        for (size_t g = 0; g < groups.size(); ++g) {
            auto* label = new QLabel;
            label->setPixmap(QPixmap::fromImage(glint::peer::Image48(groups[g])));
            grid->addWidget(label, int(g / 10) * 2, int(g % 10));
            grid->addWidget(new QLabel(QString::number(g + 1)), int(g / 10) * 2 + 1, int(g % 10));
        }
        shown = QStringLiteral("library items=%1").arg(groups.size());
    } else {
        // Every image of the icon, as Qt's reader gives them.
        auto* row = new QHBoxLayout(strip);
        QString sizes;
        int count = 0;
        quint64 digest = 0xCBF29CE484222325ull;
        if (!files.isEmpty()) {
            QImageReader reader(files.first());
            for (int i = 0; i < reader.imageCount() && reader.jumpToImage(i); ++i) {
                const QImage image = reader.read();
                if (image.isNull())
                    break;
                auto* label = new QLabel;
                label->setPixmap(QPixmap::fromImage(image));
                row->addWidget(label);
                sizes += QStringLiteral("%1%2x%3").arg(count ? "," : "").arg(image.width()).arg(image.height());
                digest = glint::PixelDigest(image, digest);
                ++count;
            }
        }
        shown = QStringLiteral("images=%1 sizes=%2 pixels=%3").arg(count).arg(sizes).arg(digest, 16, 16, QLatin1Char('0'));
    }
    auto* scroll = new QScrollArea;
    scroll->setWidget(strip);
    window.setCentralWidget(scroll);
    window.statusBar()->showMessage(files.value(0));
    window.resize(800, 600);
    app.installEventFilter(new TShownReporter(&window, shown));
    window.show();
    return app.exec();
}
