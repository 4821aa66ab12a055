// The library window: creation, the long-operation protocol, status texts, activation, the
// close protocol, opening and saving. The item commands are in librarywindow_commands.cpp.
#include "libraries/librarywindow.h"

#include "editors/iconeditor.h"
#include "appbase/mainhost.h"
#include "appbase/services.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "iconformats/cursorlibrary.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/filekinds.h"
#include "foundation/filemappingstream.h"
#include "iconformats/fileformats.h"
#include "iconformats/iconcollection.h"
#include "libraries/librarywindow_export_ui.h"
#include "libraries/librarywindow_gridlook.h"
#include "libraries/librarywindow_imageops_ui.h"
#include "libraries/librarywindow_search.h"
#include "libraries/librarywindow_commands.h"
#include "libraries/librarywindow_add_window.h"
#include "libraries/librarywindow_saving.h"
#include "libraries/librarywindow_operations.h"
#include "libraries/librarywindow_save.h"
#include "libraries/librarygrid.h"
#include "platform/exception.h"
#include "platform/filestamp.h"
#include "platform/mappedbytes.h"
#include "appbase/appexception.h"
#include "appbase/appstate.h"
#include "appbase/model/settings.h"
#include "appbase/commondialogs.h"
#include "appbase/model/commondialogs_save.h"
#include "appbase/flowlayout.h"
#include "dialogs/iconfiledialogs.h"
#include "appbase/model/iconapputils.h"
#include "appbase/model/texts.h"
#include "dialogs/value_dialogs.h"
#include "ui_fmCLib.h"
#include "ui_fmLib.h"

#include "widgets/reopenmenu.h"

#include <QApplication>
#include <QBoxLayout>
#include <QColorDialog>
#include <QDrag>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>

#include <optional>

