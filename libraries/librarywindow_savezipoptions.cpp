/*
 * Remembers the zip export choices between runs: stored values fill a modal form, and accepting it
 * carries the edited values both to the caller's output arguments and back to storage. The format
 * and the tick box live in the settings file, while the text has a file of its own beside it.
 * Cancelling leaves the outputs and both files untouched.
 */
#include "libraries/librarywindow_savezipoptions.h"

#include "platform/inifile.h"
#include "appbase/model/settings.h"
#include "appbase/texts_ui.h"
#include "iconformats/fileformats.h"

#include "ui_fmZipOptions.h"
#include "platform/streams.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace glint {

namespace {
const QString kZip = QStringLiteral("zip");
}

TZipOptionsDialog::TZipOptionsDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::fmZipOptions>())
{
    ui->setupUi(this);
    ui->cbDestFormat->addItems(ZipTypeItems());
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplyLanguageToForm(this);
}

// Defined here, where the form's full type is known; the header only forward-declares it, and
// unique_ptr needs the complete type to delete it.
TZipOptionsDialog::~TZipOptionsDialog() = default;

QString ZipReadmeFileName()
{
    return QFileInfo(GetConfigFileName()).absolutePath() + QStringLiteral("/ZipReadme.txt");
}

bool AskZipOptions(bool& includeReadme, QStringList& readme, QString& format, const TDialogRunner& runner)
{
    TZipOptionsDialog form(QApplication::activeWindow());
    {
        const TIniFile ini(GetConfigFileName());
        const int index = ini.ReadInteger(kZip, QStringLiteral("FormatIndex"), 0);
        // A stored index outside the list selects nothing: with 3 entries, 3 or -2 becomes -1.
        form.ui->cbDestFormat->setCurrentIndex(index >= 0 && index < form.ui->cbDestFormat->count() ? index : -1);
        form.ui->cbReadme->setChecked(ini.ReadBool(kZip, QStringLiteral("Readme"), false));
    }
    QFile file(ZipReadmeFileName());
    // Reads at most 1 << 20 (1048576) bytes; if the file can't be opened, the memo keeps its
    // initial content.
    if (file.open(QIODevice::ReadOnly))
        form.ui->me->setPlainText(QString::fromUtf8(file.read(1 << 20)));
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    includeReadme = form.ui->cbReadme->isChecked();
    const QString text = form.ui->me->toPlainText();
    // Cleared first so that an unticked box never returns the caller's old lines.
    readme.clear();
    if (includeReadme)
        readme = text.split(QLatin1Char('\n'));
    const int index = form.ui->cbDestFormat->currentIndex();
    const TFileFormat::TZipType* type = ZipTypeAt(index);
    format = type ? type->Ext : QString();
    TIniFile ini(GetConfigFileName());
    ini.WriteInteger(kZip, QStringLiteral("FormatIndex"), index);
    ini.WriteBool(kZip, QStringLiteral("Readme"), includeReadme);
    // Shorter text still reaches the caller but leaves the stored file as it was: "ok" has size 2
    // and isn't saved.
    if (includeReadme && text.size() > 2) {
        QSaveFile out(ZipReadmeFileName());
        if (out.open(QIODevice::WriteOnly)) {
            out.write(text.toUtf8());
            CommitSaveFile(out);
        }
    }
    return true;
}

} // namespace glint
