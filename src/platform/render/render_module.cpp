// The render module's wiring: its components in the type registry (with the mesh and material fields of
// templates), the windowed main loop and the headless screenshot.

#include <SDL.h>

#include <map>
#include <nlohmann/json.hpp>

#include "platform/app/app.h"
#include "platform/app/launcher.h"
#include "platform/app/screen.h"
#include "platform/app/window.h"
#include "platform/io/files.h"
#include "platform/io/image.h"
#include "platform/io/log.h"
#include "platform/render/camera.h"
#include "platform/render/graphics_context.h"
#include "platform/render/light.h"
#include "platform/render/line_renderer.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/scene/registry.h"

namespace bm {

namespace {

using nlohmann::json;

// ---- template fields: "mesh" and "material" ----

bool ReadFloat(const json& j, const char* key, float& out, std::string& error) {
  // A missing key is no error: out keeps the value it came with, so the caller's defaults must be
  // in place before the call.
  if (!j.contains(key)) return true;
  if (!j[key].is_number()) {
    error = std::string("\"") + key + "\" must be a number";
    return false;
  }
  out = j[key].get<float>();
  return true;
}

bool ReadInt(const json& j, const char* key, int& out, std::string& error) {
  if (!j.contains(key)) return true;
  // Tests how the number is written, not its value: 16 passes and 16.0 is refused, since the JSON
  // library reads the latter as a float.
  if (!j[key].is_number_integer()) {
    error = std::string("\"") + key + "\" must be a whole number";
    return false;
  }
  out = j[key].get<int>();
  return true;
}

// Takes null for no mesh, a bare primitive name with default parameters, or an object that names
// the primitive and overrides some of them. dst must point to a shared_ptr<Mesh>, because the cast
// is not checked. Unknown keys in the object are ignored.
bool ParseMesh(const json& j, void* dst, RefContext&, std::string& error) {
  auto& out = *static_cast<std::shared_ptr<Mesh>*>(dst);
  if (j.is_null()) {
    out = nullptr;
    return true;
  }
  std::string name;
  PrimitiveParams p;
  if (j.is_string()) {
    name = j.get<std::string>();
  } else if (j.is_object() && j.contains("primitive") && j["primitive"].is_string()) {
    name = j["primitive"].get<std::string>();
    // Inside this loop, out is the pointer to the Vec3 being filled and hides the function's mesh
    // of the same name.
    for (auto [key, out] : {std::pair{"size", &p.size}, std::pair{"center", &p.center}}) {
      if (!j.contains(key)) continue;
      const json& s = j[key];
      if (!s.is_array() || s.size() != 3 || !s[0].is_number() || !s[1].is_number() || !s[2].is_number()) {
        error = std::string("\"") + key + "\" must be a list of 3 numbers";
        return false;
      }
      *out = {s[0].get<float>(), s[1].get<float>(), s[2].get<float>()};
    }
    if (!ReadFloat(j, "radius", p.radius, error) || !ReadFloat(j, "height", p.height, error) ||
        !ReadFloat(j, "thickness", p.thickness, error) || !ReadInt(j, "segments", p.segments, error) ||
        !ReadInt(j, "rings", p.rings, error))
      return false;
  } else {
    error = "a mesh is a primitive name or {\"primitive\": name, ...}";
    return false;
  }
  // Equal parameters yield the same mesh object, so renderers made from them share it. An unknown
  // name also sets out to null, so the earlier mesh is not kept on that failure.
  out = SharedPrimitive(name, p);
  if (!out) {
    error = "unknown primitive \"" + name + "\"";
    return false;
  }
  return true;
}

// No key keeps the texture passed in, null removes it, a string is looked up by name, and any
// other type is an error. ok is only ever set to false here, so one flag can collect the outcome
// of several calls.
std::shared_ptr<Texture> ReadTexture(const json& j, const char* key, std::shared_ptr<Texture> keep, bool& ok) {
  if (!j.contains(key)) return keep;
  if (j[key].is_null()) return nullptr;
  if (!j[key].is_string()) {
    ok = false;
    return keep;
  }
  auto t = FindTexture(j[key].get<std::string>());
  if (!t) ok = false;
  return t;
}

// Null clears the material, a string shares the named material itself, and an object makes a
// changed copy of a base material. dst must point to a shared_ptr<Material>. An unknown name sets
// out to null, while an error in an inline object leaves out untouched.
bool ParseMaterial(const json& j, void* dst, RefContext& ctx, std::string& error) {
  auto& out = *static_cast<std::shared_ptr<Material>*>(dst);
  if (j.is_null()) {
    out = nullptr;
    return true;
  }
  if (j.is_string()) {
    out = FindMaterial(j.get<std::string>());
    if (!out) error = "unknown material \"" + j.get<std::string>() + "\"";
    return bool(out);
  }
  if (!j.is_object()) {
    error = "a material is a material name or {\"base\": name, ...}";
    return false;
  }
  // Equal inline materials are one shared material, so their renderers still draw as one batch.
  static std::map<std::string, std::shared_ptr<Material>> inline_materials;
  // The JSON text is the key. The library keeps object keys sorted, so their order in the template
  // does not matter, but the way a number is written does: 1 and 1.0 give two separate materials.
  std::string key = j.dump();
  if (auto it = inline_materials.find(key); it != inline_materials.end()) {
    out = it->second;
    return true;
  }
  std::string base = j.value("base", std::string("default"));
  auto from = FindMaterial(base);
  if (!from) {
    error = "unknown base material \"" + base + "\"";
    return false;
  }
  // The clone supplies each value the template leaves out, and the edits below go to the clone,
  // not to the base that others draw with.
  auto m = from->Clone();
  m->name = base + " (inline)";
  const Codec& colour = codec::Color();
  for (auto [field, target] : {std::pair{"color", &m->color}, {"emission", &m->emission}})
    if (j.contains(field) && !colour.parse(j[field], target, ctx, error)) {
      error = std::string("\"") + field + "\": " + error;
      return false;
    }
  if (!ReadFloat(j, "metallic", m->metallic, error) || !ReadFloat(j, "smoothness", m->smoothness, error) ||
      !ReadFloat(j, "normal_strength", m->normal_strength, error))
    return false;
  for (auto [field, target] : {std::pair{"transparent", &m->transparent},
                               {"cast_shadows", &m->cast_shadows},
                               {"double_sided", &m->double_sided}}) {
    if (!j.contains(field)) continue;
    if (!j[field].is_boolean()) {
      error = std::string("\"") + field + "\" must be true or false";
      return false;
    }
    *target = j[field].get<bool>();
  }
  if (j.contains("unlit")) m->shader = j["unlit"].get<bool>() ? MaterialShader::Unlit : MaterialShader::Lit;
  if (j.contains("tiling")) {
    const json& t = j["tiling"];
    if (!t.is_array() || t.size() != 2 || !t[0].is_number() || !t[1].is_number()) {
      error = "\"tiling\" must be a list of 2 numbers";
      return false;
    }
    m->tiling = {t[0].get<float>(), t[1].get<float>()};
  }
  // Each slot starts from the base material's map, so a template names only the maps it replaces.
  bool ok = true;
  m->base_map = ReadTexture(j, "base_map", m->base_map, ok);
  m->metallic_map = ReadTexture(j, "metallic_map", m->metallic_map, ok);
  m->normal_map = ReadTexture(j, "normal_map", m->normal_map, ok);
  if (!ok) {
    error = "a texture slot names no texture";
    return false;
  }
  // Stored only after every field has been read, so a failed parse leaves no half-filled material
  // to be found under this key later. This line copies m and the next one moves it, so they cannot
  // change places.
  inline_materials.emplace(std::move(key), m);
  out = std::move(m);
  return true;
}

// Builds one codec per T on the first call. Later calls for the same T return that one and ignore
// their arguments, so a T can have only one parser. It is static because AddField stores its
// address. Its copy function assigns the shared_ptr, so a copied component points to the same mesh
// or material.
template <class T>
const Codec& SharedCodec(const char* type_name, bool (*parse)(const json&, void*, RefContext&, std::string&)) {
  static const Codec c{
      type_name,
      parse,
      [](void* d, const void* s) { *static_cast<std::shared_ptr<T>*>(d) = *static_cast<const std::shared_ptr<T>*>(s); },
      {}};
  return c;
}

// Adds a field with a codec of its own choice. The accessor turns an object pointer into the
// address of the member, and the codec casts that address back to its shared_ptr type. Both go
// through void*, so the compiler cannot catch a codec that does not fit M. The codec must outlive
// the type info.
template <class T, class M>
void AddField(TypeBuilder<T>& builder, const char* name, const Codec& codec, M T::*member) {
  builder.info().fields.push_back(
      {name, &codec, [member](void* o) -> void* { return &(static_cast<T*>(o)->*member); }});
}

// ---- the windowed loop ----

GraphicsContext*& WindowContext() {
  // Does not own the window: RunWindow does, and sets this pointer for the length of its loop.
  // Null means there is no window to draw to.
  static GraphicsContext* window = nullptr;
  return window;
}

void UpdateScreenSize(GraphicsContext& g) {
  int w = 0, h = 0;
  g.DrawableSize(w, h);
  // A size of zero is skipped, so Screen keeps the last usable one.
  if (w > 0 && h > 0) Screen::Set(w, h);
}

int RunWindow(App& app, const LaunchOptions& options) {
  WindowOptions wo;
  wo.width = options.width;
  wo.height = options.height;
  std::string error;
  std::unique_ptr<GraphicsContext> window = GraphicsContext::OpenWindow(wo, error);
  if (!window) {
    Log("cannot open the game window: " + error);
    return 1;
  }
  // Set before the first frame, because the render hook draws nothing while this is null.
  WindowContext() = window.get();
  UpdateScreenSize(*window);

  app.poll_input = [&app] { Window::Pump(app); };

  Uint64 last = SDL_GetPerformanceCounter();
  const double frequency = double(SDL_GetPerformanceFrequency());
  while (!app.quit_requested()) {
    Uint64 now = SDL_GetPerformanceCounter();
    float dt = float(double(now - last) / frequency);
    last = now;
    // The floor keeps dt above zero. The ceiling stops a long stall from becoming one huge step:
    // after a pause of 3 seconds the frame gets 0.25, and game time falls behind by the rest.
    app.Frame(std::clamp(dt, 1e-4f, 0.25f));
    window->Present();
  }
  app.poll_input = nullptr;
  // Cleared before the return destroys the window, so a later call of the render hook finds null
  // and not a dangling pointer.
  WindowContext() = nullptr;
  return 0;
}

bool WriteScreenshot(App& app, const LaunchOptions& options) {
  GraphicsContext* g = GraphicsContext::SharedOffscreen();
  if (!g) return false;
  // Checked before drawing, so a scene without a camera ends in a clear message and no file.
  if (Camera::AllOf(app.scene()).empty()) {
    Log("screenshot: the scene \"" + options.scene + "\" has no enabled camera");
    return false;
  }
  Image image;
  if (!g->renderer().RenderToImage(app.scene(), nullptr, options.width, options.height, true, image)) return false;
  std::string jpeg, error;
  if (!EncodeJpeg(image, 92, jpeg, error)) {
    Log("screenshot: " + error);
    return false;
  }
  if (!io::WriteFileAtomic(options.screenshot, jpeg)) {
    Log("screenshot: cannot write " + options.screenshot);
    return false;
  }
  Logf("screenshot of %dx%d written to %s", options.width, options.height, options.screenshot.c_str());
  return true;
}

}  // namespace

}  // namespace bm

