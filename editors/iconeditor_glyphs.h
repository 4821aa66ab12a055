#pragma once
// The glyph lists the editor draws itself: the tool panel's tools without a cell of the main
// window's strip, the tool options and the local toolbar, each made once per program.
#include <future>

namespace glint {

class TGlyphList;

TGlyphList& DrawnToolGlyphs();
TGlyphList& OptionGlyphs();
TGlyphList& BarGlyphs();
// Makes the three on another core, the first time it is called (an empty future after): the
// editor that asks for them first builds its other parts meanwhile. The future's end waits for
// the thread.
std::future<void> MakeEditorGlyphsAhead();

} // namespace glint
