#pragma once
// The About window: product, version, the maker's notice and its links. The program has no web
// site: a link whose address is empty is hidden, with its picture and copy menu.
#include "widgets/windowutils.h"

#include <QDialog>
#include <QUrl>

#include <array>
#include <functional>
#include <memory>

class QLabel;
class QMenu;

namespace Ui {
class fmAbout;
}

namespace glint {

struct TAboutLinks {
    QString HomePage;                // without the trailing "/"
    QString SupportPage;
    QString SupportMail;             // the address, without "mailto:"
    std::array<QString, 4> Products; // the maker's other icon sets
    std::array<QString, 4> ProductCaptions;
};
// The program's own links: none, as it has no web site.
TAboutLinks ProgramLinks();

// Opens an address with the desktop; only http, https and mailto addresses are opened. Tests
// replace the opener.
extern std::function<void(const QUrl&)> AboutUrlOpener;
bool OpenAboutLink(const QString& address);

class TAboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAboutDialog(const TAboutLinks& links = ProgramLinks(), QWidget* parent = nullptr);
    ~TAboutDialog() override;

    std::unique_ptr<Ui::fmAbout> ui;
    QMenu* pmCopy = nullptr;

    // What a click on the control opens, and what "&Copy shortcut" copies for it.
    QString OpenAddressOf(const QLabel* control) const;
    QString CopyAddressOf(const QLabel* control) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TAboutLinks links_;
    const QLabel* menuOn_ = nullptr;
};

void ShowAbout(const TDialogRunner& runner = {});

} // namespace glint
