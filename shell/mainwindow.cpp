/*
 * Builds the application's main window on a generated form, hosts the open documents as tabs and
 * keeps the title, menus and status bar in step with the active one. A change of tab reaches
 * pcChange, which shows the new document and hides the old one; SetActiveChild records the active
 * document and refreshes what depends on it. The tab strip and tabDocuments_ hold the same
 * documents at the same indexes, so both are changed together, with the strip's signals blocked.
 * Costlier work waits for the event loop: a pass run just before it sleeps applies the full
 * command rules and, when statusRefresh_ is set, rewrites the status panels. The constructor's
 * order matters, because later steps use the form, the name tables and the glyph object made by
 * earlier ones.
 */
#include "shell/mainwindow.h"
#include "shell/mainwindow_glyphs.h"
#include "shell/mainwindow_open.h"
#include "appbase/mainhost.h"
#include "appbase/actiontext.h"

#include "widgets/reopenmenu.h"
#include "widgets/desktopopen.h"
#include "widgets/ownedwindows.h"
#include "foundation/systeminfo.h"
#include "appbase/appexception.h"
#include "dialogs/about_dialog.h"
#include "appbase/imagebutton.h"
#include "appbase/commondialogs.h"
#include "dialogs/fileassociations_dialog.h"
#include "dialogs/options_dialog.h"
#include "dialogs/printoptions_dialog.h"
#include "appbase/appstate.h"
#include "appbase/model/settings.h"
#include "shell/model/statusbarlayout.h"
#include "appbase/model/texts.h"
#include "dialogs/iconadjusting.h"
#include "dialogs/shareddialogs.h"
#include "graphics/resampling.h"
#include "platform/mappedbytes.h"

#include "ui_fmMain.h"

#include <QAbstractEventDispatcher>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <map>
#include <utility>

namespace glint {

namespace {

// The status bar's colour-format items, by the value they store.
const char* const kColorFormats[][2] = {
    {"pmColorFormatHexRGBOrName", "Hex RGB Value or Color Name"},
    {"pmColorFormatHexRGBAndName", "Hex RGB Value and Color Name"},
    {"pmColorFormatHexRGB", "Hex RGB Value"},
    {"pmColorFormatHexARGB", "Hex ARGB Value"},
    {"pmColorFormatHexBGR", "Hex BGR Value"},
    {"pmColorFormatDecimal", "Decimal Value"},
    {"pmColorFormatDecimalRGB", "Decimal RGB Value"},
    {"pmColorFormatDecimalRGBA", "Decimal RGBA Value"},
    {"pmColorFormatDecimalCMYK", "Decimal CMYK Value"},
    {"pmColorFormatDecimalHSL", "Decimal HSL Value"},
};

// A status bar panel. The panels of free texts take the size the bar gives them, never their
// text's, so a long text (a library item's name) cannot widen the window: a text longer than the
// panel ends in an ellipsis. The narrow value panels widen to their value when it does not fit
// (a cut "4000 of 400" would tell a wrong number; an ellipsis would leave "2..." of a zoom of
// "24:1").
class TStatusPanel : public QLabel {
public:
    TStatusPanel(int width, bool elide, QWidget* parent) : QLabel(parent), width_(width), elide_(elide) {}
    QSize sizeHint() const override
    {
        const QSize text = QLabel::sizeHint();
        // With a panel width of 60, a value text 75 wide gives 75, and one 40 wide gives 60. An
        // eliding or empty panel gives 60 whatever the label would ask for.
        const int width = elide_ || this->text().isEmpty() ? width_ : std::max(width_, text.width());
        return {width, std::max(text.height(), GlyphHeight())};
    }
    // The minimum width of 0 leaves the lower limit to the explicit minimum or fixed width that
    // BuildStatusBar sets, never to the text.
    QSize minimumSizeHint() const override { return {0, std::max(QLabel::minimumSizeHint().height(), GlyphHeight())}; }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        // The label's own indent beside a frame: half an "x".
        const int x = fontMetrics().horizontalAdvance(QLatin1Char('x'));
        // An indent set on the label wins; a negative one means "not set", and then a framed label
        // gets the half "x" and a frameless one nothing. The sum must match the place where QLabel
        // draws, or a text would jump sideways when it starts to be cut.
        const int inset = indent() >= 0 ? indent() : frameWidth() > 0 ? x / 2 : 0;
        const QRect room = contentsRect().adjusted(margin() + inset, margin(), -margin(), -margin());
        // A text that fits, or a panel that never elides, is left to QLabel; the code below runs
        // just for the cut case.
        if (!elide_ || fontMetrics().horizontalAdvance(text()) <= room.width()) {
            QLabel::paintEvent(e);
            return;
        }
        QPainter painter(this);
        // The base paintEvent is bypassed here, so the frame has to be drawn by hand.
        drawFrame(&painter);
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
        style()->drawItemText(&painter, room, int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                              isEnabled(), shown, foregroundRole());
    }

private:
    // Room for a menu glyph inside the frame, above and below. Both size methods use it, so an
    // empty panel is as high as one showing a glyph.
    int GlyphHeight() const { return kMenuGlyphSide + 2 * frameWidth(); }
    int width_;
    bool elide_;
};

} // namespace

