// Every screen of the start and the game scene in every language at the desktop and the phone size: each
// window the scene holds hidden is shown in turn, laid out and drawn, and then no label may be wider or
// taller than its rectangle (shrunk to its smallest size and still too long counts too) and no two controls a
// player can press may overlap.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "editor/localizator.h"
#include "platform/scene/object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "scenarios/harness.h"

namespace bm {
namespace {

using ui::RectTransform;

std::string PathOf(const Object* o) {
  std::string p = o->name();
  for (const Object* a = o->parent(); a; a = a->parent()) p = a->name() + "/" + p;
  return p;
}

bool IsAbove(const Object* above, const Object* o) {
  for (const Object* a = o->parent(); a; a = a->parent())
    if (a == above) return true;
  return false;
}

// The problems of what shows below `screen` now, one line each.
void Check(Object& screen, std::vector<std::string>& problems) {
  for (ui::Text* t : screen.GetComponentsInChildren<ui::Text>()) {
    if (!t->IsActiveAndEnabled() || t->text.empty()) continue;
    auto* rt = t->GetComponent<RectTransform>();
    if (!rt) continue;
    float scale = rt->layout_scale();
    Rect r = rt->world_rect();
    const ui::Text::Layout& l = t->last_layout();
    float widest = 0;
    for (float w : l.line_widths) widest = std::max(widest, w);
    if (widest > r.width * scale + 1.5f || l.height > r.height * scale + 1.5f) {
      std::ostringstream s;
      s << PathOf(t->object()) << ": \"" << t->text << "\" is " << widest << "x" << l.height << " px in "
        << r.width * scale << "x" << r.height * scale;
      problems.push_back(s.str());
    }
    if (l.truncated)
      problems.push_back(PathOf(t->object()) + ": \"" + t->text + "\" does not fit even at its smallest size");
  }
  std::vector<ui::Selectable*> controls;
  for (ui::Selectable* c : screen.GetComponentsInChildren<ui::Selectable>())
    if (c->IsActiveAndEnabled() && c->interactable && c->GetComponent<RectTransform>()) controls.push_back(c);
  for (size_t i = 0; i < controls.size(); ++i)
    for (size_t j = i + 1; j < controls.size(); ++j) {
      Object *a = controls[i]->object(), *b = controls[j]->object();
      if (IsAbove(a, b) || IsAbove(b, a)) continue;
      Rect ra = a->GetComponent<RectTransform>()->world_rect(), rb = b->GetComponent<RectTransform>()->world_rect();
      float w = std::min(ra.x_max(), rb.x_max()) - std::max(ra.x, rb.x);
      float h = std::min(ra.y_max(), rb.y_max()) - std::max(ra.y, rb.y);
      if (w > 1 && h > 1) problems.push_back(PathOf(a) + " overlaps " + PathOf(b));
    }
}

// The windows a player can open: every object under a canvas that the scene holds hidden.
void HiddenWindows(Object& o, std::vector<Object*>& out) {
  for (auto& c : o.children()) {
    if (!c->active_self() && c->GetComponent<RectTransform>()) out.push_back(c.get());
    HiddenWindows(*c, out);
  }
}

void ShowWithAncestors(Object* o, std::vector<Object*>& shown) {
  for (Object* a = o; a; a = a->parent())
    if (!a->active_self()) {
      a->SetActive(true);
      shown.push_back(a);
    }
}

TEST(TextFit, EveryLabelFitsAndNoControlsOverlapInEveryLanguageAtBothSizes) {
  struct Size {
    int w, h;
  } sizes[] = {{1280, 720}, {2340, 1080}};
  std::vector<std::string> problems;
  int screens = 0;
  for (const char* scene : {"start", "game"})
    for (const Size& size : sizes)
      for (const char* lang : {"English", "Russian", "German"}) {
        GameHarness::Options o;
        o.scene = scene;
        o.width = size.w;
        o.height = size.h;
        GameHarness g(o);
        localizator::instance->SetLanguage(lang);
        g.Frames(1);
        std::vector<Object*> windows;
        for (ui::Canvas* c : g.scene().FindObjectsOfType<ui::Canvas>()) {
          windows.push_back(c->object());
          HiddenWindows(*c->object(), windows);
        }
        for (Object* w : windows) {
          std::vector<Object*> shown;
          ShowWithAncestors(w, shown);
          auto& ui_system = g.scene().Service<ui::UiSystem>();
          ui_system.Draw(g.scene());
          std::vector<std::string> found;
          Check(*w, found);
          for (auto& p : found)
            problems.push_back(std::string(scene) + " " + std::to_string(size.w) + "x" + std::to_string(size.h) + " " +
                               lang + ": " + p);
          for (auto it = shown.rbegin(); it != shown.rend(); ++it) (*it)->SetActive(false);
          ++screens;
        }
      }
  EXPECT_GT(screens, 12 * 10) << "the scene's windows were found";
  std::sort(problems.begin(), problems.end());
  problems.erase(std::unique(problems.begin(), problems.end()), problems.end());
  std::string all;
  for (auto& p : problems) all += p + "\n";
  EXPECT_TRUE(problems.empty()) << problems.size() << " problems:\n" << all;
}

}  // namespace
}  // namespace bm
