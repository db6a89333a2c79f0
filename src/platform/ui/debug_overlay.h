#pragma once
// A debug overlay drawn with the interface's own widgets: the frame rate and the latest log lines, in a
// corner of the canvas it is placed under. Put it on an object below a Canvas; it makes its labels.

#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace bm::ui {

class Text;

class DebugOverlay : public Component {
 public:
  bool show_fps = true;
  bool show_log = true;
  int log_lines = 8;
  /// Seconds over which the frame rate is averaged.
  float fps_interval = 0.5f;

  void Start() override;
  void Update(float dt) override;
  void OnDestroy() override;

  /// The frame rate shown (frames per second over the last interval).
  float fps() const { return fps_; }

 private:
  struct Lines {
    std::mutex mutex;
    std::deque<std::string> lines;
    bool changed = false;
  };
  Handle<Text> fps_text_;
  Handle<Text> log_text_;
  std::shared_ptr<Lines> lines_ = std::make_shared<Lines>();
  int listener_ = -1;
  float elapsed_ = 0;
  int frames_ = 0;
  float fps_ = 0;
};

}  // namespace bm::ui