namespace glint {

namespace {

constexpr int kMsgUnknownFileFormat = 12;
// How often a raw scan's items found so far are shown, at most.
constexpr qint64 kShowFoundEveryMs = 50;

const TLibraryKindInfo kIconLibrary{TDocumentKind::IconLibrary,
                                    0,
                                    TDocumentKind::Icon,
                                    "New Icon Library",
                                    "Continuous process is running. Wait until finish or terminate it",
                                    "Process in progress. Press Esc to Stop",
                                    "Icon",
                                    "Rename Icons",
                                    "New Icon in the Library",
                                    "pmIconProperties",
                                    "Icon Properties...",
                                    true};
const TLibraryKindInfo kCursorLibrary{TDocumentKind::CursorLibrary,
                                      1,
                                      TDocumentKind::Cursor,
                                      "New Cursor Library",
                                      "Continuous process is running. Wait until finish or press ESC to terminate it",
                                      "Continuous process is running. Wait until finish or press ESC to terminate it",
                                      "Cursor",
                                      "Rename Cursors",
                                      "New Cursor in the Library",
                                      "IconProperties1",
                                      "Item Properties...",
                                      false};

} // namespace

void TLibraryWindow::ShowStatus(int panel, const QString& text) const
{
    if (TDocumentEnvironment* environment = Environment())
        environment->SetStatusText(panel, text);
}

QAction* TLibraryWindow::MainAction(const QString& name) const
{
    TDocumentEnvironment* environment = Environment();
    return environment ? environment->Action(name) : nullptr;
}

void TLibraryWindow::ShowStatusNow(int panel, const QString& text) const
{
    if (TDocumentEnvironment* environment = Environment())
        environment->ShowStatusNow(panel, text);
}

const TLibraryKindInfo& LibraryKindInfo(TDocumentKind kind)
{
    return kind == TDocumentKind::CursorLibrary ? kCursorLibrary : kIconLibrary;
}

TLibraryWindow::TLibraryWindow(TDocumentKind kind, TGeneralSettings& settings)
    : info_(LibraryKindInfo(kind)), settings_(settings)
{
    setObjectName(kind == TDocumentKind::CursorLibrary ? QStringLiteral("fmCLib") : QStringLiteral("fmLib"));
    // The form holds the toolbar; the grid is made here, below it, for the window's kind.
    if (kind == TDocumentKind::CursorLibrary)
        Ui::fmCLib().setupUi(this);
    else
        Ui::fmLib().setupUi(this);
    BindBar();
    grid_ = new TLibraryGrid(this, info_.Index, settings_);
    if (kind == TDocumentKind::CursorLibrary)
        cursorLib_ = std::make_unique<TCursorLibrary>();
    else
        iconLib_ = std::make_unique<TIconLibrary>();
    // The parts, each handed what it works on and the siblings it calls.
    operations_ = std::make_unique<TLibraryOperations>(*this, *grid_, info_);
    const TLibraryPartContext parts{*this, *grid_, Items(), info_, *operations_, settings_};
    gridLook_ = std::make_unique<TLibraryGridLook>(parts);
    imageCommands_ = std::make_unique<TLibraryImageCommands>(parts);
    itemCommands_ = std::make_unique<TLibraryItemCommands>(parts);
    files_ = std::make_unique<TLibraryFiles>(parts);
    search_ = std::make_unique<TLibrarySearch>(parts, *files_);
    saving_ = std::make_unique<TLibrarySaving>(parts, *itemCommands_);
    exports_ = std::make_unique<TLibraryExports>(parts, *saving_);
    static_cast<QBoxLayout*>(layout())->addWidget(grid_, 1);
    QAction* local = MainAction(QStringLiteral("mnDisplayLocalToolBar"));
    pnBar->setVisible(local ? local->isChecked() : settings_.View.LocalToolBar);
    grid_->SetLibrary(&Items(), &Sources);
    grid_->OnReorder = [this] { SetModified(true); };
    grid_->OnDblClick = Guard([this] {
        if (grid_->GetCurrentSelectedItem())
            EditItem();
    });
    grid_->OnKeyDown = [this](int key) {
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && grid_->GetCurrentSelectedItem())
            Guard([this] { EditItem(); })();
    };
    grid_->OnStatusText = [this](const QString& text) { ShowStatus(0, text); };
    // Not while the grid paints: the items it draws stay until it is done.
    grid_->OnBytesLost = [this] {
        if (!std::exchange(cutFound_, true))
            QTimer::singleShot(0, this, Guard([this] { TakeCutFile(); }));
    };
    grid_->OnDragOut = Guard([this] {
        // Nothing of a file changed under the items leaves by the drag.
        if (!SourcesAsRead())
            return;
        auto* drag = new QDrag(grid_);
        drag->setMimeData(MakeItemDragData());
        drag->exec(Qt::CopyAction | Qt::MoveAction);
    });
    BuildMenus();
}

QMimeData* TLibraryWindow::MakeItemDragData()
{
    // Onto a document tab: the receiver reads the items from this window, which the data name.
    return new TDocumentDrag(Kind() == TDocumentKind::CursorLibrary ? TDragSource::CursorLibraryGrid
                                                                     : TDragSource::IconLibraryGrid,
                             this);
}

TLibraryWindow::~TLibraryWindow()
{
    // Editors of this window's items keep their copy but lose the link.
    grid_->SetLibrary(nullptr, nullptr);
}

TIconList& TLibraryWindow::Items() const
{
    return iconLib_ ? iconLib_->Icons : cursorLib_->Cursors;
}

void TLibraryWindow::BindBar()
{
    pnBar = findChild<QWidget*>(QStringLiteral("pnBar"));
    btLibView = pnBar->findChild<QToolButton*>(QStringLiteral("btLibView"));
    btStop = pnBar->findChild<QToolButton*>(QStringLiteral("btStop"));
    // Every other button shows the main window's action of its name: btLibRename carries aLibRename.
    for (QToolButton* b : pnBar->findChildren<QToolButton*>())
        if (b != btLibView && b != btStop)
            if (QAction* a = MainAction(QLatin1Char('a') + b->objectName().mid(2)))
                b->setDefaultAction(a);
    if (auto* custom = pnBar->findChild<QToolButton*>(QStringLiteral("btDisplayIconCustom")))
        custom->installEventFilter(this);
    // The form lays the buttons in one row; rows that wrap within the window's width keep the bar
    // from ever widening the main window.
    const QList<QToolButton*> buttons = pnBar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
    delete pnBar->layout();
    auto* rows = new TFlowLayout(pnBar, 1);
    rows->setContentsMargins(2, 2, 2, 2);
    for (QToolButton* b : buttons)
        rows->addWidget(b);
    connect(btStop, &QToolButton::clicked, this, Guard([this] { operations_->btStopClick(); }));
}

