/*
 * Takes one picture from file choice to finished file, borrowing the module's icon save dialog for
 * the name. The steps run in order: choose the file, confirm the label, paint, label, write.
 * Nothing is painted until the file has been chosen.
 */
#include "dialogs/portfolio.h"

#include "foundation/filesystem.h"
#include "iconformats/picturewriters.h"
#include "platform/bitmap.h"
#include "widgets/windowutils.h"
#include "appbase/commondialogs.h"
#include "appbase/model/settings.h"
#include "appbase/mainhost.h"
#include "dialogs/iconfiledialogs.h"
#include "dialogs/model/exportsingleimage_dialog_model.h"
#include "iconformats/fileformats.h"

#include <QFileInfo>
#include <QInputDialog>

namespace glint {

namespace {

// Restores the dialog's type list whatever happens in between.
struct TFilterKeeper {
    TFileDialogBase* Dialog;
    QString Filter;
    int Index;
    ~TFilterKeeper()
    {
        Dialog->Filter = Filter;
        Dialog->FilterIndex = Index;
    }
};

} // namespace

void ExportPortfolioPicture(TCommonDialogs* module, const std::function<void(TBitmap&)>& paint)
{
    TMainHost* main = MainHost();
    if (!main || !module)
        return;
    TSaveIcoDialog* dialog = module->SaveIconDialog;
    // Copies the icon filters before they are replaced below; its destructor puts them back on an
    // early return or an exception too.
    const TFilterKeeper keep{dialog, dialog->Filter, dialog->FilterIndex};
    dialog->Filter = SaveFilterText(slPortfolio);
    dialog->FilterIndex = 1;
    // Drops the last extension, so "/a/b.ico" is offered as "/a/b" and the chosen picture type can
    // supply its own.
    if (!dialog->FileName.isEmpty()) {
        const QFileInfo current(dialog->FileName);
        dialog->FileName = current.path() + u'/' + current.completeBaseName();
    }
    QString label = ReadCopyrightText();
    if (!dialog->Execute())
        return;
    const QString ext = GetFilterExt(*dialog).toLower();
    const QString file = EnsureExt(dialog->FileName, ext);
    QInputDialog ask(main->Window());
    ask.setObjectName(QStringLiteral("CopyrightQuery"));
    ask.setWindowTitle(QStringLiteral("Copyright Text"));
    ask.setLabelText(QStringLiteral("Your copyright label"));
    ask.setTextValue(label);
    // Cancel here doesn't stop the export: the picture gets the stored label, and the stored text
    // stays as it was.
    if (ExecDialog(ask, main->DialogRunner()) == QDialog::Accepted) {
        label = ask.textValue();
        WriteCopyrightText(label);
    }
    TBitmap picture;
    paint(picture);
    LabelPortfolioImage(picture, label);
    // When the writer returns false, PNG data goes to the same file name.
    if (!WritePictureOfExtension(picture, ext, file))
        SaveBitmapAsPng(picture, file);
}

} // namespace glint
