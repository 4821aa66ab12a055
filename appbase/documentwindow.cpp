/*
 * Holds the command table of the document kinds, the data of drags between documents, and the
 * common behaviour of document windows. A command is found by name and kind, then put to the
 * document itself, which may refuse it or show it disabled. A window joins the main window's tabs
 * while it is constructed and leaves them in its destructor; in between, activation passes the
 * editors' colours on and hides the window left. Saving takes MayWriteFile before the write and
 * FileWritten after it, and both rely on the stamp kept by FileRead. Hiding and showing a window
 * detaches and reattaches the actions it doesn't own.
 */
#include "appbase/documentwindow.h"

#include "appbase/documentstack.h"
#include "appbase/mainhost.h"
#include "appbase/mainshared.h"
#include "appbase/model/documentwindow_rules.h"

#include "iconformats/icon.h"
#include "platform/filestamp.h"
#include "platform/streams.h"
#include "widgets/windowutils.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace glint {

void TCommandRegistry::Add(const TActionDef& text, std::initializer_list<TDocumentKind> kinds,
                            const TDocumentCommand& command)
{
    // The name is the key. A command registered again, for instance for another kind, replaces its
    // text in place, so the list keeps its order and holds one text for each name.
    const QString name = QLatin1String(text.Name);
    auto same = [&](const TActionDef& known) { return name == QLatin1String(known.Name); };
    const auto known = std::find_if(texts_.begin(), texts_.end(), same);
    if (known == texts_.end())
        texts_.push_back(text);
    else
        *known = text;
    Add(name, kinds, command);
}

void TCommandRegistry::Add(const TActionDef& text, const TCommandRules& rules,
                           std::initializer_list<TDocumentKind> kinds, const TDocumentCommand& command)
{
    Add(text, kinds, command);
    // Rules belong to the name and not to the kinds given here: the last ones set hold for every
    // kind that has the command.
    SetRules(QLatin1String(text.Name), rules);
}

void TCommandRegistry::SetRules(const QString& name, const TCommandRules& rules)
{
    const auto known =
        std::find_if(rules_.begin(), rules_.end(), [&](const auto& named) { return named.first == name; });
    if (known != rules_.end())
        known->second = rules;
    else
        rules_.emplace_back(name, rules);
}

bool TActiveDocument::Editor() const
{
    return Document && IsEditorKind(Kind);
}

bool TActiveDocument::Allows(const QString& name) const
{
    return Document && Commands && Commands->Allows(*Document, name);
}

bool TActiveDocument::IsLibrary() const
{
    return Document && IsLibraryKind(Kind);
}

void TCommandRegistry::Add(const QString& name, std::initializer_list<TDocumentKind> kinds,
                           const TDocumentCommand& command)
{
    // A later registration for the same kind replaces the earlier one. With no kinds given nothing
    // is entered, so such a command has a text but Names() leaves it out.
    for (TDocumentKind kind : kinds)
        byName_[name][kind] = command;
}

const TDocumentCommand* TCommandRegistry::Find(TDocumentKind kind, const QString& name) const
{
    const auto entries = byName_.find(name);
    if (entries == byName_.end())
        return nullptr;
    const auto entry = entries->second.find(kind);
    return entry == entries->second.end() ? nullptr : &entry->second;
}

const TDocumentCommand* TCommandRegistry::For(TDocumentWindow& document, const QString& name) const
{
    const TDocumentCommand* command = Find(document.Kind(), name);
    // Carries narrows the command from the kind to the single document; a command without that
    // test belongs to every document of its kind.
    return command && (!command->Carries || command->Carries(document)) ? command : nullptr;
}

bool TCommandRegistry::Allows(TDocumentWindow& document, const QString& name) const
{
    const TDocumentCommand* command = For(document, name);
    // A command without an Enabled test is allowed wherever it is carried.
    return command && (!command->Enabled || command->Enabled(document));
}

QStringList TCommandRegistry::Names() const
{
    QStringList names;
    for (const auto& [name, entries] : byName_)
        if (!entries.empty())
            names << name;
    return names;
}

TDocumentDrag::TDocumentDrag(TDragSource source, TDocumentWindow* from) : from_(from)
{
    setData(DocumentDragMimeType(), DocumentDragData(source));
}

const TDocumentDrag* TDocumentDrag::Of(const QMimeData* data)
{
    // Told by the object's class and not by its formats, so data from another process fails even
    // under the same format name. Null data gives null.
    return dynamic_cast<const TDocumentDrag*>(data);
}

TDocumentWindow* TDocumentDrag::From() const
{
    return from_.data();
}

void TDocumentDrag::SetImageBytes(const QByteArray& bytes, bool cursor)
{
    setData(DocumentImageMimeType(), bytes);
    // The flag travels in the object and not in the data; Image() needs it to choose between the
    // cursor and the icon reader.
    cursor_ = cursor;
}

