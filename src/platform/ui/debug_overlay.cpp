/*
 * Builds labels for the frame rate and the log at Start, as the show flags stand then, and
 * refreshes their text from Update. Log lines come in through a listener that only appends to a
 * mutex-guarded queue and marks it changed. Update, under the same lock, joins the queue into the
 * label's text when that mark is set.
 */
#include "platform/ui/debug_overlay.h"

#include <cstdio>

#include "platform/app/clock.h"
#include "platform/io/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace bm::ui {

namespace {
Text* MakeLabel(Scene& scene, Object* parent, const char* name, Vec2 pivot_and_anchor, Vec2 pos, Vec2 size,
                TextAnchor align) {
  Object* o = scene.CreateObject(name, parent);
  auto* rt = o->AddComponent<RectTransform>();
  rt->anchor_min = rt->anchor_max = rt->pivot = pivot_and_anchor;
  rt->anchored_position = pos;
  rt->size_delta = size;
  auto* back = o->AddComponent<Image>();
  back->color = {0, 0, 0, 0.45f};
  back->raycast_target = false;
  Object* label = scene.CreateObject("text", o);
  label->AddComponent<RectTransform>()->Stretch();
  label->GetComponent<RectTransform>()->size_delta = {-16, -8};
  auto* t = label->AddComponent<Text>();
  t->font = "DejaVuSansMono";
  t->font_size = 24;
  t->alignment = align;
  t->wrap = false;
  t->color = {0.9f, 1, 0.9f, 1};
  return t;
}
}  // namespace

void DebugOverlay::Start() {
  Scene* s = scene();
  if (!s) return;
  if (show_fps) fps_text_ = MakeLabel(*s, object(), "fps", {0, 1}, {8, -8}, {220, 44}, TextAnchor::MiddleLeft);
  if (show_log) {
    // The height follows the line count: 8 lines give 32 × 8 + 8 = 264 units.
    log_text_ = MakeLabel(*s, object(), "log", {0, 0}, {8, 8}, {1400, 32.0f * log_lines + 8}, TextAnchor::LowerLeft);
    // The listener holds the queue weakly and never captures `this`, so a line arriving after the
    // overlay is gone is dropped. The limit is copied, so changing log_lines later does not alter
    // it.
    std::weak_ptr<Lines> weak = lines_;
    int keep = log_lines;
    listener_ = AddLogListener([weak, keep](std::string_view line) {
      auto l = weak.lock();
      if (!l) return;
      std::lock_guard<std::mutex> lock(l->mutex);
      l->lines.emplace_back(line);
      while (static_cast<int>(l->lines.size()) > keep) l->lines.pop_front();
      l->changed = true;
    });
  }
}

void DebugOverlay::Update(float) {
  float dt = Time().unscaled_delta_time;
  elapsed_ += dt;
  ++frames_;
  // The test for elapsed_ > 0 prevents a division by zero when fps_interval is 0. At 0.5 s, 31
  // frames over 0.52 s show as "60 fps".
  if (elapsed_ >= fps_interval && elapsed_ > 0) {
    fps_ = frames_ / elapsed_;
    elapsed_ = 0;
    frames_ = 0;
    if (Text* t = fps_text_.Get()) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.0f fps", fps_);
      t->text = buf;
    }
  }
  if (Text* t = log_text_.Get()) {
    std::lock_guard<std::mutex> lock(lines_->mutex);
    if (lines_->changed) {
      std::string all;
      for (const auto& l : lines_->lines) all += (all.empty() ? "" : "\n") + l;
      t->text = std::move(all);
      lines_->changed = false;
    }
  }
}

void DebugOverlay::OnDestroy() {
  // -1 means no listener was added, as with show_log off, so there is nothing to remove.
  if (listener_ >= 0) RemoveLogListener(listener_);
  listener_ = -1;
}

BM_REGISTER(ui_debug_overlay) {
  RegisterComponent<DebugOverlay>("DebugOverlay")
      .Field("show_fps", &DebugOverlay::show_fps)
      .Field("show_log", &DebugOverlay::show_log)
      .Field("log_lines", &DebugOverlay::log_lines)
      .Field("fps_interval", &DebugOverlay::fps_interval);
}

}  // namespace bm::ui
