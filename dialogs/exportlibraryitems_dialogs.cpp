/*
 * Holds the windows around exporting library icons: the export options, the resolution filter and
 * the overwrite prompt, with folder helpers that other export dialogs can use.
 * ExecuteExportLibItems builds its form, whose constructor loads the settings, runs it, and copies
 * the controls out after OK; the form's destructor saves them. The filter window edits the global
 * ResolutionFilter, which the export form reads from and writes to the same settings file. The
 * overwrite prompt is different: one window is made on first use, kept by TAppWindows, and answers
 * with a result code for each button.
 */
#include "dialogs/exportlibraryitems_dialogs.h"
#include "appbase/appwindows.h"

#include "platform/exception.h"
#include "platform/inifile.h"
#include "appbase/appexception.h"
#include "appbase/radiogroup.h"
#include "appbase/model/settings.h"
#include "dialogs/folderbrowser.h"
#include "dialogs/dialogparts.h"
#include "appbase/model/commondialogs_filter.h"
#include "dialogs/model/exportnames.h"
#include "appbase/model/texts.h"
#include "appbase/texts_ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace glint {

namespace {

const QString kSection = QStringLiteral("ExportLibItems");
const QString kDestination = QStringLiteral("Destination");
constexpr int kMsgSelectFolder = 53;

// Cancel is connected here, but OK is left to the caller, because one dialog checks its input
// first and the other accepts at once. The row has no parent yet; the layout it is added to takes
// it over.
QHBoxLayout* OkCancelRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel)
{
    ok = NamedButton(dialog, "btOk", QStringLiteral("OK"));
    ok->setDefault(true);
    cancel = NamedButton(dialog, "btCancel", QStringLiteral("Cancel"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

} // namespace

// Climbs from the given folder to the nearest one that exists, so browsing can start close to a
// path not yet created. If only /home/a exists, /home/a/x/y fails, then /home/a/x, and the third
// test returns /home/a. Returns an empty string when nothing on the way exists.
QString ExportBrowseStart(const QString& folder)
{
    QString path = TrimFolderText(folder);
    // The level count caps the climb at 256 tests, whatever the path looks like.
    for (int level = 0; level <= 255 && !path.isEmpty(); ++level) {
        if (QFileInfo(path).isDir())
            return path;
        const QString parent = QFileInfo(path).path();
        // The parent of a root is the root itself, which would loop on the same path, and a
        // relative name such as "icons" has the parent "."; both end the search, so the working
        // directory is not offered.
        if (parent == path || parent == QLatin1String("."))
            break;
        path = parent;
    }
    return {};
}

// Makes the edit and its "..." button and hands the button back through the reference. The parent
// owns both; placing them in a layout and connecting the button are left to the caller.
QLineEdit* MakeFolderEdit(QWidget* parent, QToolButton*& button)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("edDir"));
    button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("btDestFolder"));
    button->setText(QStringLiteral("..."));
    return edit;
}

void BrowseExportFolder(QLineEdit* edit, const TDialogRunner& runner)
{
    // The trimmed text is put back first, so it stays in the box even if the browsing is
    // cancelled.
    edit->setText(TrimFolderText(edit->text()));
    QString folder = ExportBrowseStart(edit->text());
    // folder goes in as the starting point and comes out as the choice; the edit takes it only on
    // success.
    if (BrowseForFolder(folder, MsgText(kMsgSelectFolder), 0, runner))
        edit->setText(folder);
}

// Returns the trimmed folder after making sure that it exists, creating it if needed, and throws
// with a message for the user otherwise. Callers put the result back into their edit, so the box
// shows the path that was checked.
QString CheckExportFolder(const QString& text)
{
    const QString folder = TrimFolderText(text);
    if (folder.isEmpty())
        throw Exception(QStringLiteral("Destination folder is required"));
    // mkpath also creates missing parents. Its result is not used because the isDir test below
    // decides, which also catches a plain file of that name.
    QDir().mkpath(folder);
    if (!QFileInfo(folder).isDir())
        throw Exception(QStringLiteral("Can not create directory: ") + folder);
    return folder;
}

