// Paint mode: the paint colour, the palette, used colours and shared paint materials.

#include <algorithm>
#include <cmath>

#include "editor/constructor.h"
#include "editor/panel_switch.h"
#include "editor/placement.h"
#include "editor/ui_glue.h"
#include "editor/used_colors_button.h"
#include "model/creation.h"
#include "model/obj_info.h"
#include "model/object_nebrhods.h"
#include "platform/app/animator.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace bm {

// Bakes the picture that PickColor reads back: hue runs left to right, each hue column fades from
// white at the top to black at the bottom, and the rightmost sixteenth is a grey ramp. With a
// width of 256, grey_from is 240, so columns 0 to 239 hold hues and 240 to 255 greys. The lambda
// captures the size by value because it may run after this function has returned.
std::shared_ptr<Texture> MakePaletteTexture(int width, int height) {
  // Made when the paint screen first draws or reads it, not while the game starts.
  auto tex = Texture::CreateDeferred(width, height, [width, height](std::vector<uint8_t>& rgba) {
    int grey_from = width - width / 16;
    for (int y = 0; y < height; ++y) {
      float v = 1.0f - static_cast<float>(y) / static_cast<float>(height - 1);  // 1 at the top row
      for (int x = 0; x < width; ++x) {
        float r, g, b;
        if (x >= grey_from) {
          r = g = b = v;
        } else {
          // h counts sectors of the colour wheel and f is the place inside one. With grey_from at
          // 240, column 20 gives h 0.5, sector 0 and (1, 0.5, 0), an orange; column 40 gives h 1,
          // f 0, sector 1 and (1, 1, 0), yellow.
          float h = 6.0f * static_cast<float>(x) / static_cast<float>(grey_from);
          float f = h - std::floor(h);
          int sector = static_cast<int>(h) % 6;
          float hr[6] = {1, 1 - f, 0, 0, f, 1}, hg[6] = {f, 1, 1, 1 - f, 0, 0}, hb[6] = {0, 0, f, 1, 1, 1 - f};
          r = hr[sector], g = hg[sector], b = hb[sector];
          // upper half: towards white; lower half: towards black
          if (v > 0.5f) {
            // t grows from 0 at mid height to 1 at the top row. At v 0.75 it is 0.5, which lifts
            // the orange (1, 0.5, 0) to (1, 0.75, 0.5).
            float t = (v - 0.5f) * 2;
            r += (1 - r) * t, g += (1 - g) * t, b += (1 - b) * t;
          } else {
            // At v 0.5 t is 1 and the hue stays pure, so the two halves meet without a step. At v
            // 0.25 the same orange drops to (0.5, 0.25, 0).
            float t = v * 2;
            r *= t, g *= t, b *= t;
          }
        }
        auto to8 = [](float c) { return static_cast<uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255)); };
        uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        p[0] = to8(r), p[1] = to8(g), p[2] = to8(b), p[3] = 255;
      }
    }
  });
  tex->name = "palette";
  return tex;
}

// The paths must match the object names in the interface, including the spelling "pallete".
// PickColor, AddUsedColor and ClearUsedColors test their handles before use, so an absent palette
// or list makes them skip that work.
void PaintTool::LookUp(ScreenLookup& root) {
  color_paint_gui = root.Find("constructor/color_paint");
  color_paint_color_indicator = root.Find("constructor/color_paint/pallete/color");
  color_paint_pallete_rect = root.Find("constructor/color_paint/pallete/p");
  color_paint_r_slider = root.Find("constructor/color_paint/pallete/r");
  color_paint_g_slider = root.Find("constructor/color_paint/pallete/g");
  color_paint_b_slider = root.Find("constructor/color_paint/pallete/b");
  used_colors_list = root.Find("constructor/color_paint/used_colors/list");
  if (Object* p = root.Find("constructor/color_paint/pallete")) color_paint_palette_anim = p->GetComponent<Animator>();
}

// The sliders are set from color_paint_color because that field outlives the screen. The used
// colours are rebuilt here since CloseColorPaint empties the list, and the anchors are switched
// off while painting.
void constructor::OpenColorPaint() {
  SwitchScreen({building_gui}, {color_paint_gui}, "color_paint", Gesture::Spent);
  SetUiSlider(color_paint_r_slider.Get(), color_paint_color.r, false);
  SetUiSlider(color_paint_g_slider.Get(), color_paint_color.g, false);
  SetUiSlider(color_paint_b_slider.Get(), color_paint_color.b, false);
  GetUsedColors();
  HideJoints(false);
}

// Drops the buttons but keeps paint_materials, from which GetUsedColors fills the list again at
// the next opening.
void constructor::CloseColorPaint() {
  ClearUsedColors();
  SwitchScreen({color_paint_gui}, {building_gui}, "building", Gesture::Spent);
  HideJoints(true);
}

void constructor::ApplyColorToIndicator() { SetUiImageColor(color_paint_color_indicator.Get(), color_paint_color); }

void constructor::ColorPaintInput() {
  PointerHandler([this](Vec3 p) { GetObjectForPaint(p); });
}

