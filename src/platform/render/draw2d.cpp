/*
 * Turns a rectangle into one quad, its corners running counter-clockwise from the bottom left, and
 * appends it to the end of the list.
 */
#include "platform/render/draw2d.h"

namespace bm {

void DrawList2D::AddRect(const Rect& r, Color color, std::shared_ptr<Texture> texture, Vec2 uv_min, Vec2 uv_max) {
  Quad2D q;
  q.corners[0] = {r.x, r.y};
  q.corners[1] = {r.x + r.width, r.y};
  q.corners[2] = {r.x + r.width, r.y + r.height};
  q.corners[3] = {r.x, r.y + r.height};
  q.color = color;
  q.texture = std::move(texture);
  q.uv_min = uv_min;
  q.uv_max = uv_max;
  quads.push_back(std::move(q));
}

}  // namespace bm
