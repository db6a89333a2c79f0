// What the page can ask the running game about where things are on the canvas, so that scripted
// players (the smoke test) can click a named button or a point of the world with real pointer events.
// Answers are in canvas pixels with y upward, as the game's own screen points; "" when not found.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "platform/app/app.h"
#include "platform/render/camera.h"
#include "platform/scene/object.h"
#include "platform/scene/scene.h"
#include "platform/script/scripted_run.h"
#include "platform/ui/ui.h"

namespace bm::web {
namespace {

// A path from a root object ("lobby/policy/accept"), or below any root ("policy/accept").
Object* FindAnywhere(const std::string& path) {
  App* app = App::Current();
  return app ? FindInScene(app->scene(), path) : nullptr;
}

const char* Answer(float x, float y, float z) {
  static char text[96];
  std::snprintf(text, sizeof text, "%.2f %.2f %.3f", x, y, z);
  return text;
}

}  // namespace
}  // namespace bm::web

using namespace bm;

/// The centre of an interface element shown now.
extern "C" EMSCRIPTEN_KEEPALIVE const char* brickmoor_ui_centre(const char* path) {
  Vec2 centre;
  if (!UiScreenPoint(web::FindAnywhere(path), centre)) return "";
  return web::Answer(centre.x, centre.y, 0);
}

/// The world position of an object.
extern "C" EMSCRIPTEN_KEEPALIVE const char* brickmoor_position(const char* path) {
  Object* o = web::FindAnywhere(path);
  if (!o) return "";
  Vec3 p = o->position();
  return web::Answer(p.x, p.y, p.z);
}

/// A world point through the main camera (z: depth in front of it).
extern "C" EMSCRIPTEN_KEEPALIVE const char* brickmoor_world_to_screen(float x, float y, float z) {
  Camera* cam = Camera::main();
  if (!cam) return "";
  Vec3 s = cam->WorldToScreenPoint({x, y, z});
  return web::Answer(s.x, s.y, s.z);
}

/// The label of an object (its own or the first below it); "" when it has none.
extern "C" EMSCRIPTEN_KEEPALIVE const char* brickmoor_text(const char* path) {
  static std::string text;
  auto* label = ui::Find<ui::Text>(web::FindAnywhere(path));
  text = label ? label->text : std::string();
  return text.c_str();
}

/// Whether an object exists and is active in the scene now.
extern "C" EMSCRIPTEN_KEEPALIVE int brickmoor_shown(const char* path) {
  Object* o = web::FindAnywhere(path);
  return o && o->active_in_hierarchy();
}
#endif
