#include "platform/scene/layers.h"

#include <array>

namespace bm {

namespace {
std::array<std::string, kLayerCount>& Names() {
  static std::array<std::string, kLayerCount> names = [] {
    std::array<std::string, kLayerCount> n;
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    // The game's own layers.
    n[8] = "anchors";     // attachment points of blocks: hit by placement rays, collide with nothing
    n[9] = "joints";      // moving parts of joint blocks, which painting leaves alone
    n[10] = "highlight";  // drawn over everything (the controls editor's picked blocks)
    n[11] = "pick";       // colliders that only pointer rays look for
    return n;
  }();
  return names;
}
}  // namespace

int LayerFromName(std::string_view name) {
  auto& names = Names();
  for (int i = 0; i < kLayerCount; ++i)
    if (!names[i].empty() && names[i] == name) return i;
  return -1;
}

const std::string& LayerName(int layer) {
  static const std::string none;
  return layer >= 0 && layer < kLayerCount ? Names()[layer] : none;
}

void SetLayerName(int layer, std::string name) {
  if (layer >= 0 && layer < kLayerCount) Names()[layer] = std::move(name);
}

unsigned LayerMask(std::initializer_list<std::string_view> names) {
  unsigned mask = 0;
  for (auto n : names)
    if (int l = LayerFromName(n); l >= 0) mask |= 1u << l;
  return mask;
}

}  // namespace bm