void constructor::GetObjectForPaint(Vec3 screen) {
  RaycastHit hit;
  if (!RayFromScreen(*scene(), screen, kUnlimitedDistance, hit) || !hit.object()) return;
  // Only blocks of the creation being edited take paint here.
  if (creation::Of(hit.object()) != cur_creation.Get()) return;
  PaintColorObjectToColor(hit.object(), color_paint_color);
}

void constructor::PaintColorObjectToColor(Object* o, Color c) {
  // The ray may hit a child part of a block, so the search climbs to the obj_info that stands for
  // the whole block.
  auto* info = o ? o->GetComponentInParent<obj_info>() : nullptr;
  if (!info || !info->colorable) return;
  Object* block = info->object();
  // A creation's starting block has no record of its own: every rebuild (leaving play, a load) makes it
  // anew from its template, so paint on it could not last. Paint mode leaves it as it is.
  creation* cr = creation::Of(block);
  if (cr && cr->root_cube_inst.Get() == block) return;
  bool painted = false;
  // Passing true takes in inactive children too, so parts that are switched off at the moment are
  // painted with the rest.
  for (MeshRenderer* r : block->GetComponentsInChildren<MeshRenderer>(true)) {
    Object* ro = r->object();
    // Anchors (and the marks that show them) and moving joint parts keep their look.
    if (ro->GetComponent<anhor>() || ro->layer() == kJointsLayer || ro->layer() == kAnchorsLayer) continue;
    // The renderer is given another material instead of having its current one recoloured, because
    // other blocks may share that one.
    r->shared_material = GetMaterialForPaint(r->shared_material, c);
    painted = true;
  }
  if (!painted) return;
  // Inside a creation the colour goes to the creation, which keeps the block's record; a block
  // outside one holds it in its own obj_info.
  if (cr) cr->SetBlockColor(*block, c);
  else info->obj_color = c;
}

// Clones the part's present material so its texture maps survive the repaint, then looks for an
// equal one made earlier. Blocks with the same maps and nearly the same colour thus share one
// material, and the new clone is dropped when a match exists.
std::shared_ptr<Material> constructor::GetMaterialForPaint(const std::shared_ptr<Material>& m, Color c) {
  auto base = m ? m : FindMaterial("default");
  auto made = base ? base->Clone() : std::make_shared<Material>();
  made->shader = MaterialShader::Lit;
  made->color = c;
  for (auto& p : paint_materials)
    if (CheckMaterial(*p, *made)) return p;
  AddUsedColor(c);
  paint_materials.push_back(made);
  return made;
}

// The tolerance is a little over two steps of an 8-bit channel: a difference of 2/255, about
// 0.0078, counts as equal, while 3/255, about 0.0118, does not. Alpha is left out.
bool constructor::CheckColor(Color a, Color b) {
  return std::abs(a.r - b.r) <= 0.01f && std::abs(a.g - b.g) <= 0.01f && std::abs(a.b - b.b) <= 0.01f;
}

// Maps are compared by pointer, so two separately loaded copies of one picture count as different.
bool constructor::CheckMaterial(const Material& a, const Material& b) {
  return CheckColor(a.color, b.color) && a.base_map == b.base_map && a.metallic_map == b.metallic_map &&
         a.normal_map == b.normal_map;
}

// The slider handlers store the value and nothing more; the mode's handler copies the colour to
// the indicator when it runs.
void constructor::ColorPaintColorR(float v) { color_paint_color.r = v; }
void constructor::ColorPaintSliderG(float v) { color_paint_color.g = v; }
void constructor::ColorPaintSliderB(float v) { color_paint_color.b = v; }

void constructor::ColorPaintBrightness(float v) {
  color_paint_color.r += v;
  color_paint_color.g += v;
  color_paint_color.b += v;
}

// Reads the colour under the pointer: screen point to local point in the palette rectangle, then
// to a texture pixel, then to SetColor, which moves the sliders as well. A point that cannot be
// converted, or an empty rectangle, leaves the colour unchanged.
void constructor::PickColor() {
  PlaySound(SoundType::click);
  // The palette is pressed like a button: a finger on it is over the interface, so it is never a tap,
  // and finger input leaves the mouse position where it was. The finger's own position counts.
  Vec2 screen = Input::touch_count() > 0 ? Input::GetTouch(0).position
                                         : Vec2{Input::mouse_position().x, Input::mouse_position().y};
  Object* rect = color_paint_pallete_rect.Get();
  Texture* tex = palette_texture.get();
  if (!rect || !tex || tex->width() <= 0) return;
  Vec2 local;
  if (!ScreenToRectLocal(rect, screen, local)) return;
  Vec2 size = UiRectSize(rect);
  if (size.x <= 0 || size.y <= 0) return;
  // Halves go to the even neighbour, as the picture's pixel grid is addressed.
  int px = static_cast<int>(std::nearbyint((local.x / (size.x / 100)) * (tex->width() / 100.0f)));
  // The point becomes hundredths of the rectangle, then pixels: y 50 in a rectangle 200 high is 25
  // hundredths, or 64 in a texture 256 high. Counted from the top, that is row 191.
  int py = static_cast<int>(std::nearbyint((local.y / (size.y / 100)) * (tex->height() / 100.0f)));
  // Texture rows run from the top; the local point's y from the bottom.
  uint8_t rgba[4];
  tex->GetPixel(px, tex->height() - 1 - py, rgba);
  SetColor({rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, 1});
}

