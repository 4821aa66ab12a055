#pragma once
// The layer questions: a layer's name, opacity, visibility and drop shadow (the shadow shown as an
// angle and a distance, stored as offsets in hundredths of a pixel), and a new layer's name.
#include "widgets/windowutils.h"

#include <QDialog>

#include <memory>

namespace Ui {
class fmLayerProps;
class fmNewLayer;
} // namespace Ui

namespace glint {

class TIconLayer;

class TLayerPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    explicit TLayerPropertiesDialog(QWidget* parent = nullptr);
    ~TLayerPropertiesDialog() override;
    std::unique_ptr<Ui::fmLayerProps> ui;

    void LoadLayer(const TIconLayer& layer);
    void StoreLayer(TIconLayer& layer) const;

private:
    void ShadowClicked();
    void AngleChanged();
    void UpdateShiftLabel();
    void Defaults();
};

class TNewLayerDialog : public QDialog {
    Q_OBJECT
public:
    explicit TNewLayerDialog(QWidget* parent = nullptr);
    ~TNewLayerDialog() override;
    std::unique_ptr<Ui::fmNewLayer> ui;
};

// True on OK; the layer is written back only then (its changed flag set).
bool ExecuteLayerProps(TIconLayer& layer, const TDialogRunner& runner = {});
bool ExecuteNewLayer(QString& name, bool& duplicate, const TDialogRunner& runner = {});

} // namespace glint