// ---- Export Selected Icons ----

TExportLibraryItemsDialog::TExportLibraryItemsDialog(QWidget* parent) : QDialog(parent)
{
    // The controls are built and connected first and take their stored values at the end, when all
    // of them exist.
    setObjectName(QStringLiteral("fmExportLibItems"));
    setWindowTitle(QStringLiteral("Export Selected Icons"));
    NoHelpButton(this);
    edDir = MakeFolderEdit(this, btDestFolder);
    cbDestFormat = new QComboBox(this);
    cbDestFormat->setObjectName(QStringLiteral("cbDestFormat"));
    cbDestFormat->addItems(ExportFormatItems());
    cbOver = NamedCheck(this, "cbOver", QStringLiteral("Overwrite existing files"));
    rgFilter = NamedGroup(this, "rgFilter", QStringLiteral("Export image formats"), {"All", "First", "By filter"});
    btFilter = NamedButton(this, "btFilter", QStringLiteral("Resolution filter"));
    auto* gbName = new QGroupBox(QStringLiteral("Resolution info using for file names"), this);
    gbName->setObjectName(QStringLiteral("gbName"));
    cbNameResolution = NamedCheck(gbName, "cbNameResolution", QStringLiteral("Use resolution info for file naming"));
    cbNameResolution1 = NamedCheck(gbName, "cbNameResolution1", QStringLiteral("Apply for one-image icons"));
    // The three naming boxes are children of the group box, not of the dialog, so they move and
    // are disabled with it.
    cbAppendBPP = NamedCheck(gbName, "cbAppendBPP", QStringLiteral("Append color depth"));
    auto* example = new QLabel(QStringLiteral("Example: image-32x32x8b.ico"), gbName);
    auto* names = new QVBoxLayout(gbName);
    names->addWidget(cbNameResolution);
    names->addWidget(cbNameResolution1);
    names->addWidget(cbAppendBPP);
    names->addWidget(example);

    auto* grid = new QGridLayout(this);
    auto* dirLabel = new QLabel(QStringLiteral("Destination folder"), this);
    dirLabel->setBuddy(edDir);
    grid->addWidget(dirLabel, 0, 0, 1, 2);
    grid->addWidget(edDir, 1, 0);
    grid->addWidget(btDestFolder, 1, 1);
    auto* formatLabel = new QLabel(QStringLiteral("Destination file format"), this);
    formatLabel->setBuddy(cbDestFormat);
    grid->addWidget(formatLabel, 2, 0, 1, 2);
    grid->addWidget(cbDestFormat, 3, 0, 1, 2);
    grid->addWidget(cbOver, 4, 0, 1, 2);
    grid->addWidget(rgFilter, 5, 0);
    grid->addWidget(btFilter, 5, 1, Qt::AlignBottom);
    grid->addWidget(gbName, 6, 0, 1, 2);
    grid->addLayout(OkCancelRow(this, btOk, btCancel), 7, 0, 1, 2);

    connect(btOk, &QPushButton::clicked, this, Guard([this] { CheckAndClose(); }));
    connect(btDestFolder, &QToolButton::clicked, this, Guard([this] { btDestFolderClick(); }));
    // Confirming the filter window also switches the group to "By filter", index 2 after "All" and
    // "First"; cancelling it leaves the group alone.
    connect(btFilter, &QPushButton::clicked, this, Guard([this] {
                if (ExecuteResolutionFilter(Runner))
                    rgFilter->SetItemIndex(2);
            }));
    ApplyLanguageToForm(this);

    const TIniFile ini(GetConfigFileName());
    edDir->setText(ini.ReadString(kSection, QStringLiteral("Dir"), QString()));
    cbDestFormat->setCurrentIndex(FindExportFormat(ini.ReadString(kSection, QStringLiteral("Format"), QString())));
    // The destructor can store -1 when no button is down; max turns that into 0, "All", so the
    // group opens with a choice.
    rgFilter->SetItemIndex(std::max(0, ini.ReadInteger(kSection, QStringLiteral("Filter"), 0)));
    cbOver->setChecked(ini.ReadBool(kSection, QStringLiteral("Overwrite"), false));
    // Loads into the global filter rather than a control. ExecuteResolutionFilter edits the same
    // object and the destructor writes it back.
    ReadResolutionFilter(ini, ResolutionFilter);
    cbNameResolution->setChecked(ini.ReadBool(kDestination, QStringLiteral("NameResolution"), false));
    cbNameResolution1->setChecked(ini.ReadBool(kDestination, QStringLiteral("NameResolution1"), false));
    cbAppendBPP->setChecked(ini.ReadBool(kDestination, QStringLiteral("AppendBPP"), false));
}

