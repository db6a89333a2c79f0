#include "editor/icon_cache.h"

#include "model/object_nebrhods.h"
#include "platform/io/files.h"
#include "platform/io/image.h"
#include "platform/io/log.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/point_light.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene.h"
#include "runtime/joint.h"

namespace fs = std::filesystem;

namespace bm {

namespace {

// Bump when the look of icons changes, so that old cached icons are rendered again.
constexpr uint64_t kIconLookVersion = 3;

// The tile behind every icon: a light, warm grey against which the blue-grey metal and dark parts stand out.
constexpr Color kTile{0.7f, 0.69f, 0.66f, 1};

// The block's bounds from its renderers, so that the camera frames it whatever its size.
void FrameBlock(Object& block, Vec3& centre, float& radius) {
  Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  bool any = false;
  for (MeshRenderer* r : block.GetComponentsInChildren<MeshRenderer>(true)) {
    if (!r->mesh) continue;
    MeshBounds b = r->world_bounds();
    lo = {std::min(lo.x, b.min().x), std::min(lo.y, b.min().y), std::min(lo.z, b.min().z)};
    hi = {std::max(hi.x, b.max().x), std::max(hi.y, b.max().y), std::max(hi.z, b.max().z)};
    any = true;
  }
  if (!any) {
    centre = {};
    radius = 0.8f;
    return;
  }
  centre = (lo + hi) * 0.5f;
  Vec3 half = (hi - lo) * 0.5f;
  radius = std::max(std::sqrt(Dot(half, half)), 0.3f);
}

// A mechanism's moving part is shown moved, so that the icon tells what it does: a hinge turned on its
// axis, a slider and a spring drawn out along theirs (the spring's coil stretched with it), a ball joint
// tilted two ways.
void PoseMechanism(Object& block) {
  for (joint* j : block.GetComponentsInChildren<joint>(true)) {
    Object& part = *j->object();
    Vec3 axis = j->joint_params.axis;
    float length = std::sqrt(Dot(axis, axis));
    if (length <= 0) continue;
    axis = axis / length;
    switch (j->type) {
      case JointType::Ang_control:
      case JointType::Ang_free:
      case JointType::Ang_lim_control:
      case JointType::Ang_lim_free: part.SetLocalRotation(Quat::AngleAxis(35, axis) * part.local_rotation()); break;
      case JointType::Linear:
      case JointType::Spring: {
        float out = 0.35f;
        part.SetLocalPosition(part.local_position() + axis * out);
        if (Object* parent = part.parent())
          if (Object* coil = parent->Find("axle")) {
            Vec3 scale = coil->local_scale(), at = coil->local_position();
            coil->SetLocalScale(scale + axis * (scale.y * 2.2f));
            coil->SetLocalPosition(at + axis * (out * 0.5f));
          }
        break;
      }
      case JointType::spring_free:
      case JointType::hingle:
        part.SetLocalRotation(Quat::AngleAxis(28, axis) * Quat::AngleAxis(-20, {0, 0, 1}) * part.local_rotation());
        break;
      default: break;
    }
  }
}

}  // namespace

IconCache::IconCache(const TemplateStore& store) {
  for (const auto& t : store.all()) Know(t->name(), store.source_hash(*t));
}

void IconCache::Know(const std::string& name, uint64_t file_hash) {
  // The bytes were hashed when the catalogue read them; the look's version is mixed in.
  if (file_hash == 0) return;
  uint64_t look = HashBytes(std::to_string(kIconLookVersion));
  hashes_[name] = HashBytes(std::string_view(reinterpret_cast<const char*>(&file_hash), sizeof file_hash), look);
}

fs::path IconCache::CacheFile(const std::string& name) const {
  auto it = hashes_.find(name);
  if (it == hashes_.end()) return {};
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(it->second));
  return io::DataFolder() / "icons" / (name + "-" + hex + ".jpg");
}

std::shared_ptr<Texture> IconCache::IconFor(const Object& block_template) {
  std::shared_ptr<Texture> cached = Cached(block_template.name());
  return cached ? cached : Render(block_template);
}

std::shared_ptr<Texture> IconCache::Cached(const std::string& name) {
  fs::path file = CacheFile(name);
  if (!file.empty()) {
    if (auto bytes = io::ReadFile(file)) {
      int width = 0, height = 0;
      std::string error;
      if (JpegSize(*bytes, width, height, error)) {
        ++from_cache_;
        // Decoded when the icon is first drawn or read: most of the catalogue's lists stay closed at
        // start, and a closed list needs no pixels.
        return Texture::CreateDeferred(width, height, [bytes = std::move(*bytes), file](std::vector<uint8_t>& rgba) {
          Image image;
          std::string error;
          if (DecodeJpeg(bytes, image, error, 4)) {
            rgba = std::move(image.pixels);
            return;
          }
          // The tile stays blank for now; without the broken file the next start renders the icon again.
          Log(file.string() + ": " + error + "; the icon is rendered again at the next start");
          std::error_code ec;
          fs::remove(file, ec);
        });
      }
      Log(file.string() + ": " + error + "; rendering the icon again");
    }
  }
  return nullptr;
}

std::shared_ptr<Texture> IconCache::Render(const Object& block_template) {
  fs::path file = CacheFile(block_template.name());
  // A small scene of its own: the block, a sun from the upper left and a camera looking down at it.
  Scene scene("icon");
  Object* block = scene.Instantiate(block_template);
  block->SetActive(true);
  for (anhor* a : block->GetComponentsInChildren<anhor>(true)) a->object()->SetActive(false);
  PoseMechanism(*block);
  Vec3 centre;
  float radius;
  FrameBlock(*block, centre, radius);
  Object* sun = scene.CreateObject("sun");
  sun->SetEulerAngles({45, -35, 0});
  sun->AddComponent<Light>()->intensity = 1.15f;
  Object* cam_obj = scene.CreateObject("camera");
  Quat look = Quat::Euler(25, -35, 0);
  auto* cam = cam_obj->AddComponent<Camera>();
  cam->fov = 30;
  float distance = radius / std::sin(cam->fov * 0.5f * 3.14159265f / 180) * 1.1f;
  cam_obj->SetPositionAndRotation(centre - (look * Vec3::Forward()) * distance, look);
  cam->near_clip = 0.05f;
  cam->far_clip = distance * 4;
  cam->clear = CameraClear::SolidColor;
  cam->background = kTile;
  // A soft fill from the camera's side lifts the faces the sun leaves dark, metal included.
  Object* fill = scene.CreateObject("fill");
  fill->SetPosition(centre - (look * Vec3::Forward()) * distance * 0.6f + Vec3{radius, radius, 0});
  auto* fill_light = fill->AddComponent<point_light>();
  fill_light->color = {0.9f, 0.93f, 1.0f, 1};
  fill_light->range = distance * 2;
  fill_light->intensity = 0.9f;
  RenderSettings& rs = scene.Service<RenderSettings>();
  rs.fog = false;
  rs.sky.ambient = 0.8f;

  Image image;
  if (!CaptureCamera(*cam, kIconSize, kIconSize, image)) return nullptr;
  ++rendered_;
  if (!file.empty()) {
    std::string jpeg, error;
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (EncodeJpeg(image, 90, jpeg, error)) io::WriteFileAtomic(file, jpeg);
  }
  return TextureFromImage(std::move(image));
}

}  // namespace bm
