#pragma once
// What differs between the three editors (icons, cursors, animated cursors), in one small table.
#include "appbase/model/documentkind.h"

namespace glint {

struct TEditorKindInfo {
    TDocumentKind Kind;
    const char* DefaultName; // caption of an untitled document
    const char* Extension;   // the native file type, without the dot
    const char* ImportSuffix; // of recent-files entries of documents made from an image strip
    const char* SaveQuestion; // the close question, %1 the caption
    bool HasHotSpot;
    bool PackBigImages; // new 256 px images are stored as PNG
};
const TEditorKindInfo& EditorKindInfo(TDocumentKind kind);

} // namespace glint
