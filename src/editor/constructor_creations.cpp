// The creations screen, new creations, delete mode and focus mode.

#include "editor/constructor.h"

namespace bm {

void constructor::FindAllCreations() {}
void constructor::CreateNewCreationInput() {}
void constructor::Deleting() {}
void constructor::FocusInput() {}

}  // namespace bm