void TLibraryWindow::BuildMenus()
{
    pm = new QMenu(this);
    pm->setObjectName(QStringLiteral("pm"));
    for (const char* name : {"aEditCut", "aEditCopy", "aEditPaste", "aEditErase", "", "aLibNewIcon", "aLibCreateCopy",
                             "aLibEditIcon", "aLibRename"})
        if (!*name)
            pm->addSeparator();
        else if (QAction* a = MainAction(QLatin1String(name)))
            pm->addAction(a);
    QAction* props = pm->addAction(QString::fromLatin1(info_.PropertiesCaption));
    props->setObjectName(QString::fromLatin1(info_.PropertiesItem));
    connect(props, &QAction::triggered, this, Guard([this] { itemCommands_->ShowItemProperties(); }));
    for (const char* name : {"aFileSaveIconAs", "aDisplayBGColor"})
        if (QAction* a = MainAction(QLatin1String(name)))
            pm->addAction(a);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { pm->popup(grid_->mapToGlobal(p)); });

    pmLibView = new QMenu(this);
    pmLibView->setObjectName(QStringLiteral("pmLibView"));
    for (const char* name : {"aDisplayIcon16", "aDisplayIcon32", "aDisplayIcon48", "aDisplayIconCustom"})
        if (QAction* a = MainAction(QLatin1String(name)))
            pmLibView->addAction(a);
    QAction* custom = pmLibView->addAction(QStringLiteral("Set Custom Size..."));
    custom->setObjectName(QStringLiteral("pmSetCustomSize"));
    custom->setToolTip(QStringLiteral("Sets custom icon size"));
    connect(custom, &QAction::triggered, this, Guard([this] { gridLook_->ChooseCustomViewSize(); }));
    for (const char* name : {"aDisplayIconWinSize", "", "aDisplayIcon1bpp", "aDisplayIcon4BPP", "aDisplayIcon8BPP",
                             "aDisplayIcon32bpp", "", "aDisplayIconCaptions", "aDisplayIconFormats",
                             "aDisplayIconExact", "aDisplayProportionally", "aDisplayEnlarge", "", "aDisplayDefault",
                             "aDisplayBGColor"})
        if (!*name)
            pmLibView->addSeparator();
        else if (QAction* a = MainAction(QLatin1String(name)))
            pmLibView->addAction(a);
    connect(btLibView, &QToolButton::clicked, this, [this] { PopupAtCursor(pmLibView); });
}

bool TLibraryWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched->objectName() == QLatin1String("btDisplayIconCustom")) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const auto* button = static_cast<QWidget*>(watched);
        if (mouse->button() == Qt::RightButton && button->rect().contains(mouse->position().toPoint())) {
            Guard([this] { gridLook_->ChooseCustomViewSize(); })();
            return true;
        }
    }
    return TDocumentWindow::eventFilter(watched, event);
}

// ---- long operations ----

bool TLibraryOperations::Busy() const
{
    return !window_.btStop->isHidden();
}

void TLibraryOperations::CheckNotBusy() const
{
    if (Busy())
        throw Exception(QString::fromLatin1(info_.BusyText));
}

void TLibraryOperations::BeginLongOperation()
{
    grid_.Pointer.DownIndex = -1;
    // Both kinds refuse a second operation: its loop would walk items the first one changes.
    CheckNotBusy();
    window_.ShowStatus(2, QString());
    QApplication::setOverrideCursor(Qt::BusyCursor);
    window_.StopRequested = false;
    grid_.setEnabled(false);
    window_.btStop->show();
    QCoreApplication::processEvents();
}

void TLibraryOperations::EndLongOperation()
{
    if (!Busy())
        return;
    grid_.setEnabled(true);
    QApplication::restoreOverrideCursor();
    window_.btStop->hide();
    window_.ShowStatus(2, QString());
    window_.ShowStatus(0, QString());
    grid_.Relayout();
    if (TDocumentEnvironment* environment = window_.Environment())
        environment->RequestStatusRefresh();
}