std::unique_ptr<TIconImage> TDocumentDrag::Image() const
{
    const QByteArray bytes = data(DocumentImageMimeType());
    if (bytes.isEmpty())
        return nullptr;
    TIcon icon;
    TSpanStream stream(bytes);
    // Bytes that don't load, or that hold no image or several, count as no image at all.
    if (!(cursor_ ? icon.LoadCursorFromStream(stream) : icon.LoadFromStream(stream)) || icon.Images().Count() != 1)
        return nullptr;
    // The image is taken out of the local icon, which ends with this function; the caller owns it
    // from here.
    return icon.Images().DeleteAt(0, false);
}

TCommandRegistry TCommandRegistry::TextsOnly() const
{
    // The copy has no commands, so For() finds nothing in it and Names() is empty.
    TCommandRegistry texts;
    texts.texts_ = texts_;
    texts.rules_ = rules_;
    return texts;
}


TDocumentWindow::TDocumentWindow() : TDocumentWindow(nullptr)
{
}

TDocumentWindow::TDocumentWindow(TDocumentFile& file) : TDocumentWindow(&file)
{
}

// The three references bind to the file passed in or to the window's own. A file passed in must
// outlive the window, as they point into it throughout.
TDocumentWindow::TDocumentWindow(TDocumentFile* file)
    : QWidget(nullptr), ownFile_(file ? nullptr : std::make_unique<TDocumentFile>()),
      FileName((file ? file : ownFile_.get())->FileName),
      FileNameProposed((file ? file : ownFile_.get())->FileNameProposed),
      Modified((file ? file : ownFile_.get())->Modified)
{
    setAutoFillBackground(true);
    // The derived window is not constructed yet, so adding the tab must not call Kind() or another
    // pure virtual operation on it.
    if (TMainHost* main = MainHost())
        main->AddDocumentTab(this);
}

TDocumentWindow::~TDocumentWindow()
{
    // Set before the tab goes, for a window deleted without CloseDocument: Activate() does nothing
    // on a dying window, so removing the tab can't make it active again.
    dying_ = true;
    if (TMainHost* main = MainHost())
        main->RemoveDocumentTab(this);
}

void TDocumentWindow::Open(const QString& fileName, int, int& result, int)
{
    // The base only takes the name and reports success; it reads no file and keeps no stamp.
    FileName = fileName;
    result = 0;
}

bool TDocumentWindow::RunCloseQuery()
{
    CloseAllowed = CloseQuery();
    return CloseAllowed;
}

bool TDocumentWindow::MayWriteFile(const QString& path, const std::function<int(QDialog&)>& runner)
{
    QString question, name = QStringLiteral("FileChangedQuestion");
    bool yesFirst = false;
    // This case comes before the stamp comparison, so a save from another window is asked about as
    // such and not as a change from outside.
    if (FileReplaced && SameFile(path, FileName)) {
        name = QStringLiteral("FileReplacedQuestion");
        question = QStringLiteral("%1 was saved from another window after it was opened here. Save over it?").arg(path);
    } else if (!stampedFile_.isEmpty() && (path == stampedFile_ || SameFile(path, stampedFile_))) {
        // An empty stamp stands for a file that is gone. An equal one means nobody has written
        // since, and the save goes on without a question.
        const QByteArray now = FileStamp(path);
        if (now == stamp_)
            return true;
        // Nothing is lost by writing a file that is gone; over a changed one the other writer's
        // content would be.
        yesFirst = now.isEmpty();
        question = now.isEmpty()
                       ? QStringLiteral("%1 was deleted or moved outside the program after it was opened here. "
                                        "Save it again?")
                             .arg(path)
                       : QStringLiteral("%1 was changed outside the program after it was opened here. Save over "
                                        "it?")
                             .arg(path);
    } else {
        return true;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), question, QMessageBox::Yes | QMessageBox::No,
                    this);
    box.setObjectName(name);
    box.setDefaultButton(yesFirst ? QMessageBox::Yes : QMessageBox::No);
    // Any answer other than Yes stops the save.
    return ExecDialog(box, runner) == QMessageBox::Yes;
}

void TDocumentWindow::FileWritten(const QString& path)
{
    // After a save under a new name, FileName must already hold that name; otherwise the old stamp
    // and mark stay. The fresh stamp keeps the next save from taking this one for a change from
    // outside.
    if (SameFile(path, FileName)) {
        FileReplaced = false;
        FileRead(path, FileStamp(path));
    }
    if (!environment_)
        return;
    // Closing inside the loop is possible because CloseDocument only schedules the deletion.
    for (TDocumentWindow* other : environment_->Documents()) {
        if (other == this || other->IsDying() || other->FileNameProposed || !SameFile(path, other->FileName))
            continue;
        if (other->GetModified()) {
            other->FileReplaced = true;
        } else {
            // The tab that saved stays the one shown once the other has gone.
            other->ReturnWindow = this;
            other->CloseDocument();
        }
    }
}

void TDocumentWindow::FileRead(const QString& path, const QByteArray& stamp)
{
    // Without a stamp there is nothing to compare with, so the name is cleared too and
    // MayWriteFile skips the comparison.
    stampedFile_ = stamp.isEmpty() ? QString() : path;
    stamp_ = stamp;
}

