// The questions the editors and libraries share. They run with the main window as owner and its
// dialog runner; without a main window they ask nothing.
#include "appbase/mainshared.h"

#include "foundation/afilesys.h"
#include "foundation/aregistry.h"
#include "iconformats/picturewriters.h"
#include "platform/TBitmap.h"
#include "widgets/avcl.h"
#include "appbase/Childwin.h"
#include "appbase/dmu.h"
#include "appbase/mainhost.h"
#include "appbase/model/Childwin_rules.h"
#include "dialogs/model/expSingle_model.h"
#include "dialogs/icodlg.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>

#include <memory>

namespace glint {

TKeptColors KeptColors;
bool KeepNewImageSizeAnswer = false;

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

QString AskPaletteFileToOpen()
{
    TMainHost* main = MainHost();
    if (!main || !DocumentMakers.OpenPaletteDialog)
        return {};
    std::unique_ptr<QFileDialog> dialog(DocumentMakers.OpenPaletteDialog(main->Window()));
    if (ExecDialog(*dialog, main->DialogRunner()) != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return dialog->selectedFiles().first();
}

QString AskPaletteFileToSave()
{
    TMainHost* main = MainHost();
    if (!main || !DocumentMakers.SavePaletteDialog)
        return {};
    std::unique_ptr<QFileDialog> dialog(DocumentMakers.SavePaletteDialog(main->Window()));
    if (ExecDialog(*dialog, main->DialogRunner()) != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return EnsureFilterExt(*dialog);
}

void ExportPortfolioPicture(const std::function<void(TBitmap&)>& paint)
{
    TMainHost* main = MainHost();
    if (!main || !dm)
        return;
    TSaveIcoDialog* dialog = dm->SaveIconDialog;
    const TFilterKeeper keep{dialog, dialog->Filter, dialog->FilterIndex};
    dialog->Filter = QStringLiteral("PNG Image (*.png)|*.png|Windows Bitmap (*.bmp)|*.bmp");
    dialog->FilterIndex = 1;
    if (!dialog->FileName.isEmpty()) {
        const QFileInfo current(dialog->FileName);
        dialog->FileName = current.path() + u'/' + current.completeBaseName();
    }
    QString label = ReadExeIniString(QStringLiteral("Cfg"), QStringLiteral("Copyright"), QString());
    if (!dialog->Execute())
        return;
    const QString ext = GetFilterExt(*dialog).toLower();
    const QString file = EnsureExt(dialog->FileName, ext);
    QInputDialog ask(main->Window());
    ask.setObjectName(QStringLiteral("CopyrightQuery"));
    ask.setWindowTitle(QStringLiteral("Copyright Text"));
    ask.setLabelText(QStringLiteral("Your copyright label"));
    ask.setTextValue(label);
    if (ExecDialog(ask, main->DialogRunner()) == QDialog::Accepted) {
        label = ask.textValue();
        WriteExeIniString(QStringLiteral("Cfg"), QStringLiteral("Copyright"), label);
    }
    TBitmap picture;
    paint(picture);
    LabelPortfolioImage(picture, label);
    if (ext == u"bmp")
        picture.SaveToFile(file);
    else
        SaveBitmapAsPng(picture, file);
}

} // namespace glint
