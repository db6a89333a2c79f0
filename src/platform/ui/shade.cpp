/*
 * Fills its rectangle with one colour and, with the spinner on, draws dots whose fading follows
 * from the context's time alone, so no state is kept between frames.
 */
#include "platform/ui/shade.h"

#include <cmath>

#include "platform/ui/style.h"

namespace bm::ui {

Color Shade::DefaultColor() const { return style().shade; }

void Shade::Draw(DrawContext& ctx, const Rect& pixels) {
  ctx.AddRect(pixels, DrawColor());
  if (!spinner) return;
  // Eight dots around a circle, the brightest one turning once a second.
  float side = spinner_size * ctx.scale;
  Vec2 centre{pixels.x + pixels.width * 0.5f, pixels.y + pixels.height * 0.5f};
  float dot = side * 0.16f;
  float lead = std::fmod(ctx.time, 1.0f) * 8;
  for (int i = 0; i < 8; ++i) {
    float a = i * kPi / 4;
    // Adding 8 keeps the fmod argument positive. At time 0.25 lead is 2: dot 2 has age 0 and alpha
    // 1, dot 1 has 1/8 and 0.9, dot 3 has 7/8 and 0.3.
    float age = std::fmod(lead - i + 8, 8.0f) / 8;
    Color c = style().text;
    c.a = 1 - 0.8f * age;
    Vec2 p{centre.x + std::sin(a) * side * 0.4f, centre.y + std::cos(a) * side * 0.4f};
    ctx.AddRect({p.x - dot * 0.5f, p.y - dot * 0.5f, dot, dot}, c, nullptr, {0, 0}, {1, 1}, 0, dot * 0.5f);
  }
}

}  // namespace bm::ui
