#pragma once
// What the main window keeps and runs for the editors and the library windows, which know the
// main window through these alone.
#include <QString>

namespace glint {

struct TKeptColors;
class TCommonDialogs;

// The drawing colours handed from the editor left to the editor entered.
extern TKeptColors KeptColors;

// Cleared by File > Open before its batch: the New Image Size question keeps its answer for the
// remaining files of one batch.
extern bool KeepNewImageSizeAnswer;

// The Palette menu's file questions, shared by the editors' and libraries' entries: the palette
// dialogs of the document's data module run with the main window as owner. The chosen file, or
// empty when cancelled or without a module; a saved name carries the extension of the chosen type.
QString AskPaletteFileToOpen(const TCommonDialogs* module);
QString AskPaletteFileToSave(const TCommonDialogs* module);

} // namespace glint