// Runs however the dialog was closed, so changed options, and a filter confirmed in its own
// window, are stored after Cancel too. The child controls are still alive during this body.
TExportLibraryItemsDialog::~TExportLibraryItemsDialog()
{
    try {
        // One write of the file for all the values: a write per value, each synced to disk, held
        // up the export that follows the dialog.
        TMemIniFile ini(GetConfigFileName());
        ini.WriteString(kSection, QStringLiteral("Dir"), edDir->text());
        // The combo box may have no current entry; an empty format is stored then, since there is
        // no item text to take a word from.
        const int format = cbDestFormat->currentIndex();
        ini.WriteString(kSection, QStringLiteral("Format"),
                        format < 0 ? QString() : ExportFormatWord(cbDestFormat->itemText(format)));
        ini.WriteInteger(kSection, QStringLiteral("Filter"), rgFilter->ItemIndex());
        ini.WriteBool(kSection, QStringLiteral("Overwrite"), cbOver->isChecked());
        WriteResolutionFilter(ini, ResolutionFilter);
        ini.WriteBool(kDestination, QStringLiteral("NameResolution"), cbNameResolution->isChecked());
        ini.WriteBool(kDestination, QStringLiteral("NameResolution1"), cbNameResolution1->isChecked());
        ini.WriteBool(kDestination, QStringLiteral("AppendBPP"), cbAppendBPP->isChecked());
        // The values above are collected in memory and reach the file with this call; leaving it
        // out would lose them all.
        ini.UpdateFile();
    } catch (...) {
        // Caught here because an exception that left the destructor would end the program.
        HandleCurrentException();
    }
}

void TExportLibraryItemsDialog::btDestFolderClick() { BrowseExportFolder(edDir, Runner); }

// Each failed check throws before accept is reached, so the dialog stays open for the user to
// correct the entry. The combo box test matters because the stored format may have selected no
// entry.
void TExportLibraryItemsDialog::CheckAndClose()
{
    edDir->setText(CheckExportFolder(edDir->text()));
    if (cbDestFormat->currentIndex() < 0)
        throw Exception(QStringLiteral("Destination file format is required"));
    accept();
}

// Writes to the outputs only after OK; on Cancel the caller's values stay as they were.
bool ExecuteExportLibItems(QString& format, QString& folder, bool& overwrite, int& filterMode, bool& useResolution,
                           bool& applyToOneImage, bool& appendDepth, const TDialogRunner& runner)
{
    TExportLibraryItemsDialog form(QApplication::activeWindow());
    // The same runner also answers the folder and filter windows opened from inside this dialog.
    form.Runner = runner;
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    format = ExportFormatWord(form.cbDestFormat->currentText());
    folder = TrimFolderText(form.edDir->text());
    overwrite = form.cbOver->isChecked();
    useResolution = form.cbNameResolution->isChecked();
    applyToOneImage = form.cbNameResolution1->isChecked();
    appendDepth = form.cbAppendBPP->isChecked();
    // The index is passed on as it is: 0 for all images, 1 for the first, 2 for those the filter
    // lets through.
    filterMode = form.rgFilter->ItemIndex();
    return true;
}

