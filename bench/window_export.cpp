// Icons to Folder as the user runs it, in the library window on an X server with a window manager
// (Xvfb and openbox started here when no DISPLAY is given), beside the same writer headless: both
// this program run again as a child on the same real icons (bench/module_icons.h, 225 icons of
// 2,145 images), added to a library as Add File(s) adds them, every image written as
// "ITEM-WxHxDb.png". The window side answers the export dialog with the same settings and runs
// from the dialog's OK to the summary; the headless side runs the export alone. Each side times
// its export itself. Before timing, the files both write are compared byte for byte. Counters:
// each side's seconds and window / headless (goal: at most 1.2).
#include "bench/child.h"
#include "bench/library_items.h"
#include "bench/module_icons.h"
#include "bench/smoke.h"
#include "bench/support/run.h"
#include "bench/x_server.h"
#include "appbase/appexception.h"
#include "appbase/radiogroup.h"
#include "dialogs/model/exportnames.h"
#include "dialogs/exportlibraryitems_dialogs.h"
#include "program/wiring.h"
#include "libraries/librarywindow.h"
#include "platform/heap.h"
#include "shell/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <numeric>
#include <vector>

using namespace glint;

namespace {
#include "appbase/model/settings.h"

bool WriteSeconds(const QString& path, double seconds)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(QByteArray::number(seconds, 'f', 6)) > 0;
}

double ReadSeconds(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toDouble() : -1;
}

// The child without a window: the same writer alone, timed by itself.
int Headless(const QString& timeFile, const QString& folder, const QStringList& files)
{
    const double seconds = bench::ExportAsLibraryItems(folder, files, true);
    return seconds >= 0 && WriteSeconds(timeFile, seconds) ? 0 : 2;
}

// The child with the program's main window: a new icon library, the files added to it, all
// selected, Library > Icons to Folder with the dialog answered; timed from the dialog's OK to
// the summary.
int Window(const QString& timeFile, const QString& folder, const QStringList& files)
{
    TGeneralSettings settings;
    TProgramServices services;
    RegisterAll(services, settings);
    QString failure;
    SetExceptionHandler([&failure](const QString& m) { failure = m; });
    QElapsedTimer clock;
    double seconds = -1;
    SetMessageHandler([&](const QString& m) {
        if (m.startsWith(QStringLiteral("Processed icons:")) && clock.isValid())
            seconds = double(clock.nsecsElapsed()) / 1e9;
    });
    TMainWindow main(services, settings);
    main.WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
    main.resize(1200, 800);
    main.show();
    QCoreApplication::processEvents();
    main.Action(QStringLiteral("aFileNewIconLib"))->trigger();
    auto* lib = main.GetDocumentCount() > 0 ? dynamic_cast<TLibraryWindow*>(main.GetDocument(main.GetDocumentCount() - 1))
                                            : nullptr;
    if (!lib)
        return 3;
    QStringList errors;
    lib->AddFiles(files, errors);
    if (!errors.isEmpty() || !failure.isEmpty())
        return 4;
    lib->SelectAll();
    QCoreApplication::processEvents();
    lib->DialogRunner = [&](QDialog& d) {
        auto* e = qobject_cast<TExportLibraryItemsDialog*>(&d);
        if (!e)
            return int(QDialog::Rejected);
        e->cbDestFormat->setCurrentIndex(FindExportFormat(QStringLiteral("png")));
        e->edDir->setText(folder);
        e->cbOver->setChecked(false);
        e->rgFilter->SetItemIndex(0);
        e->cbNameResolution->setChecked(true);
        e->cbNameResolution1->setChecked(false);
        e->cbAppendBPP->setChecked(true);
        clock.start();
        return int(QDialog::Accepted);
    };
    main.Action(QStringLiteral("mnExportIcons"))->trigger();
    return failure.isEmpty() && seconds >= 0 && WriteSeconds(timeFile, seconds) ? 0 : 5;
}

void BM_IconsToFolderWindowVsHeadless(benchmark::State& state)
{
    const bench::TIcons& icons = bench::ModuleIcons();
    if (!icons.error.isEmpty())
        return state.SkipWithError(qPrintable(icons.error));
    static bench::TXServer server;
    if (server.Display().isEmpty())
        return state.SkipWithError(qPrintable(server.error));
    // The children's settings in a folder of their own: the export dialog stores what it was told.
    static QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir times;
    // Each run's own seconds; the first of each side is the comparing run, which is not timed.
    std::vector<double> window, headless;
    const auto side = [&](const char* mode, std::vector<double>& runs) {
        return [&, mode](const QString& folder, bench::TChildUsage& usage) {
            const QString time = times.filePath(QString::fromLatin1(mode));
            if (!bench::RunChild(QStringList{self, QString::fromLatin1(mode), time, folder} + icons.files, usage))
                return false;
            runs.push_back(ReadSeconds(time));
            return runs.back() >= 0;
        };
    };
    const bench::TNamedSide ours{side("--window", window), "the export in the window failed"};
    const bench::TNamedSide alone{side("--headless", headless), "the headless export failed"};
    bench::TChildUsage a, b;
    const auto same = [&](const QString& x, const QString& y) { return bench::SameFolderFiles(x, y, icons.images); };
    if (!bench::CompareThenTime(state, ours, alone, same, a, b))
        return;
    const double n = double(state.iterations());
    const double inWindow = std::accumulate(window.begin() + 1, window.end(), 0.0);
    const double alone_s = std::accumulate(headless.begin() + 1, headless.end(), 0.0);
    state.counters["images"] = icons.images;
    state.counters["window_s"] = inWindow / n;
    state.counters["headless_s"] = alone_s / n;
    state.counters["window/headless"] = alone_s > 0 ? inWindow / alone_s : 0;
}
BENCHMARK(BM_IconsToFolderWindowVsHeadless)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(5));

} // namespace

int main(int argc, char** argv)
{
    // MODE TIMEFILE FOLDER FILE...: a child run of one side.
    const bool window = argc >= 4 && std::strcmp(argv[1], "--window") == 0;
    const bool headless = argc >= 4 && std::strcmp(argv[1], "--headless") == 0;
    if (window || headless) {
        QStringList files;
        for (int i = 4; i < argc; ++i)
            files << QString::fromLocal8Bit(argv[i]);
        const QString time = QString::fromLocal8Bit(argv[2]), folder = QString::fromLocal8Bit(argv[3]);
        // The heap as the program's main settles it, before anything is allocated.
        SettleHeap();
        if (window) {
            // The X server's display, whatever platform the parent ran on.
            qputenv("QT_QPA_PLATFORM", "xcb");
            QApplication app(argc, argv);
            return Window(time, folder, files);
        }
        QCoreApplication app(argc, argv);
        return Headless(time, folder, files);
    }
    QCoreApplication app(argc, argv);
    return glint::bench::RunBenchmarks(argc, argv);
}
