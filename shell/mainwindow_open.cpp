// Every road by which a file becomes a document: File > Open, the command line, the recent
// files, drops on the window and on the document tabs; and the stop key.
#include "shell/mainwindow_open.h"
#include "appbase/appwindows.h"
#include "appbase/documentstack.h"

#include "foundation/filemappingstream.h"
#include "iconformats/modulepieces.h"
#include "widgets/errorlist_dialog.h"
#include "foundation/filesystem.h"
#include "widgets/reopenmenu.h"
#include "iconformats/gifframes.h"
#include "iconformats/filekinds.h"
#include "iconformats/fileformats.h"
#include "platform/exception.h"
#include "platform/filestamp.h"
#include "appbase/appexception.h"
#include "appbase/mainhost.h"
#include "appbase/appstate.h"
#include "appbase/commondialogs.h"
#include "appbase/filedialog.h"
#include "dialogs/iconfiledialogs.h"
#include "appbase/grid_menu.h"
#include "appbase/linewidth_menu.h"
#include "appbase/model/texts.h"

#include "ui_fmMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalBlocker>
#include <QUrl>

#include <optional>

namespace glint {

namespace {

constexpr int kMsgFileNotFound = 11;
constexpr int kMsgUnknownFileFormat = 12;

[[noreturn]] void Raise(int message, const QString& path)
{
    throw Exception(MsgText(message) + QStringLiteral(": ") + path);
}

// Which save dialog a kind's document starts from.
void PresetSaveDialog(TDialogSlot* dialog, const QString& path)
{
    if (dialog && dialog->FileName().isEmpty())
        dialog->SetFileName(path);
}

// Runs the open of a new window; on any exception the window goes and the exception passes on.
void OpenIn(TDocumentWindow* window, const QString& path, int kind, int sub, int& result)
{
    // While the file is read (a reader may ask a question meanwhile) its tab names the file and
    // shows the new window, still empty, not the document that was active; that one comes back
    // when the open fails.
    const QPointer<TDocumentWindow> returnWindow = window->ReturnWindow;
    if (TMainHost* main = MainHost(); !window->ReturnWindow && main)
        window->ReturnWindow = main->ActiveDocument();
    window->SetCaption(QFileInfo(path).fileName());
    if (auto* stack = qobject_cast<TDocumentStack*>(window->parentWidget()))
        stack->SetCurrent(window);
    try {
        // Taken before the reading: a change made while the file is read counts as one after it.
        const QByteArray stamp = FileStamp(path);
        window->Open(path, kind, result, sub);
        if (result == 0)
            window->ReturnWindow = returnWindow;
        if (window->FileName == path)
            window->FileRead(path, stamp);
    } catch (const Exception& e) {
        delete window;
        RethrowNamingFile(e, path);
    } catch (...) {
        delete window;
        throw;
    }
}

// What opening a file gave up for later deletion (the window layout's finished animations, each
// time a document is shown) goes before the next file. A batch of files opens within one event,
// and what is deleted later waits for that event's end: every event handled meanwhile would pass
// all of it again, so that each file opened would cost more than the one before.
void DeleteWhatTheOpenGaveUp()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Opens the files in order; the messages of those that failed.
QStringList OpenEach(TMainOpening& opening, const QStringList& paths)
{
    QStringList messages;
    for (const QString& path : paths) {
        try {
            opening.OpenDocument(path);
        } catch (const Exception& e) {
            messages << e.Message();
        }
        DeleteWhatTheOpenGaveUp();
    }
    return messages;
}

const char16_t* const kSuffixCursor = u" /Import as cursor";
const char16_t* const kSuffixIcon = u" /Import as icon";
const char16_t* const kSuffixLibrary = u" /Import as library";
const char16_t* const kSuffixImageList = u" /Import as imagelist";
const char16_t* const kSuffixAni = u" /Import as ani";

} // namespace

QString DocumentDragMimeType()
{
    return QStringLiteral("application/x-glintmark-document-drag");
}

QString DocumentImageMimeType()
{
    return QStringLiteral("application/x-glintmark-icon-image");
}

QByteArray DocumentDragData(TDragSource source)
{
    switch (source) {
    case TDragSource::IconLibraryGrid: return "icon-library-grid";
    case TDragSource::CursorLibraryGrid: return "cursor-library-grid";
    case TDragSource::EditorImageList: return "editor-image-list";
    default: return {};
    }
}

TDragSource DocumentDragSource(const QByteArray& data)
{
    for (TDragSource s : {TDragSource::IconLibraryGrid, TDragSource::CursorLibraryGrid, TDragSource::EditorImageList})
        if (data == DocumentDragData(s))
            return s;
    return TDragSource::None;
}

TDocumentWindow* TMainOpening::ShowOpened(TDocumentWindow* window, int result, const QString& path, bool keepOnEmpty)
{
    if (result == 1) {
        delete window;
        window = nullptr;
    } else if (result == 2 && !keepOnEmpty) {
        delete window;
        Raise(kMsgUnknownFileFormat, path);
    } else {
        window->ShowAndActivate();
    }
    main_.RequestStatusRefresh();
    return window;
}

TDocumentWindow* TMainOpening::MakeFor(TDocumentKind kind, const QString& path)
{
    main_.NameNextTab(QFileInfo(path).fileName());
    TDocumentWindow* window = main_.Services().Makers.Make(kind);
    main_.NameNextTab(QString());
    return window;
}

TDocumentWindow* TMainOpening::ShowIfOpen(const QString& path)
{
    if (QFileInfo(path).isDir())
        throw Exception(FolderNotFileMessage(path));
    if (!QFileInfo(path).isFile()) {
        // Qt cannot give such a name back to the system: say so rather than that nothing is there.
        if (NameLostInDecoding(path))
            throw Exception(QStringLiteral("The file name is not valid UTF-8, so the file cannot be opened; rename it: ") + path);
        Raise(kMsgFileNotFound, path);
    }
    // The same file under "./a.ico" and "/home/u/a.ico" is one document.
    for (int i = 0; i < main_.GetDocumentCount(); ++i) {
        TDocumentWindow* document = main_.GetDocument(i);
        if (document && !document->IsDying() && !document->FileName.isEmpty() && !document->FileNameProposed &&
            SameFilePath(document->FileName, path)) {
            {
                const QSignalBlocker block(tabs_);
                tabs_.setCurrentIndex(i);
            }
            main_.pcChange();
            return document;
        }
    }
    return nullptr;
}

TDocumentWindow* TMainOpening::OpenDocument(const QString& path)
{
    if (TDocumentWindow* open = ShowIfOpen(path))
        return open;
    // The checks before a window reads the file (the GIF's frames, a module's icon groups) read
    // it too: their failures name the file as the windows' do, so that among several files
    // opened together the user sees which one failed.
    try {
        return OpenNewDocument(path);
    } catch (const Exception& e) {
        RethrowNamingFile(e, path);
    }
}

TDocumentWindow* TMainOpening::OpenNewDocument(const QString& path)
{
    // The file is opened once: its kind is looked for in its head, and the editors' readers take
    // the whole of it from the same open; a library's readers take the open and read the parts
    // they need from it (a collection all of it).
    // A file named on the command line was opened by its read ahead since the start.
    std::optional<TFileMappingStream::TReadOnce> once;
    if (std::optional<TFileMappingStream::TReadOnce::TOpen> open = TakeModuleReadAheadOpen(path))
        once.emplace(path, LargestEditorFile, std::move(*open));
    else
        once.emplace(path, LargestEditorFile);
    TFileKind detected = fkUnknown;
    int sub = 0;
    DetectFileKind(path, detected, sub);
    int kind = detected;
    if (detected == fkGif && IsAnimatedGif(path))
        kind = fkAnimatedGif;

    TDocumentKind windowKind = TDocumentKind::Icon;
    TCommonDialogs* module = main_.DataModule();
    TDialogSlot* preset = module ? &module->SaveIconDialog : nullptr;
    switch (RoleOfKind(kind)) {
    case TFileRole::ByName:
        preset = nullptr;
        break;
    case TFileRole::IconFile:
        windowKind = sub == 2 ? TDocumentKind::Cursor : TDocumentKind::Icon;
        break;
    case TFileRole::Module: {
        // A module without icon groups may be a cursor library; without cursors it is freed and
        // the file opens as an icon library after all. A PE module's groups (32- or 64-bit) are
        // counted from its resource directory alone (the library reads the rest group by group),
        // a 16-bit module's from its resource table.
        TDocumentWindow* window = nullptr;
        int result = 0;
        bool is64 = false;
        int groups = 0;
        // A file named on the command line has its directory read by then.
        if (const std::optional<int> known = ModuleReadAheadIconGroups(path)) {
            groups = *known;
        } else if (const TModulePieces pieces(path); pieces.InPieces()) {
            groups = pieces.IconGroups();
        } else {
            groups = CountModuleIconGroups(path, is64);
        }
        if (groups <= 0) {
            if ((window = MakeFor(TDocumentKind::CursorLibrary, path))) {
                try {
                    OpenIn(window, path, kind, sub, result);
                } catch (const Exception&) {
                    // No cursor could be read (its resources are damaged): the icon library's
                    // raw scan may still find its images, and that open tells what is wrong.
                    window = nullptr;
                }
                if (window && ItemsIn(*window) == 0) {
                    delete window;
                    window = nullptr;
                    result = 0;
                }
            }
        }
        if (!window) {
            window = MakeFor(TDocumentKind::IconLibrary, path);
            if (!window)
                Raise(kMsgUnknownFileFormat, path);
            OpenIn(window, path, kind, sub, result);
        }
        if (module)
            PresetSaveDialog(&module->sdLib, path);
        return ShowOpened(window, result, path, true);
    }
    case TFileRole::Animation:
        windowKind = TDocumentKind::Animation;
        preset = module ? &module->SaveAnimationDialog : nullptr;
        break;
    case TFileRole::Picture:
        break;
    case TFileRole::Library:
        windowKind = TDocumentKind::IconLibrary;
        preset = module ? &module->sdLib : nullptr;
        break;
    case TFileRole::Project:
        windowKind = sub == 4 ? TDocumentKind::Animation : sub == 1 ? TDocumentKind::Cursor : TDocumentKind::Icon;
        break;
    case TFileRole::None:
        Raise(kMsgUnknownFileFormat, path);
    }
    TDocumentWindow* window = MakeFor(windowKind, path);
    if (!window)
        Raise(kMsgUnknownFileFormat, path);
    int result = 0;
    OpenIn(window, path, kind, sub, result);
    PresetSaveDialog(preset, path);
    // A cursor editor or a library that read nothing stays open as an empty document.
    const bool keepOnEmpty = windowKind == TDocumentKind::Cursor || IsLibraryKind(windowKind);
    return ShowOpened(window, result, path, keepOnEmpty);
}

TDocumentWindow* TMainOpening::OpenCursorLibrary(const QString& path)
{
    if (TDocumentWindow* open = ShowIfOpen(path))
        return open;
    // Opened once, as by OpenDocument: the window's readers take this open.
    const TFileMappingStream::TReadOnce once(path, LargestEditorFile);
    TFileKind kind = fkUnknown;
    int sub = 0;
    DetectFileKind(path, kind, sub);
    TDocumentWindow* window = MakeFor(TDocumentKind::CursorLibrary, path);
    if (!window)
        Raise(kMsgUnknownFileFormat, path);
    int result = 0;
    OpenIn(window, path, kind, sub, result);
    if (TCommonDialogs* module = main_.DataModule())
        PresetSaveDialog(&module->SaveIconDialog, path);
    return ShowOpened(window, result, path, true);
}

void TMainOpening::ShowErrors(const QStringList& messages)
{
    if (messages.isEmpty())
        return;
    if (messages.size() == 1) {
        QMessageBox box(QMessageBox::Critical, MsgText(msgError), messages.front(), QMessageBox::Ok, &main_);
        box.setObjectName(QStringLiteral("ErrorBox"));
        ExecDialog(box, main_.DialogRunner);
    } else {
        ShowErrorList(messages, main_.DialogRunner);
    }
}

void TMainOpening::aFileOpenExecute()
{
    KeepNewImageSizeAnswer = false;
    TCommonDialogs* module = main_.DataModule();
    if (!module)
        return;
    TOpenIcoDialog& dialog = *module->OpenIconDialog;
    dialog.Filter = FileOpenFilter();
    if (!dialog.Execute())
        return;
    ShowErrors(OpenEach(*this, dialog.Files));
}

int TMainOpening::OpenCommandLine()
{
    int opened = 0;
    QStringList messages;
    QString last;
    // The joined line only helps a path with blanks that came in pieces: when every argument
    // names a file, the pieces are the files.
    bool someMissing = false;
    for (const QString& argument : main_.CommandLine)
        someMissing = someMissing || !QFileInfo(argument).isFile();
    for (int j = someMissing ? 0 : 1; j <= main_.CommandLine.size(); ++j) {
        QString candidate = j == 0 ? main_.CommandLine.join(QLatin1Char(' ')) : main_.CommandLine[j - 1];
        if (candidate.trimmed().isEmpty())
            continue;
        // Documents remember their names (recent files, library sources): always absolute ones.
        if (QDir::isRelativePath(candidate))
            candidate = QDir::cleanPath(QDir::current().absoluteFilePath(candidate));
        candidate = GetLongFileName(candidate);
        last = candidate;
        bool ok = false;
        try {
            ok = OpenDocument(candidate) != nullptr;
        } catch (const Exception& e) {
            if (j > 0)
                messages << e.Message();
        }
        if (ok)
            ++opened;
        if (j == 0 && ok)
            break;
        DeleteWhatTheOpenGaveUp();
    }
    // A module read ahead since the start that no window took goes.
    EndModuleReadAhead();
    if (!messages.isEmpty())
        ShowErrorList(messages, main_.DialogRunner);
    TCommonDialogs* module = main_.DataModule();
    if (!last.isEmpty() && module) {
        // The whole path: the dialog shows the name in its folder, previews the file, and the
        // settings keep a name that still means the file when the program starts elsewhere.
        module->OpenIconDialog.SetFileName(last);
        const QString folder = ExtractFilePath(last);
        if (QFileInfo(folder).isDir())
            module->OpenIconDialog.SetInitialDir(folder);
    }
    return opened;
}

void TMainOpening::OpenRecent(QAction* item)
{
    if (RecentFiles)
        OpenRecentEntry(RecentFiles->FindItemPath(item));
}

void TMainOpening::OpenRecentEntry(const QString& entry)
{
    if (entry.isEmpty())
        return;
    // The suffix ends the entry: " /Import as icon" may also stand inside a folder name.
    auto endsWith = [&](const char16_t* suffix) { return entry.endsWith(QString::fromUtf16(suffix)); };
    auto strip = [&](const char16_t* suffix) { return entry.left(entry.size() - QString::fromUtf16(suffix).size()); };
    QPointer<TDocumentWindow> before = main_.ActiveChild;
    auto imported = [&](TDocumentKind kind, auto&& run) {
        TDocumentWindow* window = main_.Services().Makers.Make(kind);
        if (!window)
            return;
        window->SetModified(false);
        bool ok = false;
        try {
            ok = run(window);
        } catch (...) {
            delete window;
            if (before)
                before->ShowActive();
            throw;
        }
        if (!ok) {
            delete window;
            if (before)
                before->ShowActive();
            return;
        }
        window->ShowAndActivate();
    };
    auto asImageList = [&](const QString& path) {
        TFileKind kind = fkUnknown;
        int sub = 0;
        DetectFileKind(path, kind, sub);
        if (kind != fkBmp && kind != fkPng && kind != fkTga) {
            OpenDocument(path);
            return;
        }
        imported(TDocumentKind::IconLibrary, [&](TDocumentWindow* w) { return TakeImageList(*w, path); });
    };
    auto editorImport = [&](TDocumentKind kind) {
        imported(kind, [&](TDocumentWindow* w) { return TakeImageList(*w, entry); });
    };
    if (endsWith(kSuffixCursor))
        editorImport(TDocumentKind::Cursor);
    else if (endsWith(kSuffixIcon))
        editorImport(TDocumentKind::Icon);
    else if (endsWith(kSuffixLibrary))
        asImageList(strip(kSuffixLibrary));
    else if (endsWith(kSuffixImageList))
        asImageList(strip(kSuffixImageList));
    else if (endsWith(kSuffixAni))
        editorImport(TDocumentKind::Animation);
    else
        OpenDocument(entry);
}

int ItemsIn(TDocumentWindow& document)
{
    const TLibraryView* library = document.LibraryView();
    return library ? library->ItemCount() : 0;
}

bool TakeImageList(TDocumentWindow& window, const QString& path)
{
    if (TLibraryView* library = window.LibraryView()) {
        library->OpenImageList(path);
        return library->ItemCount() > 0;
    }
    if (TEditorImages* editor = window.EditorImages())
        return editor->ImportImageList(path);
    throw Exception(QStringLiteral("%1 cannot take a picture strip").arg(window.Caption()));
}

// ---- Drops ----------------------------------------------------------------------------------

void TMainOpening::DropFiles(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    const bool folder = std::any_of(paths.begin(), paths.end(), [](const QString& p) { return QFileInfo(p).isDir(); });
    if (paths.size() <= 3 && !folder) {
        // As File > Open: a file that fails is told, and the others open all the same.
        ShowErrors(OpenEach(*this, paths));
        return;
    }
    if (!main_.CreateDocument(QStringLiteral("aFileNewIconLib")))
        return;
    TDocumentWindow* made = main_.ActiveChild;
    TLibraryView* library = made && !made->IsDying() ? made->LibraryView() : nullptr;
    if (!library)
        throw Exception(QStringLiteral("The dropped files cannot be added to a library"));
    QStringList errors;
    library->AddFiles(paths, errors);
    ShowErrors(errors);
}

void TMainOpening::DropUrls(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            paths << url.toLocalFile();
    DropFiles(paths);
}

void TMainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TMainWindow::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    const QList<QUrl> urls = event->mimeData()->urls();
    try {
        opening_->DropUrls(urls);
    } catch (...) {
        HandleCurrentException();
    }
}