// ---- Resolution Filter ----

TResolutionFilterDialog::TResolutionFilterDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmResFilter"));
    setWindowTitle(QStringLiteral("Resolution Filter"));
    NoHelpButton(this);
    // The names, the captions and the cbsz boxes run in parallel by index, and
    // ExecuteResolutionFilter pairs the same index with TResolutionFilter::Sizes. A new size must
    // go into the same place in each of them. The depth tables below follow the same rule with
    // cbbpp and Depths.
    static const char* const sizeNames[] = {"cbsz16", "cbsz20", "cbsz24", "cbsz32", "cbsz48",
                                            "cbsz64", "cbsz72", "cbsz128", "cbsz256"};
    // The character after & is the Alt key, and no two captions in this window share one. That is
    // why 128x128 uses 8 and 256x256 uses 5, with 1 and 2 taken by 16x16 and 24x24, and why 20x20
    // goes without.
    static const char16_t* const sizeCaptions[] = {u"&16x16", u"20x20", u"&24x24", u"&32x32", u"&48x48",
                                                   u"&64x64", u"&72x72", u"12&8x128", u"2&56x256"};
    static const char* const depthNames[] = {"cbbpp1", "cbbpp4", "cbbpp8", "cbbpp24", "cbbpp32"};
    static const char16_t* const depthCaptions[] = {u"&Monochrome (1 bit)", u"16 &colors (4 bits)",
                                                    u"256 c&olors (8 bits)", u"&True Color (24 bits)",
                                                    u"T&rue Color (32 bits)"};
    auto* sizes = new QGroupBox(QStringLiteral("Sizes"), this);
    auto* sizeColumn = new QVBoxLayout(sizes);
    cbszAll = NamedCheck(sizes, "cbszAll", QStringLiteral("&All"));
    sizeColumn->addWidget(cbszAll);
    for (size_t i = 0; i < cbsz.size(); ++i) {
        cbsz[i] = NamedCheck(sizes, sizeNames[i], QString::fromUtf16(sizeCaptions[i]));
        sizeColumn->addWidget(cbsz[i]);
    }
    auto* depths = new QGroupBox(QStringLiteral("Color depths"), this);
    auto* depthColumn = new QVBoxLayout(depths);
    cbbppAll = NamedCheck(depths, "cbbppAll", QStringLiteral("A&ll"));
    depthColumn->addWidget(cbbppAll);
    for (size_t i = 0; i < cbbpp.size(); ++i) {
        cbbpp[i] = NamedCheck(depths, depthNames[i], QString::fromUtf16(depthCaptions[i]));
        depthColumn->addWidget(cbbpp[i]);
    }
    depthColumn->addStretch();
    cbKeeplast = NamedCheck(this, "cbKeeplast", QStringLiteral("Extract at least one image format"));
    cbGenerate = NamedCheck(this, "cbGenerate", QStringLiteral("Create non-existent image formats"));
    // Locals are enough, as the buttons belong to the dialog and are needed only for the
    // connection below.
    QPushButton *ok = nullptr, *cancel = nullptr;
    auto* grid = new QGridLayout(this);
    grid->addWidget(sizes, 0, 0);
    grid->addWidget(depths, 0, 1);
    grid->addWidget(cbKeeplast, 1, 0, 1, 2);
    grid->addWidget(cbGenerate, 2, 0, 1, 2);
    grid->addLayout(OkCancelRow(this, ok, cancel), 3, 0, 1, 2);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    ApplyLanguageToForm(this);
}

TResolutionFilterDialog::~TResolutionFilterDialog() = default;

