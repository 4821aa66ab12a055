#pragma once
// "Select Resample Filter ": the list of the adjusting tool's resample filters. A click, or a key
// that moves the choice, already hands the entry to the caller, so that its previews follow the
// choice while the list is open.
#include "widgets/windowutils.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class fmSelectRF;
}

namespace glint {

// "List item not selected".
extern QString SListItemNotSelected;
// The entries, index = filter code ("None" .. "Linear", then "Auto").
const QStringList& ResampleFilterNames();
inline constexpr int AutoFilterIndex = 9;

class TResampleFilterDialog : public QDialog {
    Q_OBJECT
public:
    explicit TResampleFilterDialog(QWidget* parent = nullptr);
    ~TResampleFilterDialog() override;
    std::unique_ptr<Ui::fmSelectRF> ui;
    std::function<void(int index)> OnClick;
    void done(int result) override;
};

// The chosen index on OK, -1 otherwise; onClick runs for every entry the user clicks or moves to.
int SelectResampleFilter(int current, const std::function<void(int)>& onClick, const TDialogRunner& runner = {});

} // namespace glint