TMainWindow::TMainWindow(TProgramServices& services, TGeneralSettings& settings, QWidget* parent)
    : QMainWindow(parent), services_(services), settings_(settings), ui(std::make_unique<Ui::fmMain>())
{
    // The host is set before the form and the documents' environment are made, so that code run by
    // the steps below can already find it through MainHost(). The destructor takes it back.
    host_ = MakeMainHost(*this);
    KeepWindowsWithOwner(*this);
    SetMainHost(host_.get());
    environment_ = MakeDocumentEnvironment(*this);
    ui->setupUi(this);
    // Fills the name tables that Action and Menu answer from, so it has to follow setupUi and come
    // before the steps that ask for actions by name.
    BuildActions();
    BuildStatusBar();
    // The display name stays unset: the platform would append it to every window's title.
    QApplication::setApplicationName(kProductName);
    QApplication::setApplicationVersion(QStringLiteral("2019.1"));
    setWindowTitle(kProductName);
    CreateWindowMenuItems();
    ui->mnProgramHomePage->setText(kProductName + QLatin1Char(' ') + ui->mnProgramHomePage->text());
    if (!IsGlobalStateReady())
        InitGlobalState();
    glyphs_ = std::make_unique<TMainGlyphs>(*this, *ui->pnBar, *ui->sBar);
    // Files given to the desktop (the help) say so when nothing on the system opens them.
    new TDesktopFileOpener(this, [this](QDialog& box) { return ExecDialog(box, DialogRunner); });
    glyphs_->BuildToolbar();
    opening_ = std::make_unique<TMainOpening>(*this, *ui->pc);
    BindCommands();
    BindTabStrip();
    BindOpenCommands();
    BindEditCommands();
    // The canvas decides the checked tool; mode 16 has none, so the group may have none checked.
    if (QAction* selector = Action(QStringLiteral("aToolSelector")); selector && selector->actionGroup())
        selector->actionGroup()->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    ConnectIdle();
    // The status glyphs are drawn again whenever the main window becomes the active one.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (window && window == windowHandle())
            RequestStatusRefresh();
    });
    ui->pc->setDocumentMode(true);
    ui->pc->setExpanding(false);
    ui->pc->setVisible(false);
    // The tab strip's popup: the New commands.
    auto* pmpc = new QMenu(this);
    pmpc->setObjectName(QStringLiteral("pmpc"));
    for (const char* name : {"aFileNewIcon", "aFileNewCursor", "aFileNewAni", "aFileNewIconLib", "aFileNewCursorLib",
                             "aFileNewIL"})
        pmpc->addAction(Action(QLatin1String(name)));
    ui->pc->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->pc, &QWidget::customContextMenuRequested, this,
            [this, pmpc](const QPoint& at) { pmpc->popup(ui->pc->mapToGlobal(at)); });
    ui->btCloseFile->setEnabled(false);
    // No document is open yet, so this sets the title and menus of the empty window. It ends in
    // UpdateStatusBar, which repaints through glyphs_, so glyphs_ must exist by now.
    UpdateMenusForChild();
    sharedDialogs_ = MakeSharedDialogs(settings_.View);
    // The data module keeps working with the shared dialogs, so they are made first and the
    // destructor lets the data module go before them.
    dataModule_ = std::make_unique<TCommonDialogs>(this, *sharedDialogs_, settings_, &services_.Canvas);
}

