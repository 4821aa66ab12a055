// Screenshots of the program: starts it offscreen with fresh settings, runs the steps of the
// command line in order and writes a PNG of every visible top-level window after each step.
//   glint-shot -o DIR [--platform xcb] [FILE...] [--action NAME] [--menu NAME] [--dialog NAME] [--open-file FILE] [--accept] ...
// A modal window that a step opens is shot, then cancelled. With --canvas FILE it shows one canvas
// instead of the main window (tools/shot/canvas_host.cpp). --open-file makes FILE the file the
// File > Open dialog starts from (and previews). --home DIR starts from a copy of a prepared
// per-user folder (key store, settings, ...) instead of an empty one. A modal window with pages is
// shot once per page. --set NAME=TEXT types TEXT into the edit or combo box NAME of the modal
// windows that later steps open, followed by Enter, before they are shot. --press, --move,
// --release and --click X,Y[+ctrl][+shift] send the left button to the control under that point
// of the main window (a move holds the button while pressed), so a selection, a rubber band or a
// drag in progress can be shot.
// After --accept the modal windows of later steps are confirmed (OK) after their shot instead of
// cancelled. --hold (with --platform xcb) prints "main ID" for the main window and "held ID NAME
// STEP" for each window a step opens (its X window, before it is closed) and waits for a line on
// standard input each time, so that a script can look at the window on the screen meanwhile.
#include "iconformats/pictureclasses.h"
#include "program/wiring.h"
#include "appbase/appexception.h"
#include "shell/mainwindow.h"
#include "appbase/commondialogs.h"
#include "dialogs/iconfiledialogs.h"
#include "tools/shot/canvas_host.h"
#include "tools/shot/dialogs.h"
#include "appbase/model/settings.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>

namespace {

struct TStep {
    QString Kind; // "action", "menu", "dialog"
    QString Name;
};

QString gOut;
int gShot = 0;
QList<QPair<QString, QString>> gFields;

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // A loop that waits lets the idle pass run (status bar, command states) as in the program.
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
}

QString WindowName(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

void ShootAll(const QString& label)
{
    int window = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        const QString name = WindowName(w);
        const QString file = QStringLiteral("%1/%2-%3-%4-%5.png")
                                 .arg(gOut)
                                 .arg(gShot, 2, 10, QLatin1Char('0'))
                                 .arg(label)
                                 .arg(window++)
                                 .arg(name);
        if (w->grab().save(file))
            std::printf("%s\n", qPrintable(file));
        else
            std::fprintf(stderr, "glint-shot: cannot write %s\n", qPrintable(file));
    }
    ++gShot;
}

void FillFields(QWidget* window)
{
    for (const auto& [name, text] : gFields) {
        if (auto* combo = window->findChild<QComboBox*>(name)) {
            combo->setCurrentText(text);
        } else if (auto* edit = window->findChild<QLineEdit*>(name)) {
            edit->setText(text);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(edit, &enter);
        }
    }
}

QAbstractButton* AcceptingButton(QMessageBox* box)
{
    for (QMessageBox::ButtonRole role : {QMessageBox::YesRole, QMessageBox::AcceptRole}) {
        for (QAbstractButton* button : box->buttons()) {
            if (box->buttonRole(button) == role)
                return button;
        }
    }
    return nullptr;
}

// While a step runs, a modal window it opens is shot and then cancelled (confirmed after
// --accept); the shots carry the name of the step running.
QString gStep;
bool gAccept = false;

// --hold: the windows a step opens wait for a line on standard input before they close.
bool gHold = false;
bool gHolding = false;
bool gInputEnded = false;

// Tells the window and waits, the event loop running, until a line comes (or the input ends).
void Hold(QWidget* w)
{
    if (!gHold || gInputEnded)
        return;
    gHolding = true;
    std::printf("held 0x%llx %s %s\n", static_cast<unsigned long long>(w->winId()), qPrintable(WindowName(w)),
                qPrintable(gStep));
    std::fflush(stdout);
    QEventLoop loop;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &loop, [&] {
        char c = 0;
        while (true) {
            const ssize_t got = ::read(STDIN_FILENO, &c, 1);
            if (got <= 0) {
                gInputEnded = true;
                break;
            }
            if (c == '\n')
                break;
        }
        loop.quit();
    });
    loop.exec();
    gHolding = false;
}