// Shared by the palette and the used colour buttons. Alpha is forced to 1, whatever the caller
// passes.
void constructor::SetColor(Color c) {
  color_paint_color = {c.r, c.g, c.b, 1};
  SetUiSlider(color_paint_r_slider.Get(), c.r, false);
  SetUiSlider(color_paint_g_slider.Get(), c.g, false);
  SetUiSlider(color_paint_b_slider.Get(), c.b, false);
}

// The animator's own "open" flag is the state being toggled; no copy is kept here that could drift
// from it.
void constructor::OpenClosePallete() {
  if (Animator* a = color_paint_palette_anim.Get()) a->SetBool("open", !a->GetBool("open"));
  PlaySound(SoundType::click);
}

// Materials that differ in their maps can share a colour; AddUsedColor filters these repeats, so
// each colour gets one button.
void constructor::GetUsedColors() {
  ClearUsedColors();
  for (auto& m : paint_materials) AddUsedColor(m->color);
}

void constructor::ClearUsedColors() {
  // Counting down keeps the indexes still to visit right even if a destroyed child leaves the list
  // at once.
  if (Object* list = used_colors_list.Get())
    for (size_t i = list->child_count(); i-- > 0;) scene()->Destroy(list->child(i));
  used_colors.clear();
}

// Handles whose object is gone are skipped, so a destroyed button does not block its colour from
// being added again.
bool constructor::CheckUsedColor(Color c) const {
  for (auto& h : used_colors)
    if (Object* o = h.Get())
      if (auto* b = o->GetComponent<used_colors_button>(); b && CheckColor(b->used_color, c)) return true;
  return false;
}

// Also reached from GetMaterialForPaint, so a new paint gets its button at once. Without a
// template or a list it does nothing, and the colour still lives in paint_materials.
void constructor::AddUsedColor(Color c) {
  if (CheckUsedColor(c)) return;
  Object* tmpl = used_color_button_template.Get();
  Object* list = used_colors_list.Get();
  if (!tmpl || !list) return;
  Object* e = scene()->Instantiate(*tmpl, list);
  // The copy is switched on explicitly, so the template itself can stay hidden.
  e->SetActive(true);
  auto* b = e->GetComponent<used_colors_button>();
  if (!b) b = e->AddComponent<used_colors_button>();
  b->Init(c);
  used_colors.push_back(e);
}

// The argument is the new active state: false hides the anchors, true shows them. The search must
// include inactive objects, or anchors hidden earlier would not be found and shown again.
void constructor::HideJoints(bool show) {
  creation* cr = cur_creation.Get();
  if (!cr) return;
  for (anhor* a : cr->object()->GetComponentsInChildren<anhor>(true)) a->object()->SetActive(show);
}

// The colour is stored even when there is no "ico" child to tint, since Click and CheckUsedColor
// rely on the field.
void used_colors_button::Init(Color c) {
  used_color = c;
  if (Object* i = object()->Find("ico")) SetUiImageColor(i, c);
}

void used_colors_button::Click() {
  if (auto* c = scene()->FindObjectOfType<constructor>(true)) c->SetColor(used_color);
}

BM_REGISTER(editor_paint) {
  RegisterComponent<constructor>("constructor")
      .Field<Color>("color_paint_color", &constructor::color_paint_color)
      .Field<Handle<Object>>("used_color_button_template", &constructor::used_color_button_template)
      .Operation("OpenColorPaint", &constructor::OpenColorPaint)
      .Operation("CloseColorPaint", &constructor::CloseColorPaint)
      .Operation("ColorPaintColorR", &constructor::ColorPaintColorR)
      .Operation("ColorPaintSliderG", &constructor::ColorPaintSliderG)
      .Operation("ColorPaintSliderB", &constructor::ColorPaintSliderB)
      .Operation("ColorPaintBrightness", &constructor::ColorPaintBrightness)
      .Operation("PickColor", &constructor::PickColor)
      .Operation("OpenClosePallete", &constructor::OpenClosePallete);
  // The indicator is refreshed before input is handled, so changes from sliders, palette or
  // buttons reach it without each of them having to update it.
  constructor::RegisterMode(mode_order::kColorPaint, "color_paint", [](constructor& c) {
    c.ApplyColorToIndicator();
    c.ColorPaintInput();
  });
  RegisterComponent<panel_switch>("panel_switch")
      .Field("targets", &panel_switch::targets)
      .Operation("Show", &panel_switch::Show)
      .Operation("Hide", &panel_switch::Hide);
  RegisterComponent<used_colors_button>("used_colors_button")
      .Field("used_color", &used_colors_button::used_color)
      .Operation("Click", &used_colors_button::Click);
}

}  // namespace bm
