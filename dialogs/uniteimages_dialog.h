#pragma once
// "Unite Images into Icon": the images of several picture files as source entries, one row per
// size and depth of the icon to build with its proposed source, the conversion mode, a
// background colour and the icon's name.
#include "widgets/windowutils.h"
#include "platform/colors.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QCheckBox;
class QComboBox;

namespace Ui {
class fmUniteFilesToIcon;
}

namespace glint {

class TIcon;
class TIconLibrary;

class TUniteImagesDialog : public QDialog {
    Q_OBJECT
public:
    explicit TUniteImagesDialog(QWidget* parent = nullptr);
    ~TUniteImagesDialog() override;
    std::unique_ptr<Ui::fmUniteFilesToIcon> ui;

    std::unique_ptr<TIconLibrary> Sources;
    QStringList Files;
    TIcon* Target = nullptr;
    TColor BackgroundColor = clWhite;

    // Reads every file of Files into the source entries, fills the lists, proposes the name and
    // every row's source.
    void LoadSources();
    // The rows that are on, built into Target.
    void BuildIcon();
    void ApplySettings();
    void StoreSettings();
    // The presets: the rows they name on, every other off, the sources read again.
    void SetSizes(bool vista);
    QCheckBox* RowBox(int row) const;
    QComboBox* RowSource(int row) const;
    TDialogRunner ColorRunner;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void PaintColorButton();
    bool applied_ = false;
};

// True on OK: the rows' images were appended to icon and name holds the trimmed name.
bool ExecuteUniteFilesToIcon(const QStringList& files, TIcon& icon, QString& name,
                             const TDialogRunner& runner = {});

} // namespace glint