TMainWindow::~TMainWindow()
{
    // Documents still open go first, each removing its tab while the window is whole.
    for (int i = GetDocumentCount() - 1; i >= 0; --i)
        delete GetDocument(i);
    // The windows made once go after the documents that were handed them, and before the data
    // module; leaving this to the members' own destruction would change that order.
    keptWindows_.reset();
    dataModule_.reset();
    SetExceptionPrelude({});
    // Cleared only while it is still this window's host, so a host set since then by someone else
    // stays in place.
    if (MainHost() == host_.get())
        SetMainHost(nullptr);
    // The buttons' shared disabled and pressed glyphs are this window's lists.
    if (DisabledImageList == &ild)
        DisabledImageList = nullptr;
    if (HotImageList == &ilActive)
        HotImageList = nullptr;
    ReleaseGlobalState();
}

// Gathers the form's menus and actions by name, adds the commands that exist only as records, then
// gives the actions their texts, groups and shortcuts. The name tables must be complete before the
// second walk over the records, which looks actions up through Action.
void TMainWindow::BuildActions()
{
    // The form's names are unique: one walk finds every action and menu a name asks for.
    for (QMenu* menu : findChildren<QMenu*>())
        if (!menu->objectName().isEmpty())
            menusByName_.insert(menu->objectName(), menu);
    for (QAction* action : findChildren<QAction*>()) {
        const QString name = action->objectName();
        // Only direct children of the window are kept, the first of a name winning, which is the
        // same action findChild would give.
        if (action->parent() == this && !name.isEmpty() && !actionsByName_.contains(name))
            actionsByName_.insert(name, action);
    }
    // The commands whose records name their menu, at its end in the records' order.
    for (const TActionDef& def : CommandTexts()) {
        const QString name = QLatin1String(def.Name);
        QMenu* menu = *def.Menu ? menusByName_.value(QLatin1String(def.Menu)) : nullptr;
        // A record without a menu, with an unknown menu or with an action the form already has
        // creates nothing here.
        if (!menu || actionsByName_.contains(name))
            continue;
        auto* action = new QAction(this);
        action->setObjectName(name);
        menu->addAction(action);
        actionsByName_.insert(name, action);
    }
    // The snapshot is taken after the records' commands were added and before the recent-file
    // slots and the Window menu's items are, so DesignedMenuItems and ListInMenu know the former
    // and not the latter. Moving this line changes which items can be put back into their place.
    for (QMenu* menu : findChildren<QMenu*>())
        formMenus_.emplace_back(menu, menu->actions());
    std::map<QMenu*, QActionGroup*> groups;
    for (const TActionDef& def : CommandTexts()) {
        QAction* action = Action(QLatin1String(def.Name));
        if (!action)
            continue;
        // A separator takes no text, group or place on the window, so it leaves the loop here.
        if (def.Flags & afSeparator) {
            action->setSeparator(true);
            continue;
        }
        ApplyActionText(*action, def);
        if (def.Flags & afRadio) {
            QMenu* menu = nullptr;
            // Radio commands exclude one another within the first menu they are found in. One that
            // is in no menu ends the loop with a null menu, and all such commands share the group
            // kept under the null key.
            for (QObject* o : action->associatedObjects())
                if ((menu = qobject_cast<QMenu*>(o)))
                    break;
            QActionGroup*& group = groups[menu];
            if (!group)
                group = new QActionGroup(this);
            group->addAction(action);
        }
        // Every command lives on the window, so that hidden items' shortcuts fire too.
        addAction(action);
    }
    ui->mnHidden->menuAction()->setVisible(false);
    // The recent files follow the File menu's last separator.
    ui->mnFileReopenBreak->setProperty("tag", 2);
    // The slots are made once, at the full number of entries, and stay hidden until there is a
    // file to show. Their tag is 1 where the break's is 2, which tells them apart in the File
    // menu.
    for (int i = 0; i < TReopenFileHolder::MaxEntries; ++i) {
        auto* slot = new QAction(this);
        slot->setProperty("tag", 1);
        slot->setVisible(false);
        ui->mnFile->addAction(slot);
    }
}

