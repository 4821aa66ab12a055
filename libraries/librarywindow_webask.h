#pragma once
// The "Scan Internet Address for Icons" dialog of "Download...": one address typed, or a start
// in the program's address list.
#include "widgets/windowutils.h"

#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui {
class fmAskUrl;
} // namespace Ui

namespace glint {

class TScanAddressDialog : public QDialog {
    Q_OBJECT
public:
    explicit TScanAddressDialog(QWidget* parent = nullptr);
    ~TScanAddressDialog() override;
    std::unique_ptr<Ui::fmAskUrl> ui;

    void cbScanClick();
    void cbScanListClick();
    // OK with an empty address and no list start: "Internet address is required", stays open.
    void FormCloseQuery();
    void done(int result) override;
};

// Address, gif and favicon in and out; list in; fromList and startIndex (-1 for "Auto" or no
// choice) out. True on OK.
bool AskScanUrl(QString& address, bool& gif, bool& favicon, const QStringList& list, bool& fromList,
                int& startIndex, const TDialogRunner& runner = {});

} // namespace glint
