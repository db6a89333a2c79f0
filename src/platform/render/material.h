#pragma once
// Materials: how a surface looks. A material is a shared resource: every renderer that holds the same
// material draws with it (and equal mesh-and-material pairs draw as one instanced batch); a renderer
// asking for its own material gets a per-object copy once (MeshRenderer::material()).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/texture.h"
#include "platform/scene/math.h"

namespace bm {

struct Image;

enum class MaterialShader {
  Lit,    ///< the standard lit surface: sun, ambient, specular, shadows, fog
  Unlit,  ///< colour and base map only (lamp glow, markers); still fogged
  /// The ground: grass, rock on slopes, dirt where uv.x is 1 (paths), sand where uv.y is 1 (shores),
  /// from the base map's channels sampled in world space (tiling.x: world units per repeat).
  Terrain,
  /// Open water: moving waves, the sky mirrored by a fresnel term, more see-through looking down.
  Water,
};

class Material {
 public:
  std::string name;
  MaterialShader shader = MaterialShader::Lit;
  Color color{1, 1, 1, 1};  ///< base colour, multiplied with the base-colour map
  float metallic = 0.0f;    ///< multiplied with the metallic map's red
  float smoothness = 0.5f;  ///< multiplied with the metallic map's alpha
  float normal_strength = 1.0f;
  Color emission{0, 0, 0, 1};  ///< added light (rgb)
  Vec2 tiling{1, 1};           ///< texture coordinate scale
  Vec2 offset{0, 0};
  bool transparent = false;  ///< alpha-blended, drawn after the opaque surfaces, casts no shadow
  bool cast_shadows = true;
  bool double_sided = false;

  // The three texture slots (nullptr: none).
  std::shared_ptr<Texture> base_map;
  std::shared_ptr<Texture> metallic_map;  ///< red: metallic, alpha: smoothness
  std::shared_ptr<Texture> normal_map;    ///< tangent-space normal in rgb

  /// A new material with every property of this one.
  std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }
};

/// The shared material of that name from the material library: the built-in ones ("default", "white",
/// "ground", "metal", "plastic", "rubber", "wood", "glass", "water", "lamp", "highlight") and any
/// registered by the game. nullptr for an unknown name.
std::shared_ptr<Material> FindMaterial(std::string_view name);
/// Adds or replaces a library material.
void RegisterMaterial(const std::string& name, std::shared_ptr<Material> material);
std::vector<std::string> MaterialNames();

/// A shared texture by name: the built-in patterns ("checker", "grid", "planks", "noise", "flat_normal",
/// "bumps_normal") or assets/textures/<name>.jpg, loaded once. nullptr (and a log line) if there is none.
std::shared_ptr<Texture> FindTexture(std::string_view name);
/// An RGBA texture of an RGB or RGBA image (rows from the top in both).
std::shared_ptr<Texture> TextureFromImage(const Image& image);
/// The same, taking over the pixels of an RGBA image instead of copying them.
std::shared_ptr<Texture> TextureFromImage(Image&& image);

}  // namespace bm
