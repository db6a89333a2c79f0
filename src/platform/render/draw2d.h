#pragma once
// The interface's drawing: a list of textured, tinted quads in screen pixels (origin at the bottom
// left, y up), drawn by the renderer after the 3D view in list order. The interface toolkit fills it
// every frame; the renderer owns only the drawing.

#include <memory>
#include <vector>

#include "platform/render/texture.h"
#include "platform/scene/math.h"
#include "platform/scene/scene.h"

namespace bm {

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
  float x_max() const { return x + width; }
  float y_max() const { return y + height; }
};

struct Quad2D {
  Vec2 corners[4];    ///< bottom-left, bottom-right, top-right, top-left, in screen pixels
  Vec2 uv_min{0, 0};  ///< texture coordinates of the bottom-left corner (v up)
  Vec2 uv_max{1, 1};
  Color color;
  std::shared_ptr<Texture> texture;  ///< nullptr: a plain colour
  Rect clip;                         ///< pixels outside are not drawn (scroll views)
  bool clipped = false;
  /// 0: a normal picture; 1: the texture holds a glyph coverage mask in its alpha channel.
  int mode = 0;
  /// Rounded corners (a plain colour panel), radius in pixels.
  float corner_radius = 0;
};

/// The scene's interface draw list (a scene service).
class DrawList2D : public SceneService {
 public:
  std::vector<Quad2D> quads;
  void Clear() { quads.clear(); }
  void Add(const Quad2D& q) { quads.push_back(q); }
  /// An axis-aligned rectangle.
  void AddRect(const Rect& r, Color color, std::shared_ptr<Texture> texture = nullptr, Vec2 uv_min = {0, 0},
               Vec2 uv_max = {1, 1});
};

}  // namespace bm