TDocumentDropTarget* TMainOpening::TabDropTarget(int tab, const TDocumentDrag* drag) const
{
    TDocumentWindow* target = main_.GetDocument(tab);
    if (!drag || drag->Source() == TDragSource::None || !target || target->IsDying())
        return nullptr;
    TDocumentDropTarget* into = target->DropTarget();
    return into && into->AcceptsDrop(*drag) ? into : nullptr;
}

bool TMainOpening::TabAcceptsDrop(int tab, const QMimeData& data) const
{
    return TabDropTarget(tab, TDocumentDrag::Of(&data)) != nullptr;
}

void TMainOpening::TabDrop(int tab, const QMimeData& data)
{
    const TDocumentDrag* drag = TDocumentDrag::Of(&data);
    if (TDocumentDropTarget* into = TabDropTarget(tab, drag))
        into->Drop(*drag);
}

bool TMainWindow::TabDragEvent(QEvent* e)
{
    auto* drag = static_cast<QDropEvent*>(e);
    const QMimeData* data = drag->mimeData();
    if (!data || !data->hasFormat(DocumentDragMimeType()))
        return false;
    const int tab = ui->pc->tabAt(drag->position().toPoint());
    if (e->type() == QEvent::Drop) {
        drag->acceptProposedAction();
        try {
            opening_->TabDrop(tab, *data);
        } catch (...) {
            HandleCurrentException();
        }
        return true;
    }
    if (opening_->TabAcceptsDrop(tab, *data))
        drag->acceptProposedAction();
    else
        drag->ignore();
    return true;
}

