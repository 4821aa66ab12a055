/*
 * Extends the file dialog with a preview column and holds the cell grid used in it. A selection
 * change stores its path and starts a zero-interval timer; when that fires, PreviewFile fills
 * preview_ and shows either a scaled picture or the grid. The grid only borrows the items that
 * preview_ owns, so it must let go of them before preview_ is replaced. PrepareRun sets up the
 * drawing context and FinishRun turns the grid's current cell into IconIndex. ExecuteSelectIcon
 * makes its preview before the dialog runs, so that a given cell can be preselected.
 */
#include "dialogs/iconfiledialogs.h"

#include "foundation/filesystem.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "platform/inifile.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"
#include "appbase/appexception.h"
#include "appbase/model/settings.h"
#include "appbase/model/commondialogs_save.h"
#include "appbase/model/texts.h"
#include "iconformats/fileformats.h"
#include "platform/exception.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace glint {

namespace {
constexpr int kMsgFileExists = 56;
constexpr int kMsgPreview = 107;

bool AskOverwrite(const QString& path)
{
    QMessageBox box(QMessageBox::Warning, MsgText(msgWarning), FormatText(MsgText(kMsgFileExists), {path}),
                    QMessageBox::Yes | QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
} // namespace

std::function<bool(const QString& path)> OverwriteQuestion = AskOverwrite;

QString DefaultIconDialogFilter() { return OpenFilterText(olIconDialog); }

QString DefaultCursorDialogFilter() { return OpenFilterText(olCursorDialog); }

// ---- The grid -------------------------------------------------------------------------------

TIcoDrawGrid::TIcoDrawGrid(QWidget* parent) : QAbstractScrollArea(parent)
{
    resize(157, 157);
    cols_ = std::max(1, 157 / CellSize);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(1);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
}

// Rounds up, so a part-filled last row counts: 9 items in 4 columns give (9 + 3) / 4 = 3. No items
// still give one row.
int TIcoDrawGrid::RowCount() const
{
    return std::max(1, (ItemCount() + cols_ - 1) / cols_);
}

void TIcoDrawGrid::SetItems(TPreviewItems* items)
{
    items_ = items;
    // Pictures read aside are drawn when they come.
    if (items_)
        items_->Arrived = [this] { viewport()->update(); };
    // Both lists are sized once here and indexed by item, so the source's Count() must not grow
    // while it is set. A null source empties them.
    pictures_.assign(size_t(ItemCount()), QImage());
    fetched_.assign(size_t(ItemCount()), false);
    // Row 0 becomes current; the column stays, even past a shorter file's last item.
    row_ = 0;
    verticalScrollBar()->setValue(0);
    UpdateScrollBar();
    viewport()->update();
}

// With 9 items in 4 columns, row 2 column 0 is item 8 and accepted, while row 2 column 1 would be
// item 9 and is refused, leaving the current cell as it was. The 64-bit product keeps a huge row
// from overflowing.
bool TIcoDrawGrid::SetCurrent(int row, int col)
{
    if (row < 0 || col < 0 || col >= cols_ || int64_t(row) * cols_ + col >= ItemCount())
        return false;
    row_ = row;
    col_ = col;
    viewport()->update();
    return true;
}

int TIcoDrawGrid::KeptPictures() const
{
    return int(std::count(fetched_.begin(), fetched_.end(), true));
}

QImage TIcoDrawGrid::CellPicture(int index)
{
    if (!items_ || index < 0 || index >= ItemCount())
        return {};
    const size_t i = size_t(index);
    // The flag is kept apart from the picture so that an item whose fetched picture is null is not
    // fetched again. An item still being read leaves the flag unset, and the next drawing asks for
    // it once more.
    if (fetched_[i])
        return pictures_[i];
    const std::optional<QImage> fetched = items_->FetchNow(index);
    // Still being read: the cell is drawn again when it comes.
    if (!fetched)
        return {};
    QImage picture = *fetched;
    // Large files keep no pictures: each is fetched again when drawn again.
    if (ItemCount() > KeepLimit) {
        pictures_[i] = QImage();
        fetched_[i] = false;
    } else {
        pictures_[i] = picture;
        fetched_[i] = true;
    }
    return picture;
}

// Counts whole visible rows only, so that the last row can be scrolled fully into view. A
// 157-pixel viewport shows 157 / 32 = 4 whole rows; with 10 rows of items the range is 0 to 6. The
// scroll value is thus a row number, not pixels.
void TIcoDrawGrid::UpdateScrollBar()
{
    const int visibleRows = std::max(1, viewport()->height() / CellSize);
    verticalScrollBar()->setRange(0, std::max(0, RowCount() - visibleRows));
    verticalScrollBar()->setPageStep(visibleRows);
}

void TIcoDrawGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBar();
}

void TIcoDrawGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    if (!Selectable)
        painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    const int top = verticalScrollBar()->value();
    // Unlike UpdateScrollBar this rounds up, to include a row cut off at the bottom: 157 pixels
    // give 188 / 32 = 5 rows to draw.
    const int rows = (viewport()->height() + CellSize - 1) / CellSize;
    // Cells scrolled past are not made: dragging through a file read aside would have every
    // picture on the way made before those shown at the end.
    if (items_)
        items_->Shown(int(std::min<int64_t>(int64_t(top) * cols_, ItemCount())),
                      int(std::min<int64_t>(int64_t(top + rows) * cols_, ItemCount())));
    for (int r = top; r < top + rows && r < RowCount(); ++r)
        for (int c = 0; c < cols_; ++c) {
            const int index = r * cols_ + c;
            const QRect cell((c)*CellSize, (r - top) * CellSize, CellSize, CellSize);
            if (index >= ItemCount())
                continue;
            const QImage picture = CellPicture(index);
            if (!picture.isNull())
                painter.drawImage(cell.topLeft(), picture);
            if (Selectable && r == row_ && c == col_) {
                painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
                painter.drawRect(cell.adjusted(0, 0, -1, -1));
            }
        }
}

