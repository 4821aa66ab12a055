#pragma once
// File > Open of one file as the user picks it in the Open dialog, the error box answered.
#include "appbase/commondialogs.h"
#include "shell/mainwindow.h"
#include "support/MainModule.h"
#include "dialogs/iconfiledialogs.h"

#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace glint::test {

// The text of the error box, empty without one.
inline QString OpenThroughTheMenu(TMainWindow& main, const QString& path)
{
    QString shown;
    main.DialogRunner = [&](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d))
            shown = box->text();
        return int(QDialog::Accepted);
    };
    MainModule()->OpenIconDialog->Runner = [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        fd.setDirectory(QFileInfo(path).path());
        fd.selectFile(QFileInfo(path).fileName());
        return int(QDialog::Accepted);
    };
    main.Action(QStringLiteral("aFileOpen"))->trigger();
    MainModule()->OpenIconDialog->Runner = {};
    main.DialogRunner = {};
    return shown;
}

} // namespace glint::test
