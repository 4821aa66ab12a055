#pragma once
// The kinds of document the program opens, free of widgets so that the documents themselves and
// the readers into them can name their kind.

namespace glint {

enum class TDocumentKind : int { Icon, Cursor, Animation, IconLibrary, CursorLibrary };
constexpr int kDocumentKindCount = 5;
inline bool IsEditorKind(TDocumentKind kind) { return int(kind) <= int(TDocumentKind::Animation); }
inline bool IsLibraryKind(TDocumentKind kind) { return !IsEditorKind(kind); }

} // namespace glint
