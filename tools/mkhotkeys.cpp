// Writes the default shortcuts of the main menu, "data/hotkeys.def": section "Hotkeys", each
// menu item's name with its 16-bit shortcut code in decimal (0 for none), in menu order. The
// main window is made but never shown, so it holds the shortcuts it was built with.
//   mkhotkeys OUTPUT
#include "program/wiring.h"
#include "appbase/model/hotkeys.h"
#include "appbase/model/settings.h"
#include "shell/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkhotkeys OUTPUT\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing of the building user's settings is read or written.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    QByteArray text = "[Hotkeys]\n";
    {
        // Every command's record, as the program registers them before its main window.
        glint::TProgramServices services;
        glint::TGeneralSettings settings;
        glint::RegisterAll(services, settings);
        glint::TMainWindow main(services, settings);
        for (const QAction* action : main.HotkeyItems())
            text += action->objectName().toLatin1() + '=' +
                    QByteArray::number(glint::KeySequenceToShortCut(action->shortcut())) + '\n';
    }
    QSaveFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit()) {
        std::fprintf(stderr, "mkhotkeys: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