void TIcoDrawGrid::mousePressEvent(QMouseEvent* event)
{
    if (!Selectable || event->button() != Qt::LeftButton)
        return;
    // The strip right of the last column gives a column that does not exist (x = 130 gives 4),
    // which SetCurrent refuses, as it does a cell past the last item.
    const int col = int(event->position().x()) / CellSize;
    const int row = int(event->position().y()) / CellSize + verticalScrollBar()->value();
    SetCurrent(row, col);
}

// True means that saving may go on. With no name there is nothing to check; when the file exists
// and OverwriteQuestion has been emptied, the answer is no.
bool ConfirmOverwrite(TFileDialogBase& dialog)
{
    const QString typed = dialog.selectedFiles().value(0);
    if (typed.isEmpty())
        return true;
    // Exactly the file the save routines will write.
    const QString target = dialog.SaveTarget(typed);
    if (!QFileInfo::exists(target))
        return true;
    return OverwriteQuestion && OverwriteQuestion(target);
}

// ---- The icon and cursor dialogs ------------------------------------------------------------

TOpenIcoDialog::TOpenIcoDialog(QWidget* owner, TPreviewDialog kind, bool save)
    : TFileDialogBase(owner, save), kind_(kind), save_(save)
{
    Filter = kind == TPreviewDialog::Cursor ? DefaultCursorDialogFilter() : DefaultIconDialogFilter();
    context_.Dialog = kind;
    if (save)
        setSizeGripEnabled(true);

    PicturePanel = new QFrame(this);
    PicturePanel->setObjectName(QStringLiteral("PicturePanel"));
    auto* column = new QVBoxLayout(PicturePanel);
    column->setContentsMargins(6, 6, 6, 6);
    auto* top = new QHBoxLayout;
    PictureLabel = new QLabel(MsgText(108), PicturePanel);
    PictureLabel->setObjectName(QStringLiteral("PictureLabel"));
    PreviewButton = new QToolButton(PicturePanel);
    PreviewButton->setObjectName(QStringLiteral("PreviewButton"));
    PreviewButton->setFixedSize(23, 22);
    PreviewButton->setText(QStringLiteral("..."));
    PreviewButton->setToolTip(MsgText(kMsgPreview));
    PreviewButton->setEnabled(false);
    top->addWidget(PictureLabel, 1);
    top->addWidget(PreviewButton);
    column->addLayout(top);
    PaintPanel = new QFrame(PicturePanel);
    PaintPanel->setObjectName(QStringLiteral("PaintPanel"));
    PaintPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PaintPanel->setMinimumSize(157, 157);
    // Kept out of any layout, because ShowPicture sizes it to the picture through
    // FitImageInControl.
    PaintBox = new QLabel(PaintPanel);
    PaintBox->setObjectName(QStringLiteral("PaintBox"));
    Grid = new TIcoDrawGrid(PicturePanel);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setMinimumSize(157, 157);
    Grid->hide();
    column->addWidget(PaintPanel, 1);
    column->addWidget(Grid, 1);
    // The dialog drawn by Qt lays itself out in a grid; the panel becomes a new last column that
    // spans its rows.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(PicturePanel, 0, grid->columnCount(), grid->rowCount(), 1);

    connect(PreviewButton, &QToolButton::clicked, this, Guard([this] { ShowPreviewWindow(); }));
    // The preview is made once the events that came before it are handled: reading a large
    // picture takes a while, and made at once it kept the dialog off the screen meanwhile, so
    // that the keys the user typed went to the main window and were lost.
    previewTimer_ = new QTimer(this);
    previewTimer_->setSingleShot(true);
    previewTimer_->setInterval(0);
    connect(previewTimer_, &QTimer::timeout, this, [this] { RunPendingPreview(); });
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) { SchedulePreview(path, false); });
    // What the user types wins: the preview of the file the dialog proposed on its own is not
    // made any more once the user edits the name box.
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(name, &QLineEdit::textEdited, this, [this] {
            // textEdited comes from the user's edits, not from setText, so the dialog filling in
            // the name box cancels nothing. A preview asked for by a selection change has
            // proposalPending_ false and survives typing.
            if (proposalPending_)
                CancelPreview();
        });
}