// Panel 0 takes the free room on the left and the others sit on the right as permanent widgets.
// Panels 0 and 1 hold free texts and are cut when too long; panels 2 to 6 hold values and grow
// with them.
void TMainWindow::BuildStatusBar()
{
    for (size_t i = 0; i < panels_.size(); ++i) {
        auto* label = new TStatusPanel(kStatusPanelWidths[i], i <= 1, ui->sBar);
        label->setObjectName(QStringLiteral("sBarPanel%1").arg(i));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        if (i <= 1) {
            // This sets the minimum and the maximum together. Panel 0 drops the minimum again
            // below and keeps the maximum until sBarResize gives it a new one.
            label->setFixedWidth(kStatusPanelWidths[i]);
        } else {
            label->setMinimumWidth(kStatusPanelWidths[i]);
            // With a Fixed policy the layout uses exactly the width from TStatusPanel::sizeHint,
            // which is what lets a value panel grow to its text and shrink back to its set width.
            label->setSizePolicy(QSizePolicy::Fixed, label->sizePolicy().verticalPolicy());
        }
        panels_[i] = label;
        if (i == 0) {
            // The hint panel never sets the window's minimum width.
            label->setMinimumWidth(0);
            ui->sBar->addWidget(label, 1);
        } else {
            ui->sBar->addPermanentWidget(label);
        }
    }
    ui->sBar->installEventFilter(this);

    // The colour format of the editors' colour texts, chosen on the status bar.
    auto* pmsb = new QMenu(this);
    pmsb->setObjectName(QStringLiteral("pmsb"));
    QMenu* formats = pmsb->addMenu(QStringLiteral("Color Format"));
    auto* group = new QActionGroup(this);
    // The setting stores the row's index in kColorFormats, so picking "Hex RGB Value" stores 2.
    // Reordering the table, or inserting a row before the end, would change the meaning of a value
    // stored earlier.
    for (int i = 0; i < int(std::size(kColorFormats)); ++i) {
        QAction* item = formats->addAction(QLatin1String(kColorFormats[i][1]));
        item->setObjectName(QLatin1String(kColorFormats[i][0]));
        item->setCheckable(true);
        group->addAction(item);
        connect(item, &QAction::triggered, this, Guard([this, i] { settings_.Images.ColorFormatType = i; }));
    }
    // The mark is taken from the setting each time the menu opens, so a value changed by other
    // means than this menu shows correctly.
    connect(formats, &QMenu::aboutToShow, this, [this, formats] {
        const QList<QAction*> items = formats->actions();
        for (int i = 0; i < int(items.size()); ++i)
            items[i]->setChecked(i == settings_.Images.ColorFormatType);
    });
    ui->sBar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->sBar, &QWidget::customContextMenuRequested, this,
            Guard([pmsb] { pmsb->popup(QCursor::pos()); }));
}

// The bar's resize is noted and still passed on. A drag event over the tab strip is swallowed only
// when TabDragEvent reports that it took it; otherwise it goes the normal way.
bool TMainWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == ui->sBar && e->type() == QEvent::Resize)
        sBarResize();
    if (watched == ui->pc && (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove ||
                              e->type() == QEvent::Drop) && TabDragEvent(e))
        return true;
    return QMainWindow::eventFilter(watched, e);
}

void TMainWindow::sBarResize()
{
    std::array<int, 7> widths{};
    for (size_t i = 0; i < panels_.size(); ++i)
        widths[i] = panels_[i]->width();
    // All seven current widths go in, but only the first two results are used, since the value
    // panels follow their texts. Panel 0 gets a maximum rather than a fixed width, so it can still
    // shrink with the window.
    const std::array<int, 7> sized = ResizeStatusPanels(ui->sBar->width(), widths);
    panels_[0]->setMaximumWidth(sized[0]);
    panels_[1]->setFixedWidth(sized[1]);
    RequestStatusRefresh();
}

// Makes the menu's nine document items once; FillWindowMenu later only changes their text, data
// and visibility. Inserting each one before aWindowAll keeps them in index order above it.
void TMainWindow::CreateWindowMenuItems()
{
    QAction* before = ui->aWindowAll;
    for (size_t i = 0; i < windowItems_.size(); ++i) {
        auto* item = new QAction(this);
        item->setCheckable(true);
        ui->mnWindow->insertAction(before, item);
        connect(item, &QAction::triggered, this, Guard([item] {
                    // The data holds a QPointer, so an item whose document was destroyed after the
                    // menu was filled reads null here and the click does nothing.
                    auto document = item->data().value<QPointer<TDocumentWindow>>();
                    if (document && !document->IsDying())
                        document->ShowActive();
                }));
        windowItems_[i] = item;
    }
    connect(ui->mnWindow, &QMenu::aboutToShow, this, Guard([this] { FillWindowMenu(); }));
}