// Copies the global filter into the boxes, runs the window and copies the boxes back after OK. It
// does not write the settings file itself; that happens when the export dialog is destroyed.
bool ExecuteResolutionFilter(const TDialogRunner& runner)
{
    TResolutionFilterDialog form(QApplication::activeWindow());
    TResolutionFilter& f = ResolutionFilter;
    // Normalized before the boxes are filled, so they show a filter in its normal form. This
    // change to the global filter remains even after Cancel.
    NormalizeResolutionFilter(f);
    form.cbszAll->setChecked(f.AllSizes);
    for (size_t i = 0; i < f.Sizes.size(); ++i)
        form.cbsz[i]->setChecked(f.Sizes[i]);
    form.cbbppAll->setChecked(f.AllDepths);
    for (size_t i = 0; i < f.Depths.size(); ++i)
        form.cbbpp[i]->setChecked(f.Depths[i]);
    form.cbKeeplast->setChecked(f.KeepOne);
    form.cbGenerate->setChecked(f.Generate);
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    f.AllSizes = form.cbszAll->isChecked();
    for (size_t i = 0; i < f.Sizes.size(); ++i)
        f.Sizes[i] = form.cbsz[i]->isChecked();
    f.AllDepths = form.cbbppAll->isChecked();
    for (size_t i = 0; i < f.Depths.size(); ++i)
        f.Depths[i] = form.cbbpp[i]->isChecked();
    f.KeepOne = form.cbKeeplast->isChecked();
    f.Generate = form.cbGenerate->isChecked();
    // The boxes can be ticked in any combination, so the result is normalized again before others
    // use it.
    NormalizeResolutionFilter(f);
    return true;
}

// ---- Overwrite prompt ----


TOverwriteFilesDialog::TOverwriteFilesDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmOver"));
    setWindowTitle(QStringLiteral("Overwrite files"));
    NoHelpButton(this);
    lbExisting = new QLabel(QStringLiteral("Existing file: "), this);
    lbExisting->setObjectName(QStringLiteral("lbExisting"));
    lbSource = new QLabel(QStringLiteral("Source:"), this);
    lbSource->setObjectName(QStringLiteral("lbSource"));
    auto* column = new QVBoxLayout(this);
    column->addWidget(lbExisting);
    column->addWidget(lbSource);
    auto* row = new QHBoxLayout;
    // One row per button: the member to set, its object name, its caption and the code the dialog
    // ends with. The order of the rows is the order on screen.
    const struct {
        QPushButton** button;
        const char* name;
        const char16_t* caption;
        int result;
    } buttons[] = {{&btOverWrite, "btOverWrite", u"&Overwrite", orOverwrite},
                   {&btOverWriteAll, "btOverWriteAll", u"Overwrite &all", orOverwriteAll},
                   {&btSkip, "btSkip", u"&Skip", orSkip},
                   {&btSkipAll, "btSkipAll", u"S&kip all", orSkipAll},
                   {&btRenameAuto, "btRenameAuto", u"&Rename auto", orRenameAuto},
                   {&btCancel, "btCancel", u"&Cancel", orCancel}};
    for (const auto& b : buttons) {
        *b.button = NamedButton(this, b.name, QString::fromUtf16(b.caption));
        row->addWidget(*b.button);
        // The code is captured by value because the table is a local of the constructor and is
        // gone by the time a button is clicked.
        connect(*b.button, &QPushButton::clicked, this, [this, result = b.result] { done(result); });
    }
    // NamedButton switches auto-default off, so Enter presses this button unless another one is
    // made the default.
    btOverWrite->setDefault(true);
    column->addLayout(row);
    ApplyLanguageToForm(this);
}

TOverwriteFilesDialog::~TOverwriteFilesDialog() = default;

// Escape and the close box of the title bar arrive here. Without the override they would end with
// QDialog::Rejected rather than the code of the Cancel button, and callers would have two answers
// to tell apart.
void TOverwriteFilesDialog::reject() { done(orCancel); }

// Creates the window on the first call and returns the same one afterwards, so the pointer belongs
// to the TAppWindows object and callers must not delete it.
TOverwriteFilesDialog* OverwritePrompt(TAppWindows& windows)
{
    if (!windows.Over)
        windows.Over = windows.Keep(new TOverwriteFilesDialog());
    return windows.Over;
}

} // namespace glint