// A later call replaces the path and restarts the timer, so going quickly over files A, B and C
// before it fires previews C alone.
void TOpenIcoDialog::SchedulePreview(const QString& path, bool proposal)
{
    pendingPreview_ = path;
    proposalPending_ = proposal;
    previewTimer_->start();
}

void TOpenIcoDialog::CancelPreview()
{
    previewTimer_->stop();
    pendingPreview_.clear();
    proposalPending_ = false;
}

bool TOpenIcoDialog::PreviewPending() const
{
    return previewTimer_->isActive();
}

void TOpenIcoDialog::RunPendingPreview()
{
    // The path is copied first because CancelPreview clears it. Clearing before the work leaves no
    // pending state behind if the preview fails.
    const QString path = pendingPreview_;
    CancelPreview();
    // A reader's exception while browsing goes to the program's error handler, naming the file.
    try {
        // The two levels are needed: an exception thrown inside a catch block is not seen by the
        // other handlers of the same try, so the outer one catches what RethrowNamingFile throws.
        // Nothing may escape from here into Qt's event loop.
        try {
            PreviewFile(path);
        } catch (const Exception& e) {
            RethrowNamingFile(e, path);
        }
    } catch (...) {
        HandleCurrentException();
    }
}

TOpenIcoDialog::~TOpenIcoDialog() = default;

void TOpenIcoDialog::SetGridSelectable(bool value)
{
    gridSelectable_ = value;
    Grid->Selectable = value;
    Grid->viewport()->update();
}

void TOpenIcoDialog::LoadLastFile(const QString& iniFile, const QString& section, const QString& key)
{
    ReadLastFile(iniFile, section, key, FileName, InitialDir);
}

void TOpenIcoDialog::PrepareRun()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        context_.ScreenDepth = screen->depth();
    context_.IconWidth = context_.IconHeight = 32;
    // TColor keeps red in the low byte.
    const QColor panel = PaintPanel->palette().color(QPalette::Window);
    context_.PanelColor = FromQColor(panel);
    ClearPreview();
}

// Runs the same way whether or not the user confirmed, so IconIndex can change on a cancelled open
// dialog too; a save dialog leaves it alone. The cell has to be read before ClearPreview empties
// the grid.
void TOpenIcoDialog::FinishRun(bool)
{
    if (!save_) {
        // isHidden tells whether the grid itself was hidden; isVisible would also be false just
        // because the dialog has closed. The grid's column outlives a change of file, so the cell
        // may lie past the last item: column 3 with 2 items gives -1.
        if (!Grid->isHidden()) {
            const int64_t index = int64_t(Grid->Row()) * Grid->ColCount() + Grid->Col();
            IconIndex = index < Grid->ItemCount() ? int(index) : -1;
        } else {
            IconIndex = 0;
        }
    }
    CancelPreview();
    ClearPreview();
}

// The grid drops its pointer first, since assigning preview_ releases the items it points to.
void TOpenIcoDialog::ClearPreview()
{
    Grid->SetItems(nullptr);
    Grid->hide();
    PaintPanel->show();
    preview_ = TFilePreview();
    PaintBox->clear();
    PictureLabel->setText(MsgText(108));
    PreviewButton->setEnabled(false);
}

void TOpenIcoDialog::showEvent(QShowEvent* event)
{
    TFileDialogBase::showEvent(event);
    QToolTip::hideText();
    // The file the dialog opens with is previewed as a selection change would be: once the
    // dialog is on the screen.
    if (!preselect_ && !FileName.isEmpty() && QFileInfo(FileName).isFile() && !preview_.Picture && !preview_.Items &&
        !PreviewPending())
        SchedulePreview(QFileInfo(FileName).absoluteFilePath(), true);
}

bool TOpenIcoDialog::Execute()
{
    return TFileDialogBase::Execute();
}

