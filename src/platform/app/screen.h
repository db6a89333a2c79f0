#pragma once
// The size of the game's screen (window or off-screen target) in pixels, and its density.

namespace bm {

struct Screen {
  static int width;
  static int height;
  /// Dots per inch (a desktop default of 96; a phone build reports its own).
  static float dpi;
  static void Set(int w, int h) {
    width = w;
    height = h;
  }
};

}  // namespace bm
