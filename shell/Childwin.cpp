/*
 * Gives document windows their shared life. The constructor adds a tab to the main window,
 * ShowActive raises the widget, and Activate makes it the main window's active child;
 * CloseDocument marks it dying and frees it later, and the destructor takes the tab away. Beside
 * this stand a command table looked up by document kind and name, and the mime data of a document
 * drag, which can also carry one image as icon or cursor bytes.
 */
#include "shell/Childwin.h"

#include "shell/Main.h"

#include "iconformats/AdvancedIcon.h"
#include "platform/Streams.h"

#include <QApplication>
#include <QFileInfo>
#include <QStackedWidget>

namespace glint {

TDocumentMakers DocumentMakers;

void TDocumentCommands::Add(const QString& name, std::initializer_list<TDocumentKind> kinds,
                            const TDocumentCommand& command)
{
    for (TDocumentKind kind : kinds)
        byKind_[size_t(kind)][name] = command;
}

const TDocumentCommand* TDocumentCommands::Find(TDocumentKind kind, const QString& name) const
{
    const auto& commands = byKind_[size_t(kind)];
    const auto it = commands.find(name);
    return it == commands.end() ? nullptr : &it->second;
}

QStringList TDocumentCommands::Names() const
{
    std::map<QString, bool> names;
    for (const auto& commands : byKind_)
        for (const auto& entry : commands)
            names[entry.first] = true;
    QStringList list;
    for (const auto& entry : names)
        list << entry.first;
    return list;
}

bool TDocumentCommands::IsEmpty() const
{
    for (const auto& commands : byKind_)
        if (!commands.empty())
            return false;
    return true;
}

TDocumentDrag::TDocumentDrag(TDragSource source, TfmChildAbstract* from) : from_(from)
{
    setData(DocumentDragMimeType(), DocumentDragData(source));
}

// Null when the data was not made as a TDocumentDrag, as with a drag coming from another program.
const TDocumentDrag* TDocumentDrag::Of(const QMimeData* data)
{
    return dynamic_cast<const TDocumentDrag*>(data);
}

TfmChildAbstract* TDocumentDrag::From() const
{
    return from_.data();
}

void TDocumentDrag::SetImageBytes(const QByteArray& bytes, bool cursor)
{
    setData(DocumentImageMimeType(), bytes);
    cursor_ = cursor;
}

// Reads the image back from the stored bytes on each call. Null when there are no bytes, when they
// do not load as the kind cursor_ tells, or when they hold other than one image.
std::unique_ptr<TSubIcon> TDocumentDrag::Image() const
{
    const QByteArray bytes = data(DocumentImageMimeType());
    if (bytes.isEmpty())
        return nullptr;
    TAdvancedIcon icon;
    TSpanStream stream(bytes);
    if (!(cursor_ ? icon.LoadCursorFromStream(stream) : icon.LoadFromStream(stream)) || icon.Images().Count() != 1)
        return nullptr;
    return icon.Images().DeleteAt(0, false);
}

TfmChildAbstract::TfmChildAbstract() : QWidget(nullptr)
{
    setAutoFillBackground(true);
    if (fmMain)
        fmMain->AddDocumentTab(this);
}

TfmChildAbstract::~TfmChildAbstract()
{
    // Set before the tab is removed: the derived part is already gone, and SetActiveChild would
    // otherwise call Kind, which is pure virtual here.
    dying_ = true;
    if (fmMain)
        fmMain->RemoveDocumentTab(this);
}

void TfmChildAbstract::Open(const QString& fileName, int, int& result, int)
{
    FileName = fileName;
    result = 0;
}

bool TfmChildAbstract::RunCloseQuery()
{
    CloseAllowed = CloseQuery();
    return CloseAllowed;
}

bool TfmChildAbstract::CloseDocument()
{
    if (dying_ || !RunCloseQuery())
        return false;
    // Set at once, although the window is freed only later: a second close then does nothing, and
    // the shell stops treating it as a document.
    dying_ = true;
    hide();
    deleteLater();
    return true;
}

void TfmChildAbstract::ShowAndActivate()
{
    ShowActive();
    if (fmMain)
        fmMain->RequestStatusRefresh();
}

void TfmChildAbstract::ShowActive()
{
    show();
    if (auto* stack = qobject_cast<QStackedWidget*>(parentWidget()))
        stack->setCurrentWidget(this);
    Activate();
}

void TfmChildAbstract::Activate()
{
    if (!fmMain || dying_)
        return;
    TfmChildAbstract* before = fmMain->ActiveChild;
    // Comes before the colours are read below, because it stores those of the editor being left in
    // KeptColors.
    fmMain->SetActiveChild(this);
    if (before && before != this && !before->IsDying())
        before->hide();
    // An editor entered takes the colours of the editor left; after a library, A is white.
    if (IsEditorKind(Kind()) && KeptColors.A != clNone)
        if (TCanvasView* view = CanvasView())
            view->SetColors(KeptColors.A, KeptColors.B, KeptColors.AlphaA, KeptColors.AlphaB);
    Activated();
}

QString TfmChildAbstract::PrintTitle() const
{
    return QFileInfo(FileName).fileName();
}

void TfmChildAbstract::SetCaption(const QString& text)
{
    caption_ = ShortenCaption(text);
    setWindowTitle(caption_);
    if (fmMain)
        fmMain->UpdateTabCaption(this);
}

void TfmChildAbstract::MakeUniqueCaption()
{
    QString name;
    DefaultName(name);
    QStringList captions;
    if (fmMain)
        for (int i = 0; i < fmMain->GetDocumentCount(); ++i)
            if (TfmChildAbstract* d = fmMain->GetDocument(i); d && d != this)
                captions << d->Caption();
    SetCaption(UniqueCaption(name, captions));
}

void TfmChildAbstract::Cut()
{
    Copy();
    Erase();
}

} // namespace glint