void WatchModal(const QString& label)
{
    gStep = label;
    static QTimer* timer = [] {
        auto* t = new QTimer;
        t->setInterval(50);
        QObject::connect(t, &QTimer::timeout, t, [] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || gHolding)
                return;
            FillFields(modal);
            Settle();
            ShootAll(gStep + QStringLiteral("-modal"));
            Hold(modal);
            if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && gAccept) {
                // A question answers with the button clicked, not with accept(): accept() there
                // reads as "No", and a form that asks again would loop.
                if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                    if (QAbstractButton* yes = AcceptingButton(box)) {
                        yes->click();
                        return;
                    }
                }
                // The page shown is part of the choice: no other page is shown first.
                dialog->accept();
                return;
            }
            if (auto* pages = modal->findChild<QTabWidget*>()) {
                for (int i = 0; i < pages->count(); ++i) {
                    if (i == pages->currentIndex() || !pages->isTabVisible(i))
                        continue;
                    pages->setCurrentIndex(i);
                    // A page may fill its boxes when first shown.
                    FillFields(modal);
                    Settle();
                    ShootAll(gStep + QStringLiteral("-modal-") + pages->widget(i)->objectName());
                }
            }
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        });
        t->start();
        return t;
    }();
    Q_UNUSED(timer);
}

// The mouse steps: the left button at a point of the main window, held between press and release.
bool gButtonHeld = false;

bool SendMouse(QWidget* main, const QString& kind, const QString& where)
{
    const QStringList parts = where.split(QLatin1Char('+'));
    const QStringList xy = parts.value(0).split(QLatin1Char(','));
    bool okX = false, okY = false;
    const QPoint point(xy.value(0).toInt(&okX), xy.value(1).toInt(&okY));
    if (xy.size() != 2 || !okX || !okY)
        return false;
    Qt::KeyboardModifiers modifiers;
    if (parts.contains(QLatin1String("ctrl")))
        modifiers |= Qt::ControlModifier;
    if (parts.contains(QLatin1String("shift")))
        modifiers |= Qt::ShiftModifier;
    QWidget* target = main->childAt(point);
    if (!target)
        target = main;
    const QPointF local = target->mapFrom(main, point);
    const QPointF global = main->mapToGlobal(point);
    auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, local, global, button, held, modifiers);
        QCoreApplication::sendEvent(target, &event);
    };
    if (kind == QLatin1String("press") || kind == QLatin1String("click")) {
        send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        gButtonHeld = true;
    }
    if (kind == QLatin1String("move"))
        send(QEvent::MouseMove, Qt::NoButton, gButtonHeld ? Qt::LeftButton : Qt::NoButton);
    if (kind == QLatin1String("release") || kind == QLatin1String("click")) {
        send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
        gButtonHeld = false;
    }
    return true;
}

int Usage()
{
    std::fprintf(stderr, "usage: glint-shot -o DIR [--platform xcb] [--home DIR] [--set NAME=TEXT] [FILE...] [--action NAME] [--menu NAME] [--dialog NAME] [--open-file FILE] [--press|--move|--release|--click X,Y[+ctrl][+shift]] [--accept] [--hold] ...\n"
                         "dialogs: %s\n%s", qPrintable(glint::shot::DialogNames().join(QLatin1Char(' '))),
                 glint::shot::CanvasHostUsage());
    return 2;
}