BM_REGISTER(render) {
  using namespace bm;
  // Skybox and Sky are two spellings of one value, so a template may use either.
  RegisterEnum<CameraClear>("CameraClearFlags", {{"Skybox", CameraClear::Sky},
                                                 {"Sky", CameraClear::Sky},
                                                 {"SolidColor", CameraClear::SolidColor},
                                                 {"Depth", CameraClear::Depth},
                                                 {"Nothing", CameraClear::Nothing}});
  RegisterEnum<ParticleShape>(
      "ParticleShape",
      {{"Cone", ParticleShape::Cone}, {"Sphere", ParticleShape::Sphere}, {"Point", ParticleShape::Point}});
  RegisterComponent<Camera>("Camera")
      .Field("fov", &Camera::fov)
      .Field("near_clip", &Camera::near_clip)
      .Field("far_clip", &Camera::far_clip)
      .Field("culling_mask", &Camera::culling_mask)
      .Field("clear", &Camera::clear)
      .Field("background", &Camera::background)
      .Field("depth", &Camera::depth);
  RegisterComponent<Light>("Light")
      .Field("color", &Light::color)
      .Field("intensity", &Light::intensity)
      .Field("shadows", &Light::shadows)
      .Field("shadow_strength", &Light::shadow_strength)
      .Field("shadow_bias", &Light::shadow_bias);
  // The mesh and material members are shared pointers with parsers of their own, so they go
  // through AddField, while the plain flags use Field. The template's "material" sets the member
  // shared_material.
  auto mr = RegisterComponent<MeshRenderer>("MeshRenderer");
  AddField(mr, "mesh", SharedCodec<Mesh>("mesh", &ParseMesh), &MeshRenderer::mesh);
  AddField(mr, "material", SharedCodec<Material>("material", &ParseMaterial), &MeshRenderer::shared_material);
  mr.Field("cast_shadows", &MeshRenderer::cast_shadows).Field("receive_shadows", &MeshRenderer::receive_shadows);
  RegisterComponent<LineRenderer>("LineRenderer")
      .Field("positions", &LineRenderer::positions)
      .Field("start_width", &LineRenderer::start_width)
      .Field("end_width", &LineRenderer::end_width)
      .Field("start_color", &LineRenderer::start_color)
      .Field("end_color", &LineRenderer::end_color)
      .Field("use_world_space", &LineRenderer::use_world_space)
      .Field("loop", &LineRenderer::loop);
  // Play, Stop, Clear and Emit are registered as operations beside the fields; Emit is the one
  // that takes an argument, the particle count.
  RegisterComponent<ParticleSystem>("ParticleSystem")
      .Field("duration", &ParticleSystem::duration)
      .Field("looping", &ParticleSystem::looping)
      .Field("play_on_awake", &ParticleSystem::play_on_awake)
      .Field("emission_rate", &ParticleSystem::emission_rate)
      .Field("max_particles", &ParticleSystem::max_particles)
      .Field("start_lifetime", &ParticleSystem::start_lifetime)
      .Field("lifetime_random", &ParticleSystem::lifetime_random)
      .Field("start_speed", &ParticleSystem::start_speed)
      .Field("speed_random", &ParticleSystem::speed_random)
      .Field("start_size", &ParticleSystem::start_size)
      .Field("end_size", &ParticleSystem::end_size)
      .Field("start_color", &ParticleSystem::start_color)
      .Field("end_color", &ParticleSystem::end_color)
      .Field("gravity_modifier", &ParticleSystem::gravity_modifier)
      .Field("drag", &ParticleSystem::drag)
      .Field("shape", &ParticleSystem::shape)
      .Field("shape_angle", &ParticleSystem::shape_angle)
      .Field("shape_radius", &ParticleSystem::shape_radius)
      .Field("world_space", &ParticleSystem::world_space)
      .Field("additive", &ParticleSystem::additive)
      .Field("seed", &ParticleSystem::seed)
      .Operation("Play", &ParticleSystem::Play)
      .Operation("Stop", &ParticleSystem::Stop)
      .Operation("Clear", &ParticleSystem::Clear)
      .Operation("Emit", &ParticleSystem::Emit);
  // These values reach the renderer's settings through Environment::Apply, which Awake calls, so
  // changing a field later has no effect until Apply runs again. An empty overlay_layers leaves
  // the mask of the scene's settings alone, and a list replaces it, skipping names that are not
  // layers.
  RegisterComponent<Environment>("Environment")
      .Field("night", &Environment::night)
      .Field("fog", &Environment::fog)
      .Field("fog_color", &Environment::fog_color)
      .Field("fog_density", &Environment::fog_density)
      .Field("fog_end", &Environment::fog_end)
      .Field("overlay_layers", &Environment::overlay_layers)
      .Field("shadow_distance", &Environment::shadow_distance);

  // The game's window renders every frame; apps without one (tests, tools, headless runs) do not.
  App::InstallHooks().push_back([](App& app) {
    // The hook is installed in each app, windowed or not, and looks up the window at every call.
    // That way it can be set before RunWindow opens the window and does nothing when there is
    // none.
    app.render = [](Scene& scene) {
      GraphicsContext* w = WindowContext();
      if (!w) return;
      w->MakeCurrent();
      int width = 0, height = 0;
      // Read anew each frame, so the picture follows a resized window.
      w->DrawableSize(width, height);
      w->renderer().RenderFrame(scene, width, height, true);
    };
  });
  // Hands the launcher its two entry points as function pointers, so the functions themselves can
  // stay private to this file.
  WindowRunner() = &RunWindow;
  HeadlessScreenshot() = &WriteScreenshot;
  // A windowed run gets its size from UpdateScreenSize instead, as the drawable may differ from
  // the size asked for.
  LaunchHooks().push_back([](const LaunchOptions& options) {
    // A headless screenshot lays the interface out for the picture's size.
    if (options.headless && !options.screenshot.empty()) Screen::Set(options.width, options.height);
  });
}