QAction* TMainWindow::Action(const QString& name) const
{
    // Only the window's own children are kept: the search looks at them before any deeper
    // object, and a later one goes after them, so a kept action is what the search would find
    // while it lives under that name.
    if (const auto kept = actionsByName_.constFind(name); kept != actionsByName_.cend()) {
        QAction* action = kept->data();
        // A kept action may have been deleted, moved to another parent or renamed since. Such an
        // entry is dropped and the name searched again.
        if (action && action->parent() == this && action->objectName() == name)
            return action;
        actionsByName_.erase(kept);
    }
    QAction* action = findChild<QAction*>(name);
    // An action found deeper down is returned but not kept, because a child of the window given
    // the same name later would have to take precedence over it.
    if (action && action->parent() == this)
        actionsByName_.insert(name, action);
    return action;
}

QMenu* TMainWindow::KeptMenu(const QString& name) const
{
    const auto kept = menusByName_.constFind(name);
    if (kept == menusByName_.cend())
        return nullptr;
    QMenu* menu = kept->data();
    // The name is checked again because a menu can be renamed after it was kept; unlike an action,
    // it may have any parent within the window.
    if (menu && menu->objectName() == name)
        return menu;
    menusByName_.erase(kept);
    return nullptr;
}

// Falls back to the slow search through all descendants and keeps what it finds. A miss is not
// kept, so asking for an unknown name walks the whole tree each time.
QMenu* TMainWindow::Menu(const QString& name) const
{
    if (QMenu* menu = KeptMenu(name))
        return menu;
    QMenu* menu = findChild<QMenu*>(name);
    if (menu)
        menusByName_.insert(name, menu);
    return menu;
}

const std::function<TDocumentWindow*()>* TMainWindow::NewMaker(const QString& command) const
{
    const TDocumentMakers& makers = services_.Makers;
    // This list is matched with kNewCommands by position. The assertion below checks the lengths
    // but not the order, so an entry moved in one list must be moved in the other, or a command
    // would make the wrong kind of document.
    const std::function<TDocumentWindow*()>* inOrder[] = {&makers.NewIcon,
                                                           &makers.NewCursor,
                                                           &makers.NewAnimation,
                                                           &makers.ForKind(TDocumentKind::IconLibrary),
                                                           &makers.ForKind(TDocumentKind::CursorLibrary),
                                                           &makers.NewImageListWindow};
    static_assert(std::size(inOrder) == kNewCommands.size());
    for (size_t i = 0; i < kNewCommands.size(); ++i)
        if (command == QLatin1String(kNewCommands[i]))
            return inOrder[i];
    return nullptr;
}

bool TMainWindow::CreateDocument(const QString& command)
{
    const std::function<TDocumentWindow*()>* maker = NewMaker(command);
    // A null pointer means the command is none of the File > New ones; an empty function means
    // that no maker was registered. Calling an empty std::function would throw.
    if (!maker || !*maker)
        return false;
    TDocumentWindow* document = (*maker)();
    if (!document)
        return false;
    // A new library's caption is numbered.
    if (command == QLatin1String("aFileNewIconLib") || command == QLatin1String("aFileNewCursorLib"))
        document->MakeUniqueCaption();
    document->ShowAndActivate();
    return true;
}

void TMainWindow::BindTabStrip()
{
    // The tab strip's close button closes as File > Close does.
    connect(ui->btCloseFile, &QToolButton::clicked, this, Guard([this] {
                if (ActiveChild)
                    ActiveChild->CloseDocument();
            }));
    // Methods that move the current tab themselves block this signal. Where the change must still
    // be carried out, they call pcChange once their own state is complete.
    connect(ui->pc, &QTabBar::currentChanged, this, Guard([this] { pcChange(); }));
}

void TMainWindow::RunOptions()
{
    // The dialog edits settings_ in place, so the old toolbar choice is copied first; the images
    // are loaded again only when one of the two values differs.
    const bool custom = settings_.Program.CustomToolbar;
    const QString file = settings_.Program.FileCustomToolbar;
    if (!ShowOptions(settings_, 0, DialogRunner))
        return;
    // The setting is an int and may hold any value; clamping it before the cast turns 12 into 8
    // and -1 into 0, where a bare cast would make 255 of -1.
    glint::ResampleFilter = uint8_t(std::clamp(settings_.View.ResampleFilter, 0, 8));
    if (custom != settings_.Program.CustomToolbar || file != settings_.Program.FileCustomToolbar)
        glyphs_->LoadToolbarImages(true);
    for (int i = 0; i < GetDocumentCount(); ++i)
        if (TDocumentWindow* document = GetDocument(i))
            document->ApplyDisplaySettings();
    glyphs_->ApplyMenuImages();
}

