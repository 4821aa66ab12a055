// The shape tools.
#include "canvas/icotools.h"

namespace glint {

std::unique_ptr<TCanvasTool> MakeShapeTool(TCanvasTools&, int) { return nullptr; }

} // namespace glint
