// The start-up benchmark's peer: a bare Qt widgets window of the same kind as our main window
// (menu bar, toolbar, status bar) showing every image of the icon given through Qt's reader, or
// for a Windows module each icon group's 48 pixel image in a grid.
// Once it has painted its first frame it prints "shown images=N sizes=WxH,... pixels=DIGEST" and
// quits, as the program does under GLINT_REPORT_SHOWN (the same digest of the same pixels).
#include "platform/PixelDigest.h"

#include <QApplication>
#include <QBuffer>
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
#include <map>
#include <optional>
#include <vector>

namespace {

class TShownReporter : public QObject {
public:
    TShownReporter(QMainWindow* main, QString text) : QObject(main), main_(main), text_(std::move(text)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!queued_ && event->type() == QEvent::UpdateRequest &&
            (watched == main_ || watched == main_->windowHandle())) {
            queued_ = true;
            QMetaObject::invokeMethod(this, [this] {
                std::printf("shown %s\n", qPrintable(text_));
                std::fflush(stdout);
                std::_Exit(0);
            }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QMainWindow* main_;
    QString text_;
    bool queued_ = false;
};

// The icon groups of a Windows module (32 or 64 bits), each made an icon file of its images in
// memory; empty for anything else. Groups and images are looked up by number.
std::vector<QByteArray> ModuleGroupIcons(const QByteArray& file)
{
    const auto u16 = [&](qint64 at) -> uint32_t {
        return at >= 0 && at + 2 <= file.size() ? uint32_t(uchar(file[at])) | uint32_t(uchar(file[at + 1])) << 8 : 0;
    };
    const auto u32 = [&](qint64 at) { return u16(at) | u16(at + 2) << 16; };
    const qint64 pe = u32(60);
    if (u16(0) != 0x5A4D || u32(pe) != 0x4550) return {};
    const qint64 optional = pe + 24;
    const qint64 directories = optional + (u16(optional) == 0x20B ? 112 : 96);
    const uint32_t resources = u32(directories + 2 * 8);
    // The file offset minus the address of the section holding the resources.
    std::optional<qint64> delta;
    for (uint32_t i = 0; i < u16(pe + 6); ++i) {
        const qint64 section = optional + u16(pe + 20) + 40 * qint64(i);
        const uint32_t va = u32(section + 12), size = std::max(u32(section + 8), u32(section + 16));
        if (resources >= va && resources < va + size) delta = qint64(u32(section + 20)) - va;
    }
    if (!delta) return {};
    const qint64 root = resources + *delta;
    // Type directory -> (number -> data) of the first language of each numbered entry.
    const auto leaves = [&](uint32_t type) {
        std::map<uint32_t, QByteArray> out;
        const auto entries = [&](qint64 dir, const auto& each) {
            const uint32_t n = u16(dir + 12) + u16(dir + 14);
            for (uint32_t i = 0; i < n && i < 65536; ++i) each(u32(dir + 16 + 8 * i), u32(dir + 20 + 8 * i));
        };
        entries(root, [&](uint32_t id, uint32_t at) {
            if (id != type || !(at & 0x80000000u)) return;
            entries(root + (at & 0x7FFFFFFF), [&](uint32_t number, uint32_t names) {
                if (!(names & 0x80000000u) || (number & 0x80000000u)) return;
                const qint64 languages = root + (names & 0x7FFFFFFF);
                const uint32_t leaf = u32(languages + 20);
                if (leaf & 0x80000000u) return;
                const qint64 data = root + leaf;
                out[number] = file.mid(qint64(u32(data)) + *delta, u32(data + 4));
            });
        });
        return out;
    };
    const std::map<uint32_t, QByteArray> images = leaves(3);
    std::vector<QByteArray> icons;
    for (const auto& [number, group] : leaves(14)) {
        const int count = group.size() >= 6 ? int(uchar(group[4]) | uchar(group[5]) << 8) : 0;
        QByteArray head = group.left(6), body;
        for (int k = 0; k < count && 6 + 14 * (k + 1) <= group.size(); ++k) {
            const QByteArray entry = group.mid(6 + 14 * k, 14);
            const auto found = images.find(uint32_t(uchar(entry[12]) | uchar(entry[13]) << 8));
            const QByteArray data = found == images.end() ? QByteArray() : found->second;
            const uint32_t offset = uint32_t(6 + 16 * count + body.size());
            head += entry.left(8);
            for (uint32_t v : {uint32_t(data.size()), offset})
                for (int b = 0; b < 4; ++b) head += char(v >> (8 * b));
            body += data;
        }
        icons.push_back(head + body);
    }
    return icons;
}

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
    const std::vector<QByteArray> groups = file.open(QIODevice::ReadOnly) ? ModuleGroupIcons(file.readAll()) : std::vector<QByteArray>{};
    if (!groups.empty()) {
        // A library: each group's 48 pixel image and its number in a grid, as a library window shows them.
        auto* grid = new QGridLayout(strip);
        for (size_t g = 0; g < groups.size(); ++g) {
            QBuffer buffer;
            buffer.setData(groups[g]);
            QImageReader reader(&buffer, "ico");
            QImage image;
            for (int i = 0; i < reader.imageCount() && reader.jumpToImage(i); ++i)
                if (uchar(groups[g][6 + 16 * i]) == 48) {
                    image = reader.read();
                    break;
                }
            auto* label = new QLabel;
            label->setPixmap(QPixmap::fromImage(image));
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