// Document hosting -------------------------------------------------------------------------

void TMainWindow::AddDocumentTab(TDocumentWindow* document)
{
    document->SetEnvironment(environment_.get());
    ui->pnClient->Add(document);
    // The first tab added to an empty strip becomes current at once and would signal it before
    // tabDocuments_ has the entry, so pcChange would find no document there.
    const QSignalBlocker block(ui->pc);
    // The name given through NameNextTab serves one tab: the exchange empties it, and the next
    // document falls back to its own caption.
    const QString caption = std::exchange(nextTabCaption_, QString());
    const int index = ui->pc->addTab(TabCaptionText(caption.isEmpty() ? document->Caption() : ShortenCaption(caption)));
    // Inserted at the index the strip reported, which keeps GetDocument(i) the document of tab i.
    tabDocuments_.insert(tabDocuments_.begin() + index, document);
    ui->pc->setCurrentIndex(index);
    ui->pc->setVisible(true);
}

// Takes the document's tab away, leaves no document active, then chooses the tab to return to and
// has pcChange show it. This also runs when a document is deleted by the destructor, one tab at a
// time.
void TMainWindow::RemoveDocumentTab(TDocumentWindow* document)
{
    document->SetEnvironment(nullptr);
    {
        const QSignalBlocker block(ui->pc);
        // Going backwards keeps the indexes still to be visited valid after a removal. Tabs whose
        // document no longer exists are cleared away in the same walk.
        for (int i = ui->pc->count() - 1; i >= 0; --i)
            if (GetDocument(i) == document || GetDocument(i) == nullptr) {
                ui->pc->removeTab(i);
                tabDocuments_.erase(tabDocuments_.begin() + i);
            }
    }
    ui->pnClient->Remove(document);
    // With no active document, ActiveBox is null too, so nothing keeps pointing at the canvas of
    // the document going away. pcChange below then has no old document to hide.
    SetActiveChild(nullptr);
    {
        const QSignalBlocker block(ui->pc);
        if (ui->pc->count() == 0) {
            ui->pc->setCurrentIndex(-1);
        } else {
            // With tabs A, B and C, closing C with B as its ReturnWindow goes back to index 1.
            // Without a ReturnWindow, or when that one has no tab any more, the first tab is
            // chosen.
            const int back = document->ReturnWindow ? FindTabOfChild(document->ReturnWindow) : -1;
            ui->pc->setCurrentIndex(back >= 0 ? back : 0);
        }
    }
    // The signal was blocked above, so the change of tab is carried out here, after the strip and
    // the list agree again.
    pcChange();
}

int TMainWindow::FindTabOfChild(const TDocumentWindow* document) const
{
    // Null must be refused before the search, because GetDocument also gives null for a tab whose
    // document is gone and the two would match.
    if (!document)
        return -1;
    const int current = ui->pc->currentIndex();
    // The current tab is the likeliest answer and is tried before the walk.
    if (current >= 0 && GetDocument(current) == document)
        return current;
    for (int i = 0; i < ui->pc->count(); ++i)
        if (GetDocument(i) == document)
            return i;
    return -1;
}

int TMainWindow::GetDocumentCount() const
{
    return ui->pc->count();
}

TDocumentWindow* TMainWindow::GetDocument(int index) const
{
    // Null means either an index out of range or a document already destroyed, so callers test the
    // result even for an index below GetDocumentCount.
    if (index < 0 || index >= int(tabDocuments_.size()))
        return nullptr;
    return tabDocuments_[size_t(index)];
}

void TMainWindow::UpdateTabCaption(TDocumentWindow* document)
{
    // A tab renamed is measured again, and the tab strip laid out again.
    const int tab = FindTabOfChild(document);
    if (const QString text = TabCaptionText(document->Caption()); tab >= 0 && ui->pc->tabText(tab) != text)
        ui->pc->setTabText(tab, text);
    if (document && document == ActiveChild)
        setWindowTitle(MainCaptionText(document->Caption(), true));
}