// The prepared folder is copied, so a shot never changes it.
bool CopyFolder(const QString& from, const QString& to)
{
    if (!QFileInfo(from).isDir())
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    QDir().mkpath(to);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        if (it.fileInfo().isDir() ? !QDir().mkpath(target) : !QFile::copy(path, target))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // --platform xcb shoots on the X server of DISPLAY, where windows get the place and size that
    // screen gives them (QT_SCALE_FACTOR included).
    QByteArray platform = "offscreen";
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--platform")
            platform = argv[i + 1];
    qputenv("QT_QPA_PLATFORM", platform);
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("HOME", home.path().toLocal8Bit());

    QStringList files;
    std::vector<TStep> steps;
    QString canvasFile;
    QStringList canvasOptions;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (!canvasFile.isEmpty() && arg != QLatin1String("-o"))
            canvasOptions << arg;
        else if (arg == QLatin1String("--canvas") && i + 1 < argc)
            canvasFile = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[++i]));
        else if (arg == QLatin1String("-o") && i + 1 < argc)
            gOut = QString::fromLocal8Bit(argv[++i]);
        else if (arg == QLatin1String("--platform") && i + 1 < argc)
            ++i;
        else if (arg == QLatin1String("--set") && i + 1 < argc && QString::fromLocal8Bit(argv[i + 1]).contains(u'=')) {
            const QString field = QString::fromLocal8Bit(argv[++i]);
            gFields.append({field.section(u'=', 0, 0), field.section(u'=', 1)});
        } else if (arg == QLatin1String("--home") && i + 1 < argc) {
            const QString from = QString::fromLocal8Bit(argv[++i]);
            if (!CopyFolder(from, home.path() + QStringLiteral("/Brightvale/Glintmark"))) {
                std::fprintf(stderr, "glint-shot: cannot copy the folder %s\n", qPrintable(from));
                return 1;
            }
        }
        else if ((arg == QLatin1String("--action") || arg == QLatin1String("--menu") || arg == QLatin1String("--dialog")) &&
                 i + 1 < argc)
            steps.push_back({arg.mid(2), QString::fromLocal8Bit(argv[++i])});
        else if (arg == QLatin1String("--accept"))
            steps.push_back({arg.mid(2), QString()});
        else if (arg == QLatin1String("--hold"))
            gHold = true;
        else if ((arg == QLatin1String("--press") || arg == QLatin1String("--move") ||
                  arg == QLatin1String("--release") || arg == QLatin1String("--click")) &&
                 i + 1 < argc)
            steps.push_back({arg.mid(2), QString::fromLocal8Bit(argv[++i])});
        else if (arg == QLatin1String("--open-file") && i + 1 < argc)
            steps.push_back({arg.mid(2), QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[++i]))});
        else if (arg.startsWith(QLatin1String("-")))
            return Usage();
        else
            files << QDir::current().absoluteFilePath(arg);
    }
    if (gOut.isEmpty())
        return Usage();
    QDir().mkpath(gOut);

    // Outlives the application and with it the main window.
    glint::TProgramServices services;
    glint::TGeneralSettings settings;
    glint::TGlintApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Glintmark"));
    glint::SetExceptionHandler([](const QString& message) {
        std::fprintf(stderr, "glint-shot: error: %s\n", qPrintable(message));
    });
    glint::RegisterPictureClasses();
    if (!canvasFile.isEmpty())
        return glint::shot::RunCanvasHost(gOut, canvasFile, canvasOptions);
    // As the program starts.
    glint::RegisterAll(services, settings);
    auto* main = new glint::TMainWindow(services, settings);
    main->CommandLine = files;
    main->resize(900, 640);
    WatchModal(QStringLiteral("start"));
    if (gHold) {
        std::printf("main 0x%llx\n", static_cast<unsigned long long>(main->winId()));
        std::fflush(stdout);
    }
    main->show();
    Settle();
    ShootAll(QStringLiteral("start"));

    int status = 0;
    for (const TStep& step : steps) {
        if (step.Kind == QLatin1String("accept")) {
            gAccept = true;
            continue;
        }
        if (step.Kind == QLatin1String("open-file")) {
            if (glint::TCommonDialogs* module = main->DataModule())
                module->OpenIconDialog->FileName = step.Name;
            continue;
        }
        if (step.Kind == QLatin1String("press") || step.Kind == QLatin1String("move") ||
            step.Kind == QLatin1String("release") || step.Kind == QLatin1String("click")) {
            if (!SendMouse(main, step.Kind, step.Name)) {
                std::fprintf(stderr, "glint-shot: not a point: %s\n", qPrintable(step.Name));
                status = 1;
                continue;
            }
            Settle();
            ShootAll(step.Kind);
        } else if (step.Kind == QLatin1String("action")) {
            QAction* action = main->Action(step.Name);
            if (!action) {
                std::fprintf(stderr, "glint-shot: no action %s\n", qPrintable(step.Name));
                status = 1;
                continue;
            }
            WatchModal(step.Name);
            action->trigger();
            Settle();
            ShootAll(step.Name);
        } else if (step.Kind == QLatin1String("dialog")) {
            WatchModal(step.Name);
            if (!glint::shot::RunDialog(step.Name, main)) {
                std::fprintf(stderr, "glint-shot: no dialog %s\n", qPrintable(step.Name));
                status = 1;
                continue;
            }
            Settle();
            ShootAll(step.Name);
            // Windows the step left open (pickers, progress windows).
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != main && w->isVisible() && !qobject_cast<QMenu*>(w))
                    Hold(w);
            glint::shot::CloseOpenPickers();
            Settle();
        } else {
            QMenu* menu = main->Menu(step.Name);
            if (!menu) {
                std::fprintf(stderr, "glint-shot: no menu %s\n", qPrintable(step.Name));
                status = 1;
                continue;
            }
            menu->popup(main->mapToGlobal(QPoint(10, 30)));
            Settle();
            ShootAll(step.Name);
            menu->hide();
            Settle();
        }
    }
    main->close();
    Settle();
    delete main;
    return status;
}
