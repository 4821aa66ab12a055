#include "dialogs/about_dialog.h"

#include "appbase/model/documentwindow_rules.h"
#include "appbase/model/texts.h"
#include "appbase/texts_ui.h"

#include "ui_fmAbout.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QContextMenuEvent>
#include <QMouseEvent>

namespace glint {

namespace {

const QString kMaker = QStringLiteral("Brightvale");
const QString kQuery = QStringLiteral("?prg=") + kProductName;

} // namespace

std::function<void(const QUrl&)> AboutUrlOpener;

TAboutLinks ProgramLinks()
{
    return {};
}

bool OpenAboutLink(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
                           scheme != QLatin1String("mailto")))
        return false;
    if (AboutUrlOpener)
        AboutUrlOpener(url);
    else
        QDesktopServices::openUrl(url);
    return true;
}

TAboutDialog::TAboutDialog(const TAboutLinks& links, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::fmAbout>()), links_(links)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(ui->btOK, &QPushButton::clicked, this, &QDialog::reject);
    setWindowTitle(MsgText(2) + QLatin1Char(' ') + kMaker + QLatin1Char(' ') + kProductName);
    ui->lbProduct1->setText(kProductName);
    ui->lbProduct2->setText(kProductName);
    ui->lbVer->setText(QStringLiteral("Version %1 (%2)").arg(QStringLiteral("2019.1"), QStringLiteral("2019-Mar-24")));
    ApplyLanguageToForm(this);
    // Set after the language hook, so that a language file cannot change them.
    ui->lbCR->setText(QStringLiteral("Copyright \u00A9 ") + kMaker);
    ui->lbWWW->setText(links_.HomePage);
    ui->lbWWW->setToolTip(MsgText(44) + QLatin1Char('|') + links_.HomePage);
    ui->im->setToolTip(ui->lbWWW->toolTip());
    ui->lbSupport->setToolTip(QStringLiteral("Click here to send a message to authors|") + links_.SupportPage);
    const std::array<QLabel*, 4> labels{ui->Label1, ui->Label2, ui->Label3, ui->Label4};
    const std::array<QLabel*, 3> pictures{ui->Image1, ui->Image2, ui->Image3};
    for (size_t i = 0; i < labels.size(); ++i) {
        labels[i]->setText(links_.ProductCaptions[i]);
        labels[i]->setToolTip(links_.Products[i]);
        labels[i]->setVisible(!links_.Products[i].isEmpty());
        if (i < pictures.size())
            pictures[i]->setVisible(!links_.Products[i].isEmpty());
    }
    ui->lbWWW->setVisible(!links_.HomePage.isEmpty());
    ui->Panel1->setVisible(!links_.HomePage.isEmpty());
    ui->lbSupport->setVisible(!links_.SupportPage.isEmpty());

    pmCopy = new QMenu(this);
    pmCopy->setObjectName(QStringLiteral("pmCopy"));
    QAction* copy = pmCopy->addAction(QStringLiteral("&Copy shortcut"));
    copy->setStatusTip(QStringLiteral("Copy shortcut to clipboard"));
    connect(copy, &QAction::triggered, this, [this] {
        QGuiApplication::clipboard()->setText(CopyAddressOf(menuOn_));
    });
    for (QLabel* l : {ui->lbWWW, ui->im, ui->lbSupport, ui->Label1, ui->Label2, ui->Label3, ui->Label4,
                      ui->Image1, ui->Image2, ui->Image3})
        l->installEventFilter(this);
}

TAboutDialog::~TAboutDialog() = default;

QString TAboutDialog::OpenAddressOf(const QLabel* control) const
{
    if (control == ui->lbWWW || control == ui->im)
        return links_.HomePage.isEmpty() ? QString() : links_.HomePage + kQuery;
    if (control == ui->lbSupport)
        return links_.SupportPage;
    const std::array<const QLabel*, 4> labels{ui->Label1, ui->Label2, ui->Label3, ui->Label4};
    const std::array<const QLabel*, 3> pictures{ui->Image1, ui->Image2, ui->Image3};
    for (size_t i = 0; i < labels.size(); ++i)
        if ((control == labels[i] || (i < pictures.size() && control == pictures[i])) &&
            !links_.Products[i].isEmpty())
            return links_.Products[i] + kQuery;
    return {};
}

QString TAboutDialog::CopyAddressOf(const QLabel* control) const
{
    if (control == ui->lbWWW)
        return links_.HomePage + kQuery;
    for (const QLabel* l : {ui->Label1, ui->Label2, ui->Label3, ui->Label4})
        if (control == l)
            return l->toolTip();
    return QStringLiteral("mailto:") + links_.SupportMail;
}

bool TAboutDialog::eventFilter(QObject* watched, QEvent* event)
{
    auto* label = qobject_cast<QLabel*>(watched);
    if (label && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const QString address = OpenAddressOf(label);
        if (!address.isEmpty())
            OpenAboutLink(address);
        return true;
    }
    if (label && event->type() == QEvent::ContextMenu) {
        menuOn_ = label;
        pmCopy->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ShowAbout(const TDialogRunner& runner)
{
    TAboutDialog form;
    ExecDialog(form, runner);
}

} // namespace glint