void TMainWindow::SetActiveChild(TDocumentWindow* document)
{
    TLeavingColors leaving;
    // The colours are read while ActiveChild is still the document being left. One that is dying
    // is not asked, as its canvas may be partly gone.
    if (ActiveChild && !ActiveChild->IsDying() && IsEditorKind(ActiveChild->Kind())) {
        if (TCanvasView* view = ActiveChild->CanvasView()) {
            leaving.IsEditor = true;
            leaving.A = view->ColorA();
            leaving.B = view->ColorB();
            leaving.AlphaA = view->AlphaA();
            leaving.AlphaB = view->AlphaB();
            leaving.Image32 = view->CurrentImageIs32Bit();
        }
    }
    // Runs on each call, also when no editor is left or the same document is set again; leaving
    // then says whether it carries colours.
    HandOverColors(leaving, KeptColors);

    if (document != ActiveChild) {
        ActiveChild = document;
        // Panel 0 spoke of the document left; a library names its own item once it is entered.
        panels_[0]->clear();
        // Must follow the assignment above, since the title, ActiveBox and the command states are
        // all worked out from ActiveChild.
        UpdateMenusForChild();
    }
    const int tab = FindTabOfChild(document);
    if (tab >= 0 && tab != ui->pc->currentIndex()) {
        // The strip is only following the active document here; an unblocked signal would enter
        // pcChange in the middle of the switch.
        const QSignalBlocker block(ui->pc);
        ui->pc->setCurrentIndex(tab);
    }
}

void TMainWindow::pcChange()
{
    // Taken before ShowActive, which may change ActiveChild; the document to hide would otherwise
    // be lost.
    TDocumentWindow* old = ActiveChild;
    TDocumentWindow* next = GetDocument(ui->pc->currentIndex());
    if (next && next->IsDying())
        next = nullptr;
    if (next != old) {
        // The new document is shown before the old one is hidden, so there is no moment with
        // neither on view.
        if (next)
            next->ShowActive();
        if (old && old != next)
            old->hide();
    }
    RequestStatusRefresh();
}

namespace {

// A document being destroyed has no kind left to ask.
TDocumentWindow* Live(const QPointer<TDocumentWindow>& document)
{
    return document && !document->IsDying() ? document.data() : nullptr;
}

} // namespace

TDocumentWindow* TMainWindow::ActiveOf(TDocumentKind kind) const
{
    TDocumentWindow* document = Live(ActiveChild);
    return document && document->Kind() == kind ? document : nullptr;
}

TDocumentWindow* TMainWindow::ActiveEditor() const
{
    TDocumentWindow* document = Live(ActiveChild);
    return document && IsEditorKind(document->Kind()) ? document : nullptr;
}

TDocumentWindow* TMainWindow::ActiveLibrary() const
{
    TDocumentWindow* document = Live(ActiveChild);
    return document && IsLibraryKind(document->Kind()) ? document : nullptr;
}

void TMainWindow::UpdateMenusForChild()
{
    TDocumentWindow* child = ActiveChild;
    setWindowTitle(MainCaptionText(child ? child->Caption() : QString(), child != nullptr));
    TDocumentWindow* editor = ActiveEditor();
    // A raw pointer into the active editor, set anew at each change of document and null for a
    // library or no document. UpdateStatusBar picks its case by it, so this line has to come
    // first.
    ActiveBox = editor ? editor->CanvasView() : nullptr;
    // The menus and items the new document shows are there at once, and the commands it carries;
    // the other rules wait for the idle pass.
    UpdateEditCommands(TRulePass::Shown);
    if (editor)
        UpdateImageActionCaptions();
    UpdateStatusBar();
}

void TMainWindow::UpdateStatusBar()
{
    // Setting a label's text can lay the bar out again, so an unchanged text is left alone.
    auto setText = [this](int i, const QString& text) {
        if (panels_[size_t(i)]->text() != text)
            panels_[size_t(i)]->setText(text);
    };
    if (ActiveBox) {
        setText(1, QString());
        // A zoom factor of 24 gives "24:1" after the spacer.
        setText(4, StatusGlyphSpacer + QString::number(ActiveBox->ZoomFactor()) + QStringLiteral(":1"));
        setText(2, QString());
        setText(3, StatusGlyphSpacer + ActiveBox->GetSizeText());
        setText(5, QString());
        statusRefresh_ = false;
        glyphs_->RepaintStatusGlyphs();
    } else if (ActiveLibrary()) {
        // For a library, panels 1 and 2 are left as they are and the rest emptied; with no
        // document, panel 1 onwards is emptied. Panel 0 is not touched by this method in either
        // case.
        for (int i = 3; i < int(panels_.size()); ++i)
            setText(i, QString());
    } else {
        for (int i = 1; i < int(panels_.size()); ++i)
            setText(i, QString());
    }
    if (!ActiveBox) {
        statusRefresh_ = false;
        glyphs_->RepaintStatusGlyphs();
    }
}

