/*
 * Gives each render test a fresh app with a tagged camera four units back on the z axis, draws its
 * scene off-screen at 160 by 120, and reduces the picture to integer colours. SetUp has to find
 * the GL context first, because renderer() goes through it; without one the test body is skipped.
 * Tests then add suns and blocks, call Render, and probe the image by pixel or by world point.
 */
#pragma once
// The render tests' fixture: an app with a camera, a real off-screen GL context (skipped without one),
// and pixel probes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/app/app.h"
#include "platform/io/image.h"
#include "platform/render/camera.h"
#include "platform/render/graphics_context.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/scene/object.h"

namespace bm::render_test {

struct Rgb {
  int r, g, b;
  int sum() const { return r + g + b; }
};

// Summed over three channels, so it runs from 0 to 765.
inline int Difference(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

class RenderTest : public ::testing::Test {
 protected:
  static constexpr int kW = 160, kH = 120;

  void SetUp() override {
    gl_ = GraphicsContext::SharedOffscreen();
    if (!gl_) GTEST_SKIP() << "no OpenGL context (no off-screen driver or Mesa); GL tests skipped";
    Object* o = scene().CreateObject("camera");
    o->set_tag("MainCamera");
    o->SetPosition({0, 0, -4});
    cam_ = o->AddComponent<Camera>();
    RenderSettings::Of(scene()).fog = false;
  }

  Scene& scene() { return app_.scene(); }
  Renderer& renderer() { return gl_->renderer(); }

  Light* AddSun(Vec3 travel) {
    Object* o = scene().CreateObject("sun");
    // A nearly vertical sun would be parallel to the up axis and leave the roll undefined, so
    // Forward takes over as the up vector.
    o->SetRotation(
        LookRotation(travel.Normalized(), std::fabs(travel.Normalized().y) > 0.99f ? Vec3::Forward() : Vec3::Up()));
    return o->AddComponent<Light>();
  }

  MeshRenderer* AddBlock(Vec3 at, Color color, Vec3 scale = {1, 1, 1}, const char* mesh = "box") {
    Object* o = scene().CreateObject("block");
    o->SetPosition(at);
    o->SetLocalScale(scale);
    auto* r = o->AddComponent<MeshRenderer>();
    r->mesh = SharedPrimitive(mesh);
    r->material().color = color;
    return r;
  }

  Image Render(Camera* only = nullptr, bool ui = false) {
    Image img;
    // EXPECT rather than ASSERT, which needs a function returning void.
    EXPECT_TRUE(renderer().RenderToImage(scene(), only, kW, kH, ui, img));
    EXPECT_EQ(img.width, kW);
    return img;
  }

  static Rgb At(const Image& img, int x, int y) {
    const uint8_t* p = img.At(x, y);
    return {p[0], p[1], p[2]};
  }
  /// The pixel where a world point lands (image rows run from the top).
  Rgb AtWorld(const Image& img, Vec3 world) {
    // The projection needs the picture's size, set only for this call. Screen y runs upwards, so y
    // = 0 becomes row 119; points outside the view are clamped to the border pixels.
    cam_->SetTargetSize(kW, kH);
    Vec3 s = cam_->WorldToScreenPoint(world);
    cam_->SetTargetSize(0, 0);
    int x = std::clamp(int(s.x), 0, kW - 1), y = std::clamp(kH - 1 - int(s.y), 0, kH - 1);
    return At(img, x, y);
  }

  App app_;
  GraphicsContext* gl_ = nullptr;
  Camera* cam_ = nullptr;
};

}  // namespace bm::render_test