void TLibraryOperations::BeginScan()
{
    // Checked before the layout freezes, so that a refused scan leaves the grids of its kind free.
    CheckNotBusy();
    GridLayoutFrozen[info_.Index] = true;
    BeginLongOperation();
}

void TLibraryOperations::EndScan()
{
    GridLayoutFrozen[info_.Index] = false;
    if (!Busy())
        return;
    QApplication::restoreOverrideCursor();
    window_.btStop->hide();
    grid_.Relayout();
    window_.SelectLastItem();
    grid_.setEnabled(true);
    if (grid_.isVisible())
        grid_.setFocus();
    window_.ShowStatus(2, QString());
    window_.ShowStatus(0, QString());
    if (TDocumentEnvironment* environment = window_.Environment())
        environment->RequestStatusRefresh();
}

TLibraryWindow::TLongOperation::TLongOperation(TLibraryWindow& window, bool scan) : window_(&window), scan_(scan)
{
    if (scan)
        window.Operations().BeginScan();
    else
        window.Operations().BeginLongOperation();
    ++window.scopes_;
    // The window answers at each step of a raw scan of a large file: Stop and Esc end it there.
    before_ = shown_ = window.Items().Count();
    sinceShown_.start();
    poll_ = std::make_unique<TScanStopPoll>([this] { return Answer(); }, [this] { Regrouped(); });
}

bool TLibraryWindow::TLongOperation::Answer()
{
    // The items found so far are shown at once, then a few times a second, as a read of a
    // module's groups shows them: the grid draws their cells as they come (a large picture's cell
    // takes milliseconds), not a screenful at once when the scan stops or ends.
    if (window_ && window_->Items().Count() > shown_ &&
        (shown_ == before_ || sinceShown_.elapsed() >= kShowFoundEveryMs)) {
        window_->grid_->ShowAddedItems(shown_, false);
        sinceShown_.start();
    }
    QCoreApplication::processEvents();
    return !window_ || window_->StopRequested;
}

void TLibraryWindow::TLongOperation::Regrouped()
{
    // Cells drawn while the scan ran may show an item since merged or removed.
    if (!window_ || shown_ == before_)
        return;
    window_->grid_->DropImageCache();
    window_->grid_->Relayout();
    window_->grid_->InvalidateGrid();
    shown_ = std::min(shown_, window_->Items().Count());
}

TLibraryWindow::TLongOperation::~TLongOperation()
{
    poll_.reset();
    if (!window_)
        return;
    --window_->scopes_;
    if (scan_)
        window_->Operations().EndScan();
    else
        window_->Operations().EndLongOperation();
}

void TLibraryOperations::btStopClick()
{
    if (TDocumentEnvironment* environment = window_.Environment())
        environment->StopActiveDocument();
    else
        window_.RequestStop();
}

// ---- status, activation, idle ----

void TLibraryWindow::UpdateStatus()
{
    const int current = grid_->GetCurrentSelectedItem() ? grid_->GetCurrentIndex() : -1;
    const TLibraryStatus status = LibraryStatusTexts(Items(), grid_->GetSelectedCount(), current);
    ShowStatus(1, status.Selection);
    ShowStatus(2, status.Amount);
}

void TLibraryWindow::SelectLastItem()
{
    grid_->SelectOnly(Items().Count() - 1);
    UpdateStatus();
}

void TLibraryWindow::Activated()
{
    if (!grid_->GetCurrentSelectedItem() && Items().Count() > 0) {
        Items().GetIcon(0)->Selected = true;
        grid_->SelectedCountCache = -1;
    }
    grid_->Relayout();
    grid_->setFocus();
    UpdateStatus();
    ShowCurrentItemStatus();
    CheckSourcesLater();
}

void TLibraryWindow::ShowCurrentItemStatus()
{
    grid_->ShowItemStatus(grid_->GetCurrentSelectedItem() ? grid_->GetCurrentIndex() : -1);
}

