#pragma once
// "Zip Archive Options": the item format of a library's zip export and its read-me text.
#include "widgets/windowutils.h"

#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui {
class fmZipOptions;
}

namespace glint {

class TZipOptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit TZipOptionsDialog(QWidget* parent = nullptr);
    ~TZipOptionsDialog() override;
    std::unique_ptr<Ui::fmZipOptions> ui;
};

// The read-me file of the zip exports, in the settings folder.
QString ZipReadmeFileName();

// Section "zip" of the settings file chooses the format ("FormatIndex") and the read-me box
// ("Readme"); the memo starts with "ZipReadme.txt". On OK: the box, its lines when it is ticked,
// and the format (the extension of the item type chosen, ZipTypeAt; empty when none is); the
// settings are written back and a memo longer than 2 characters is saved while the box is ticked.
bool AskZipOptions(bool& includeReadme, QStringList& readme, QString& format, const TDialogRunner& runner = {});

} // namespace glint
