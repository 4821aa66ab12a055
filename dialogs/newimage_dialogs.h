#pragma once
// The size and colour depth of an image before it is made: the shared "New Image" dialog, which
// callers fill with their source and read after OK, and the "Add Image" question of the picture
// imports with its "All" answer kept for the run.
#include "foundation/valuelists.h"
#include "widgets/windowutils.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace glint {

class TAppWindows;
class TCommonDialogs;

class TIcon;
class TRadioGroup;
class TIconImage;
struct TGeneralSettings;

inline constexpr int rfLanczos3 = 5;
inline constexpr int rfMitchell = 6;

// The packed flag of File > New Icon, set by "Set as default".
extern bool NewIconPacked;

// The index of a resample-filter box; its last entry "Auto" shrinks with Lanczos3 and enlarges
// with Mitchell.
int ResampleFilterFor(int index, int count, int curWidth, int curHeight, int newWidth, int newHeight);

class TNewImageDialog : public QDialog {
    Q_OBJECT
public:
    // settings: the program's, whose new-image proposal the window shows and keeps.
    explicit TNewImageDialog(TGeneralSettings& settings, QWidget* parent = nullptr);
    ~TNewImageDialog() override;

    QTabWidget* pc;
    QWidget* tsWin;
    QWidget* tsiOS;
    TRadioGroup* rgSize;
    QCheckBox* cbSquare;
    QSpinBox* edWidth;
    QSpinBox* edHeight;
    TRadioGroup* rgColors;
    QPushButton* btPal;
    QCheckBox* cbPack;
    QCheckBox* cbFuture;
    QLabel* lbResample;
    QComboBox* cbResample;
    QCheckBox* cbUseCurrent;
    TRadioGroup* rgConvMode;
    QCheckBox* cbStoreBest;
    QCheckBox* cbGrayScale;
    QRadioButton* rg20ios;
    QRadioButton* rg30ios;
    QRadioButton* rg40ios;
    QRadioButton* rg60ios;
    QRadioButton* rg57ios;
    QPushButton* btOk;
    QPushButton* btCancel;
    QPushButton* btSetDef;

    // Set by the callers before showing.
    TIcon* SourceIcon = nullptr;
    TIconImage* SourceImage = nullptr;
    bool ConvertMode = false;

    // Read after OK.
    int ChosenWidth = 0, ChosenHeight = 0, ChosenDepth = 0;
    int ConversionMethod = 1; // 0 gray scale, 1 cut, 2 dither
    bool IOSPage = false;

    QString NewImagePalette, ConvertPalette;

    // Tests answer the packed-icon confirmation, the existing-format question (true = Yes) and
    // the palette window here.
    TDialogRunner ConfirmRunner;
    std::function<bool(const QString& question)> AskYes;
    std::function<bool(bool newImage, const QString& caption, QString& name)> PaletteChooser;
    // The data module of the window that opens the form (kept for the run, so each opener sets
    // it); the palette window picks colours in its colour dialog.
    QPointer<TCommonDialogs> Module;

    void CenterOnMainForm();
    int GetResampleFilter(int curWidth, int curHeight, int newWidth, int newHeight) const;
    QString GetPaletteName() const;
    // Null unless the chosen depth is 8 and the palette is not left to the image.
    const TListLongint* GetPaletteColors();

    // The chosen size and depth as the controls stand.
    void ChosenSize(int& width, int& height) const;
    int ChosenBpp() const;

    void SetDefault();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Activate();
    void SizeRule();
    void ColorRule();
    void UpdatePaletteHint();
    void ChoosePalette();
    bool SourceUsed() const;
    bool IsNewImage() const;
    bool CanClose();
    TGeneralSettings& settings_;
    QString designHint_;
    TListLongint colors_;
    bool copying_ = false;
    // Centred by the caller for this showing: centred again once its boxes are shown or hidden.
    bool centred_ = false;
};

// The owner's instance, made on first use; a caller may free it and the next use makes it anew.
TNewImageDialog& NewImageForm(TAppWindows& windows);
void FreeNewImageForm(TAppWindows& windows);

class TNewImageSizeDialog : public QDialog {
    Q_OBJECT
public:
    explicit TNewImageSizeDialog(QWidget* parent = nullptr);
    ~TNewImageSizeDialog() override;

    QLabel* Label1;
    QLabel* lbsourcesize;
    TRadioGroup* rgSize;
    QCheckBox* cbSquare;
    QSpinBox* edWidth;
    QSpinBox* edHeight;
    QCheckBox* cbProportions;
    QLabel* lbResample;
    QComboBox* cbResample;
    QPushButton* btAll;
    QPushButton* btOk;
    QPushButton* btCancel;

    int SourceWidth = 0, SourceHeight = 0;
    bool AllPressed = false;
    // After OK: the chosen size (the clamped source size for "As source").
    int ChosenWidth = 0, ChosenHeight = 0;
    bool Proportions = true;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SizeRule();
    bool copying_ = false;
};

// Cleared by the import commands before each batch (defined with them); an "All" answer sets it.
extern bool KeepNewImageSizeAnswer;
// Forgets the remembered "All" answer (tests).
void ResetNewImageSizeAnswer();
bool AskNewImageSize(const QString& caption, int& width, int& height, bool& proportions, bool& all, int& filter,
                     const TDialogRunner& runner = {});

} // namespace glint
