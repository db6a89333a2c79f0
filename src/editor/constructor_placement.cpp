// Placing blocks at anchors: the preview, its turns, making a block.

#include "editor/constructor.h"

namespace bm {

void constructor::Building() {}
void constructor::ModifyPreviewInput() {}

}  // namespace bm