void TMainWindow::mnHiddenTerminateClick()
{
    if (ActiveChild)
        ActiveChild->RequestStop();
    // A document still reading its file shows before it becomes the active one: Stop and Esc
    // end its read too.
    if (auto* shown = qobject_cast<TDocumentWindow*>(ui->pnClient->Current()); shown && shown != ActiveChild)
        shown->RequestStop();
    // An open drop-down picker closes as cancelled.
    for (QDialog* picker : {static_cast<QDialog*>(keptWindows_->GridMenu), static_cast<QDialog*>(keptWindows_->LineWidthMenu)})
        if (picker && picker->isVisible()) {
            picker->setResult(QDialog::Rejected);
            picker->reject();
        }
}

void TMainWindow::BindOpenCommands()
{
    setAcceptDrops(true);
    ui->pc->setAcceptDrops(true);
    ui->pc->installEventFilter(this);
    if (RecentFiles)
        RecentFiles->OnClick = [this](QAction* item) {
            try {
                opening_->OpenRecent(item);
            } catch (...) {
                HandleCurrentException();
            }
        };
    // A failure shown by the handler first ends a running library scan.
    SetExceptionPrelude([this] {
        if (TDocumentWindow* document = ActiveLibrary())
            if (TLibraryView* library = document->LibraryView())
                library->FinishScan();
    });
}

} // namespace glint