TMainWindow* TMainWindow::RequestStatusRefresh()
{
    // Only sets the flag; the idle pass does the work, so several requests before it cost one
    // update. Returning this lets a caller chain on.
    statusRefresh_ = true;
    return this;
}

void TMainWindow::FillWindowMenu()
{
    const int count = GetDocumentCount();
    const int last = WindowMenuLastItem(count);
    for (int i = 0; i < int(windowItems_.size()); ++i) {
        QAction* item = windowItems_[size_t(i)];
        if (i <= last) {
            TDocumentWindow* document = GetDocument(i);
            item->setText(WindowMenuCaption(i, document ? document->Caption() : QString()));
            item->setData(QVariant::fromValue(QPointer<TDocumentWindow>(document)));
            item->setChecked(document && document == ActiveChild);
            item->setVisible(true);
        } else {
            item->setVisible(false);
            // Dropping the data as well as hiding the item means no hidden item still refers to a
            // document.
            item->setData(QVariant());
        }
    }
    const bool all = WindowMenuShowsAll(count);
    ui->aWindowAll->setVisible(all);
    ui->aWindowAll->setEnabled(all);
}

void TMainWindow::SelectPreviousTab()
{
    // A negative index means there is no tab to go to, and nothing changes.
    const int next = CycleTab(ui->pc->currentIndex(), GetDocumentCount(), false);
    if (next < 0)
        return;
    {
        const QSignalBlocker block(ui->pc);
        ui->pc->setCurrentIndex(next);
    }
    // Called directly so that the switch is carried out once, even when the tab chosen is the one
    // already current and the strip would have signalled nothing.
    pcChange();
}

void TMainWindow::SelectNextTab()
{
    const int next = CycleTab(ui->pc->currentIndex(), GetDocumentCount(), true);
    if (next < 0)
        return;
    {
        const QSignalBlocker block(ui->pc);
        ui->pc->setCurrentIndex(next);
    }
    pcChange();
}

// Idle ----------------------------------------------------------------------------------------

void TMainWindow::ConnectIdle()
{
    // A thread without an event dispatcher gets no idle passes at all, and the window then works
    // without them.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return;
    // One pass each time the loop is about to wait, and no more until something woke it: the
    // pass itself changes only what differs, so a quiet program really sleeps.
    connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] { idleRan_ = false; });
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, Guard([this] {
                if (idleRan_)
                    return;
                // Set before the pass, so that one ending in an exception counts as run and is not
                // repeated until the loop wakes again.
                idleRan_ = true;
                UpdateUIOnIdle();
            }));
}

// Lets the active document update its own controls first, then the commands, then the status bar,
// so that each step reads what the one before has settled.
void TMainWindow::UpdateUIOnIdle()
{
    // Files mapped for items that are gone (a library closed, items deleted) are let go.
    ReleaseUnusedMappings();
    if (keptWindows_->IconAdjusting)
        keptWindows_->IconAdjusting->IdleUpdate();
    TDocumentWindow* child = ActiveChild;
    // A document that is hidden, disabled or being destroyed is not asked to update.
    if (child && !child->IsDying() && child->isVisible() && child->isEnabled())
        child->UpdateControls();
    const bool active = ActiveChild != nullptr;
    ui->btCloseFile->setEnabled(active);
    if (ui->pc->isVisible() != active)
        ui->pc->setVisible(active);
    // The default pass decides all the rules, including those that UpdateMenusForChild left out
    // when the document became active.
    UpdateEditCommands();
    // Tested last, so a refresh requested by the steps above is served in this same pass instead
    // of waiting for the next wake.
    if (statusRefresh_) {
        UpdateStatusBar();
        statusRefresh_ = false;
        glyphs_->RepaintStatusGlyphs();
    }
}

} // namespace glint