void TLibraryWindow::hideEvent(QHideEvent* event)
{
    grid_->DropImageCache();
    TDocumentWindow::hideEvent(event);
}

void TLibraryWindow::UpdateControls()
{
    if (!isVisible())
        return;
    UpdateStatus();
    CheckSourcesLater();
}

void TLibraryWindow::SetModified(bool value)
{
    TDocumentWindow::SetModified(value);
    grid_->SelectedCountCache = -1;
}

void TLibraryWindow::ItemsChanged()
{
    SetModified(true);
    grid_->DropImageCache();
    grid_->Relayout();
}

void TLibraryWindow::DefaultName(QString& name)
{
    name = IsImageList ? QStringLiteral("New Image List") : QString::fromLatin1(info_.DefaultName);
}

int TLibraryWindow::ItemCount() const
{
    return Items().Count();
}

TIcon* TLibraryWindow::CurrentItem()
{
    return grid_->GetCurrentSelectedItem();
}

int TLibraryWindow::SelectedCount() const
{
    return grid_->GetSelectedCount();
}

bool TLibraryWindow::HasCurrentItem() const
{
    return grid_->GetCurrentSelectedItem() != nullptr;
}

void TLibraryWindow::SelectAll()
{
    grid_->SelectAll();
}

bool TLibraryWindow::CanSelectAll()
{
    return Items().Count() > 0;
}

void TLibraryWindow::ApplyDisplaySettings()
{
    grid_->DropImageCache();
    grid_->InvalidateGrid();
}

void TLibraryWindow::CheckTabBarPreview()
{
    if (info_.HasPreviewStyle && MostlyTabBarImages(Items()))
        grid_->SetPreviewStyle(1);
}

void TLibraryWindow::Properties()
{
    if (IsImageList && info_.Kind == TDocumentKind::IconLibrary) {
        if (EditImageListProperties(ImageListInfo, settings_.Images, {}, DataModule()))
            SetModified(true);
        return;
    }
    ShowMessage(QStringLiteral("Library contains %1 item(s)").arg(Items().Count()));
}

void TLibraryWindow::AddToRecentFiles(const QString& name)
{
    if (name.isEmpty() || !RecentFiles || !QFileInfo(name).isFile())
        return;
    const TFileFormat* format = FileFormatOfExtension(QFileInfo(name).suffix());
    if (IsImageList && format && format->ImageStrip)
        RecentFiles->AddFile(name + QStringLiteral(" /Import as imagelist"));
    else
        RecentFiles->AddFile(name);
}

// ---- closing ----

QList<TDocumentWindow*> TLibraryWindow::LinkedEditors() const
{
    QList<TDocumentWindow*> editors;
    const TDocumentEnvironment* environment = Environment();
    // Closing thousands of libraries, each would look at every document open.
    if (!environment || !ItemsEverEdited())
        return editors;
    const QList<TDocumentWindow*> documents = environment->Documents();
    for (auto it = documents.rbegin(); it != documents.rend(); ++it) {
        auto* editor = dynamic_cast<TIconEditorWindow*>(*it);
        if (editor && !editor->IsDying() && editor->Kind() == info_.EditorKind &&
            editor->Document().LibraryLink == static_cast<const TEditorLibraryLink*>(this))
            editors.append(editor);
    }
    return editors;
}

int TLibraryWindow::Ask(const QString& text, int buttons, int icon)
{
    QMessageBox box(QMessageBox::Icon(icon), QStringLiteral("Warning"), text, QMessageBox::StandardButtons(buttons),
                    this);
    box.setObjectName(QStringLiteral("LibraryQuestion"));
    return ExecDialog(box, DialogRunner);
}

void TLibraryWindow::CheckItemsFree() const
{
    operations_->CheckNotBusy();
}

bool TLibraryWindow::CloseQuery()
{
    if (operations_->Busy()) {
        ShowMessage(QString::fromLatin1(info_.CloseRefusal));
        return false;
    }
    bool answer = true;
    for (TDocumentWindow* editor : LinkedEditors())
        if (!editor->CloseDocument()) {
            answer = false;
            break;
        }
    if (answer && GetModified()) {
        const int reply = Ask(QStringLiteral("Save changes in \"%1\"?").arg(Caption()),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Warning);
        if (reply == QMessageBox::Cancel)
            answer = false;
        else if (reply == QMessageBox::Yes)
            answer = Save();
    }
    AddToRecentFiles(FileName);
    return answer;
}

