#pragma once
// The few renderer operations the editor needs: the main camera's projections, rays through screen
// points, and materials of mesh renderers.

#include <string>

#include "platform/scene/math.h"
#include "platform/scene/object.h"

namespace bm {

/// World point to screen pixels (x, y from the bottom-left, z the depth in front of the camera) through
/// the main camera. False if there is no main camera.
bool WorldToScreenPoint(Vec3 world, Vec3& screen);
/// The ray of the main camera through a screen point. False if there is no main camera.
bool ScreenPointToRay(Vec3 screen, Vec3& origin, Vec3& direction);
/// Gives every mesh renderer on `o` the shared material of that name from the material library.
void SetRendererMaterial(Object* o, const std::string& material_name);

}  // namespace bm

namespace bm {
/// The sky look (day or night) and the fog colour and density of the scene being shown.
void SetSkyAndFog(bool night, Color fog_color, float fog_density);
}  // namespace bm