bool TDocumentWindow::CloseDocument()
{
    // A second call returns false and neither asks again nor schedules another deletion.
    if (dying_ || !RunCloseQuery())
        return false;
    // Set before hiding, so that whatever the hiding sets off already sees a closing window. The
    // deletion waits for the event loop, as the call may come from one of the window's own
    // handlers; the destructor then removes the tab.
    dying_ = true;
    hide();
    deleteLater();
    return true;
}

void TDocumentWindow::ShowAndActivate()
{
    ShowActive();
    if (TMainHost* main = MainHost())
        main->RequestStatusRefresh();
}

void TDocumentWindow::ShowActive()
{
    if (auto* stack = qobject_cast<TDocumentStack*>(parentWidget()))
        stack->SetCurrent(this);
    else
        show();
    Activate();
}

void TDocumentWindow::Activate()
{
    TMainHost* main = MainHost();
    if (!main || dying_)
        return;
    // Read before SetActiveDocument, which replaces it.
    TDocumentWindow* before = main->ActiveDocument();
    main->SetActiveDocument(this);
    if (before && before != this && !before->IsDying())
        before->hide();
    // An editor entered takes the colours of the editor left; after a library, A is white.
    if (IsEditorKind(Kind()) && KeptColors.A != clNone)
        if (TCanvasView* view = CanvasView())
            view->SetColors(KeptColors.A, KeptColors.B, KeptColors.AlphaA, KeptColors.AlphaB);
    Activated();
}

void TDocumentWindow::SetCaption(const QString& text)
{
    caption_ = ShortenCaption(text);
    setWindowTitle(caption_);
    if (TMainHost* main = MainHost())
        main->UpdateTabCaption(this);
}

void TDocumentWindow::MakeUniqueCaption()
{
    QString name;
    DefaultName(name);
    QStringList captions;
    if (TMainHost* main = MainHost())
        for (TDocumentWindow* d : main->Documents())
            if (d && d != this)
                captions << d->Caption();
    SetCaption(UniqueCaption(name, captions));
}

bool TDocumentWindow::event(QEvent* e)
{
    // These two events tell of the window itself being hidden or shown in its parent. Minimizing
    // the main window sends neither, so the actions stay attached then.
    if (e->type() == QEvent::HideToParent)
        DropSharedActions();
    else if (e->type() == QEvent::ShowToParent)
        RestoreSharedActions();
    return QWidget::event(e);
}

namespace {

// Whether the object belongs to the window: the window or one of its descendants owns it.
bool OwnedBy(const QObject* object, const QObject* window)
{
    // The walk starts at the object itself. An action without a parent never reaches the window
    // and so counts as shared.
    for (; object; object = object->parent())
        if (object == window)
            return true;
    return false;
}

} // namespace

void TDocumentWindow::DropSharedActions()
{
    // findChildren leaves out the window itself, which can carry actions too.
    QList<QWidget*> controls = findChildren<QWidget*>();
    controls.prepend(this);
    for (QWidget* control : controls) {
        const QList<QAction*> actions = control->actions();
        auto shared = [this](const QAction* action) { return !OwnedBy(action, this); };
        if (std::none_of(actions.begin(), actions.end(), shared))
            continue;
        TDroppedActions dropped;
        dropped.Control = control;
        // The window's own actions are noted as well, though they stay: they mark the places
        // between which the shared ones go back.
        for (QAction* action : actions)
            dropped.Actions << action;
        // Noted before the removal, because a tool button forgets its default action when that
        // action is removed from it.
        if (auto* button = qobject_cast<QToolButton*>(control))
            dropped.Default = button->defaultAction();
        for (QAction* action : actions)
            if (shared(action))
                control->removeAction(action);
        dropped_.push_back(std::move(dropped));
    }
}

void TDocumentWindow::RestoreSharedActions()
{
    // The list is emptied first, so showing the window again without hiding it restores nothing
    // twice. Controls and actions deleted in the meantime are null and skipped.
    for (const TDroppedActions& dropped : std::exchange(dropped_, {})) {
        QWidget* control = dropped.Control;
        if (!control)
            continue;
        // From the last: each action goes back before the one that followed it.
        const QList<QAction*> held = control->actions();
        // Null appends at the end. With own X and shared S, T noted as X, S, T, the control holds
        // X: T is appended, S goes in before T, and X, found in place, only becomes the next mark.
        QAction* before = nullptr;
        for (auto a = dropped.Actions.crbegin(); a != dropped.Actions.crend(); ++a) {
            QAction* action = *a;
            if (!action)
                continue;
            if (!held.contains(action))
                control->insertAction(before, action);
            before = action;
        }
        // The button takes the action's text, glyph and state as they are now.
        if (auto* button = qobject_cast<QToolButton*>(control); button && dropped.Default)
            button->setDefaultAction(dropped.Default);
    }
}

void TDocumentWindow::Cut()
{
    // Copy comes first, since Erase removes what it takes.
    Copy();
    Erase();
}

} // namespace glint
