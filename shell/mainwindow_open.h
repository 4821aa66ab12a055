#pragma once
// Every road by which a file becomes a document of the main window: File > Open, the command
// line, the recent files, drops on the window and on the document tabs, picture strips opened as
// documents and cursor libraries from the open dialog (mainwindow_open.cpp, mainwindow_file.cpp).
#include "shell/mainwindow.h"

class QTabBar;

namespace glint {

// The items of a library window; none in other documents.
int ItemsIn(TDocumentWindow& document);
// A picture strip (import suffix stripped; empty: asked) taken by a new window: a library's image
// list or an editor's images; true when the window took anything.
bool TakeImageList(TDocumentWindow& window, const QString& path);

class TMainOpening {
public:
    // tabs: the document tabs, for showing a file that is already open.
    TMainOpening(TMainWindow& main, QTabBar& tabs) : main_(main), tabs_(tabs) {}

    // Opening documents: the window of the file (none when the user cancelled inside the
    // open); raises with the message on failure.
    TDocumentWindow* OpenDocument(const QString& path);
    TDocumentWindow* OpenCursorLibrary(const QString& path);
    // Opens the files of the window's CommandLine; returns how many were opened.
    int OpenCommandLine();
    void OpenRecent(QAction* item);
    void OpenRecentEntry(const QString& entry);
    void aFileOpenExecute();
    // One message in a box captioned "Error", several in the error list.
    void ShowErrors(const QStringList& messages);

    // Files dropped on the window: up to three files open as documents, more (or a folder) go
    // into a new icon library. Only local files count.
    void DropFiles(const QStringList& paths);
    void DropUrls(const QList<QUrl>& urls);
    // Drops on the document tabs: whether the tab's document accepts the drag's data, and the
    // drop itself. Only drags of this program's documents (TDocumentDrag) are taken.
    bool TabAcceptsDrop(int tab, const QMimeData& data) const;
    void TabDrop(int tab, const QMimeData& data);

    // A picture strip opened as a new document of the kind (the previous tab back when nothing
    // was imported); cursor libraries from the open dialog, failures collected.
    TDocumentWindow* OpenImageListAs(TDocumentKind kind, const QString& file);
    void OpenCursorLibraryFiles();

private:
    // Raises when the file is missing; the document already holding it, made the active tab.
    TDocumentWindow* ShowIfOpen(const QString& path);
    // OpenDocument of a file no document holds.
    TDocumentWindow* OpenNewDocument(const QString& path);
    // The tab's document when it takes the drag, else none.
    TDocumentDropTarget* TabDropTarget(int tab, const TDocumentDrag* drag) const;
    TDocumentWindow* ShowOpened(TDocumentWindow* window, int result, const QString& path, bool keepOnEmpty);
    // A new window of the kind to open the file in, its tab naming the file; none without a maker.
    TDocumentWindow* MakeFor(TDocumentKind kind, const QString& path);

    TMainWindow& main_;
    QTabBar& tabs_;
};

} // namespace glint
