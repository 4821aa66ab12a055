/*
 * Offers seven starting actions and returns the code of the one clicked, leaving the action itself
 * to the caller. Each action is a button with a separate picture widget; a click stores the code
 * and accepts the dialog. Entering or leaving a button goes through eventFilter to PressRow, which
 * shows at most one picture as pressed. The eighth button only flips the Welcome setting in the
 * caller's settings object and keeps the window open.
 */
#include "dialogs/welcome_dialog.h"

#include "foundation/systeminfo.h"
#include "appbase/model/documentwindow_rules.h"
#include "appbase/model/settings.h"
#include "appbase/texts_ui.h"

#include "ui_fmWelcome.h"

#include <QEvent>
#include <QToolButton>

namespace glint {


// Keeps a reference to program, which must outlive the dialog.
TWelcomeDialog::TWelcomeDialog(TProgramSettings& program, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::fmWelcome>()), program_(program)
{
    ui->setupUi(this);
    setWindowFlags((windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) &
                   ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(windowTitle() + kProductName);
    // Without a readable picture strip the rows show their labels only.
    const QString strip = GetAppDir() + QStringLiteral("data/welcome.png");
    LoadImageStrip(strip, il, nullptr, 0x232323);
    LoadHotImageStrip(strip, ilactive, 0x232323, GetAppDir() + QStringLiteral("data/blue-bg-64.ico"));
    // Points at a member of this dialog, so the destructor has to take it back. An empty list is
    // not offered at all.
    HotImageList = ilactive.Count() > 0 ? &ilactive : nullptr;

    // Ties each button to its picture, its place in the strip and its code. The button names are
    // repeated in eventFilter, so a new row has to be added in both places.
    const struct {
        QToolButton* button;
        TImageButton* picture;
        int index;
        const char* code;
    } rows[] = {
        {ui->btNewIcon, ui->bt1, 0, "NI"},         {ui->btNewIconFromFile, ui->bt2, 1, "CI"},
        {ui->btOpen, ui->bt3, 2, "O"},             {ui->btScanFolder, ui->bt4, 3, "F"},
        {ui->btScanComputer, ui->bt5, 4, "C"},     {ui->btDownload, ui->bt6, 5, "D"},
        {ui->btClose, ui->bt7, 6, "H"},
    };
    for (const auto& row : rows) {
        row.picture->SetImages(&il);
        row.picture->SetImageIndex(row.index);
        // Lets the mouse through to what lies beneath, so the picture takes no clicks or hover
        // events from the button.
        row.picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Captured by value below, because the table is gone once the constructor returns.
        const QString code = QLatin1String(row.code);
        connect(row.button, &QToolButton::clicked, this, [this, code] {
            // Stored before accept, so the code is in place when the dialog ends.
            ActionCode = code;
            accept();
        });
        row.button->installEventFilter(this);
    }
    ui->bt8nt->SetImages(&il);
    ui->bt8nt->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->btNextTime->installEventFilter(this);
    connect(ui->btNextTime, &QToolButton::clicked, this, [this] {
        // Takes effect at once, so the change stays even when the window is then closed with Esc.
        program_.Welcome = !program_.Welcome;
        ShowNextTimePicture();
    });
    ShowNextTimePicture();
    ApplyLanguageToForm(this);
}

TWelcomeDialog::~TWelcomeDialog()
{
    // Cleared only while it still points here, so a list set by someone else is left alone.
    if (HotImageList == &ilactive)
        HotImageList = nullptr;
}

void TWelcomeDialog::ShowNextTimePicture()
{
    // The rows use images 0 to 6 of the strip; 8 stands for the setting being on, 9 for off.
    ui->bt8nt->SetImageIndex(program_.Welcome ? 8 : 9);
}

// A null row raises every picture. Only those whose state changes are repainted.
void TWelcomeDialog::PressRow(TImageButton* row)
{
    for (TImageButton* b : findChildren<TImageButton*>()) {
        const TibState state = b == row ? TibState::Down : TibState::Up;
        if (b->Model.State != state) {
            b->Model.State = state;
            b->update();
        }
    }
}

bool TWelcomeDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        // Stays null for a Leave event. Moving from btNewIcon to btOpen thus raises bt1 on leaving
        // and presses bt3 on entering.
        TImageButton* row = nullptr;
        if (event->type() == QEvent::Enter) {
            const QString name = watched->objectName();
            static const std::pair<const char*, const char*> kRows[] = {
                {"btNewIcon", "bt1"},      {"btNewIconFromFile", "bt2"}, {"btOpen", "bt3"},
                {"btScanFolder", "bt4"},   {"btScanComputer", "bt5"},    {"btDownload", "bt6"},
                {"btClose", "bt7"},        {"btNextTime", "bt8nt"},
            };
            for (const auto& [button, picture] : kRows)
                if (name == QLatin1String(button))
                    row = findChild<TImageButton*>(QLatin1String(picture));
        }
        PressRow(row);
    }
    // The event goes on, so the button still gets its own Enter and Leave handling.
    return QDialog::eventFilter(watched, event);
}

QString ShowWelcome(TProgramSettings& program, const TDialogRunner& runner)
{
    TWelcomeDialog form(program, QApplication::activeWindow());
    // Any end other than a clicked row gives an empty string.
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return {};
    return form.ActionCode;
}

} // namespace glint
