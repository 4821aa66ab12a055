#pragma once
// What ties a document to its file, free of widgets: the editors' documents own it, the other
// windows keep their own, and the window base names it for the main window.
#include <QString>

namespace glint {

struct TDocumentFile {
    QString FileName;
    // FileName was only proposed (an icon made from pictures): no file holds the document, so its
    // first save asks for the name and opening that path does not find this window.
    bool FileNameProposed = false;
    // Changed since the file was read or written. An editor's undo histories know the changes
    // that are steps; this flag holds those that are not.
    bool Modified = false;
};

} // namespace glint
