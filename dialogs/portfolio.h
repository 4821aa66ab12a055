#pragma once
// File > Export > Portfolio Image, shared by the editors and the library windows.
#include <functional>

namespace glint {

class TBitmap;
class TCommonDialogs;

// Asks for the file (in the module's icon save dialog) and the copyright label, has paint draw
// the document's picture, labels it and writes it (PNG or BMP). It runs with the main window as
// owner and its dialog runner; without a main window or a module it asks nothing.
void ExportPortfolioPicture(TCommonDialogs* module, const std::function<void(TBitmap&)>& paint);

} // namespace glint
