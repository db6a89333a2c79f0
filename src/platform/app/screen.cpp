/*
 * Defines the shared screen size and density with their starting values.
 */
#include "platform/app/screen.h"

namespace bm {
int Screen::width = 1280;
int Screen::height = 720;
float Screen::dpi = 96.0f;
}  // namespace bm
