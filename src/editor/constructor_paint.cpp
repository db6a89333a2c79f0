// Paint mode: the paint colour, the palette, used colours and shared paint materials.

#include "editor/constructor.h"

namespace bm {

void constructor::ApplyColorToIndicator() {}
void constructor::ColorPaintInput() {}

}  // namespace bm
