#pragma once
// The controller's screens, found once at start by their paths below the controller's object.
//
//   ScreenLookup screens(*object());
//   color_paint_gui = screens.Find("constructor/color_paint");
//
// A path that finds nothing is a fault of the scene: it is logged at once, naming the path, so a
// renamed or moved screen shows up at start instead of as a control that silently does nothing.

#include <string>
#include <string_view>
#include <vector>

namespace bm {

class Object;

class ScreenLookup {
 public:
  explicit ScreenLookup(Object& root) : root_(root) {}
  /// The object at `path` below the root, or nullptr (and a log line).
  Object* Find(std::string_view path);
  /// Every path asked for, in the order asked.
  const std::vector<std::string>& paths() const { return paths_; }
  /// The paths that found nothing.
  const std::vector<std::string>& missing() const { return missing_; }

 private:
  Object& root_;
  std::vector<std::string> paths_, missing_;
};

}  // namespace bm