// Runs the dialog with a cell preselected, which makes sense for files with many icons; an
// existing file of another kind goes through Execute. A negative index stands for a numeric
// resource name, zero and above for a position.
bool TOpenIcoDialog::ExecuteSelectIcon(int index)
{
    if (QFileInfo(FileName).isFile()) {
        TFileKind kind = fkUnknown;
        int sub = 0;
        DetectFileKind(FileName, kind, sub);
        if (kind != fkModule && kind != fkIconCollection)
            return Execute();
    }
    PrepareRun();
    if (index < 0) {
        IconIndex = -1;
        if (QFileInfo(FileName).isFile()) {
            try {
                // An index of -5 looks up the name "5". Widening before the negation keeps the
                // smallest int from overflowing. A failed lookup means no preselection, not a
                // failed run.
                IconIndex = IndexOfIconInLibraryFile(FileName, QString::number(-int64_t(index)));
            } catch (...) {
                IconIndex = -1;
            }
        }
    } else {
        IconIndex = index;
    }
    // Must be set before PreviewFile, which uses it up. That call is direct, not timed, so a
    // reader's exception goes to the caller here instead of the program's error handler.
    preselect_ = true;
    PreviewFile(FileName);
    const bool ok = RunDialog();
    FinishRun(ok);
    return ok;
}

void TOpenIcoDialog::PreviewFile(const QString& path)
{
    ClearPreview();
    try {
        MakeFilePreview(path, context_, preview_);
    } catch (...) {
        // Drops whatever was filled in before the failure, so that ShowPreviewWindow cannot use a
        // half-made preview; the caller then reports the exception.
        preview_ = TFilePreview();
        PictureLabel->setText(MsgText(108));
        throw;
    }
    PictureLabel->setText(preview_.Label);
    PreviewButton->setEnabled(preview_.ButtonEnabled);
    if (preview_.Picture) {
        Grid->hide();
        PaintPanel->show();
        ShowPicture();
    } else if (preview_.ShowsGrid()) {
        PaintPanel->hide();
        Grid->SetItems(preview_.Items.get());
        Grid->show();
    }
    // Used up by the first preview that shows the grid, so files picked later start at row 0. With
    // 4 columns, IconIndex 9 becomes row 2, column 1. isHidden is asked because the dialog may not
    // be on the screen yet.
    if (preselect_ && !Grid->isHidden()) {
        preselect_ = false;
        if (IconIndex >= 0 && IconIndex < Grid->ItemCount())
            Grid->SetCurrent(IconIndex / Grid->ColCount(), IconIndex % Grid->ColCount());
    }
}

void TOpenIcoDialog::ShowPicture()
{
    const TBitmap& picture = *preview_.Picture;
    // Sizes PaintBox first, as the picture is then scaled to the size the box ended up with, at
    // least 1 x 1.
    FitImageInControl(PaintBox, PaintPanel, picture.Width(), picture.Height(), 2);
    const QSize box(std::max(1, PaintBox->width()), std::max(1, PaintBox->height()));
    TBitmap shown;
    const int filter = preview_.PictureIsMetafile ? 0 : View ? View->ResampleFilter : TViewSettings().ResampleFilter;
    FitPreviewPicture(picture, box.width(), box.height(), filter, context_.PanelColor, preview_.Kind, shown);
    PaintBox->setPixmap(QPixmap::fromImage(BitmapToQImage(shown)));
}

void TOpenIcoDialog::ShowPreviewWindow(const TDialogRunner& runner)
{
    if (!preview_.Picture)
        return;
    QDialog form(this, Qt::Tool);
    form.setObjectName(QStringLiteral("PreviewForm"));
    form.setWindowTitle(MsgText(kMsgPreview));
    auto* layout = new QVBoxLayout(&form);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QFrame(&form);
    panel->setObjectName(QStringLiteral("Panel"));
    panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(5, 5, 5, 5);
    auto* image = new QLabel(panel);
    image->setObjectName(QStringLiteral("Image"));
    image->setScaledContents(true);
    inner->addWidget(image);
    layout->addWidget(panel);
    TBitmap sheet;
    if (preview_.Icon && preview_.Icon->Images().Count() > 0)
        BuildImageSheet(*preview_.Icon, context_.PanelColor, sheet);
    else
        sheet.Assign(*preview_.Picture);
    if (!sheet.Empty()) {
        image->setPixmap(QPixmap::fromImage(BitmapToQImage(sheet)));
        // Room for the layout margins of 5 and the frame line of 1 on both sides: a 100 x 50 sheet
        // gives a 112 x 62 window.
        form.resize(sheet.Width() + 10 + 2, sheet.Height() + 10 + 2);
    }
    ExecDialog(form, runner);
}

} // namespace glint