// ---- opening and saving ----

void TLibraryWindow::Open(const QString& fileName, int kind, int& result, int subKind)
{
    result = 0;
    // The file is opened once: its kind is read from its head, a collection's bytes and a
    // module's pieces come from the same open (File > Open hands over the one it made).
    // Taken before the reading: a change meanwhile is met as the file is now.
    const QByteArray stamp = FileStamp(fileName);
    std::optional<TFileMappingStream::TReadOnce> once;
    if (!TFileMappingStream::TReadOnce::Lives(fileName))
        once.emplace(fileName, LargestEditorFile);
    if (kind == 0) {
        TFileKind detected = fkUnknown;
        DetectFileKind(fileName, detected, subKind);
        kind = detected;
    }
    // A collection is read whole, whatever its size.
    if (kind == fkIconCollection)
        TFileMappingStream::TReadOnce::HoldUpTo(fileName, TFileMappingStream::MaxFileSize);
    SetCaption(QFileInfo(fileName).fileName());
    saving_->SixteenBitFile = kind == fkModule && subKind == 1;
    QString damage;
    bool readInPieces = false, stopped = false;
    {
        TLongOperation operation(*this, false);
        struct TabBarCheck {
            TLibraryWindow& window;
            ~TabBarCheck() { window.CheckTabBarPreview(); }
        } check{*this};
        Sources.ClearSources();
        if (kind == fkIconCollection) {
            OpenIconCollection(fileName, Items(), Sources);
        } else if (kind == fkModule && files_->OpenModule(fileName, damage)) {
            readInPieces = true;
        } else if (kind == fkModule && FileStamp(fileName) != stamp) {
            // Cut short or written while it was read: its kind and items as the file is now,
            // from an open of its own (the one its kind came from holds the bytes from before).
            const TFileMappingStream::TReadOnce now(fileName, LargestEditorFile);
            TFileKind detected = fkUnknown;
            DetectFileKind(fileName, detected, subKind);
            kind = detected;
            saving_->SixteenBitFile = kind == fkModule && subKind == 1;
            files_->AddFileToLibrary(fileName, QString(), nullptr, false, false, 0);
        } else {
            // A plain open: every item of the file, no duplicate filter.
            files_->AddFileToLibrary(fileName, QString(), nullptr, false, false, 0);
        }
        SetModified(false);
        stopped = StopRequested;
    }
    // A file of no known kind (or empty) that gave no item is no library: an empty window would pass the
    // failure off as an empty library.
    if ((kind == fkUnknown || kind == fkEmpty || kind == fkCannotOpen) && Items().Count() == 0)
        throw Exception(MsgText(kMsgUnknownFileFormat) + QStringLiteral(": ") + fileName);
    // A module whose resources are cut off or damaged reads short or not at all: the user is told
    // rather than shown an empty or partial library as if it were whole.
    if (kind == fkModule) {
        if (!readInPieces)
            damage = WithGroupsWithoutImages(ModuleResourceDamage(fileName),
                                             IconLibrary() ? IconLibrary()->GroupsWithoutImages : 0);
        if (!damage.isEmpty()) {
            const QString message = QStringLiteral("%1: the module's resources cannot all be read: %2").arg(fileName, damage);
            if (Items().Count() == 0)
                throw Exception(message);
            ShowMessage(message);
        }
    }
    // A read stopped early holds part of the file: saving it asks for a new file rather than
    // write the part back over the whole (a module, or an archive whose unpacking Stop ended).
    const TFileFormat* format = FileFormatOfKind(kind);
    if (stopped && (readInPieces || kind == fkModule || (format && format->Archive))) {
        saving_->PartOf = fileName;
        SetModified(true);
        grid_->Relayout();
        return;
    }
    FileName = fileName;
    grid_->Relayout();
}

QString TLibraryWindow::LostCause(int index) const
{
    int inSource = 0;
    QString source, name;
    GetItemSourceInfo(index, inSource, source, name);
    if (source.isEmpty())
        source = FileName;
    // A cut and a shorter rewrite look alike from here: only a read that met the cut tells it.
    return QStringLiteral("\"%1\" was changed by another program").arg(source);
}

TCommitOnlyIf TLibraryWindow::ItemsStayRead() const
{
    return TCommitOnlyIf([this] { return FirstItemWithBytesLost(Items()) < 0; });
}

bool TLibraryWindow::SourcesAsRead()
{
    // One look at each mapped file; the items only when one of them changed since.
    const uint64_t changes = CheckMappedFiles();
    if (changes == changesSeen_)
        return true;
    TLookedAtBytes looked;
    TMappedFileLooks looks;
    for (int i = 0; i < Items().Count(); ++i)
        if (const TIcon* item = Items().GetIcon(i); item && ImagesLost(*item, &looked, &looks)) {
            TakeCutFile();
            return false;
        }
    changesSeen_ = changes;
    return true;
}

void TLibraryWindow::CheckSourcesLater()
{
    if (cutFound_ || idleLookHeld_ || operations_->Busy() || CheckMappedFiles() == changesSeen_)
        return;
    cutFound_ = true;
    QTimer::singleShot(0, this, Guard([this] {
        cutFound_ = false;
        SourcesAsRead();
    }));
}

void TLibraryWindow::TakeCutFile()
{
    cutFound_ = false;
    // A read under way sees the cut itself and reads the file again; a summary shown is read
    // first.
    if (operations_->Busy() || idleLookHeld_)
        return;
    int lost = 0;
    QStringList files;
    TLookedAtBytes looked;
    TMappedFileLooks looks;
    for (int i = 0; i < Items().Count(); ++i)
        if (TIcon* item = Items().GetIcon(i); item && (item->Selected = ImagesLost(*item, &looked, &looks))) {
            ++lost;
            int index = 0;
            QString source, name;
            GetItemSourceInfo(i, index, source, name);
            if (!files.contains(source))
                files << source;
        }
    if (lost == 0)
        return;
    // Nothing of the user's to keep: the file is read as it is now, as a fresh open reads it.
    if (!GetModified() && !FileName.isEmpty() && LinkedEditors().isEmpty()) {
        const QString file = FileName;
        while (Items().Count() > 0)
            Items().Delete(Items().Count() - 1);
        grid_->DropImageCache();
        grid_->Relayout();
        ShowMessage(QStringLiteral("\"%1\" was changed by another program: it is read again as it is now").arg(file));
        int result = 0;
        // The file as read again is the one a later save compares with.
        const QByteArray stamp = FileStamp(file);
        Open(file, 0, result, 0);
        if (FileName == file)
            FileRead(file, stamp);
        return;
    }
    DeleteSelected();
    ShowMessage(QStringLiteral("%1 item(s) are lost: another program changed the file they were read from (%2)")
                    .arg(lost)
                    .arg(files.join(QStringLiteral(", "))));
}

bool TLibraryWindow::Save()
{
    return cursorLib_ ? saving_->SaveCursorLibrary() : saving_->SaveIconLibrary();
}

void TLibraryWindow::SaveAs()
{
    if (cursorLib_)
        saving_->SaveCursorLibraryAs();
    else
        saving_->SaveIconLibraryAs();
}

// ---- makers ----

void RegisterLibraries(TDocumentMakers& makers, TCommandRegistry& commands, TGeneralSettings& settings)
{
    makers.ForKind(TDocumentKind::IconLibrary) = [&settings] { return new TIconLibraryWindow(settings); };
    makers.ForKind(TDocumentKind::CursorLibrary) = [&settings] { return new TCursorLibraryWindow(settings); };
    // Made from File > New, before the window has an environment: the main window's module.
    makers.NewImageListWindow = [&settings] {
        TMainHost* host = MainHost();
        return NewImageListWindow(host ? host->DataModule() : nullptr, settings);
    };
    RegisterLibraryCommands(commands);
    RegisterLibraryViewCommands(commands);
    RegisterLibraryExportCommands(commands);
}

} // namespace glint
