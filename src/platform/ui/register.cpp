// The interface components and their fields, as scene and template files write them.

#include "platform/scene/registry.h"
#include "platform/ui/ui.h"

namespace bm::ui {

// The strings are the names used in files, separate from the C++ members: a member can be renamed
// freely while its string stays, but changing a string breaks the files that use it. Enums and
// plain structs come before the components whose fields have those types, and each shared base
// comes before the components that name it with Base.
BM_REGISTER(ui_components) {
  // The names put the vertical position first and the horizontal second, covering the full three
  // by three grid. A new enumerator needs its own pair here before files can name it.
  RegisterEnum<TextAnchor>("TextAnchor", {{"UpperLeft", TextAnchor::UpperLeft},
                                          {"UpperCenter", TextAnchor::UpperCenter},
                                          {"UpperRight", TextAnchor::UpperRight},
                                          {"MiddleLeft", TextAnchor::MiddleLeft},
                                          {"MiddleCenter", TextAnchor::MiddleCenter},
                                          {"MiddleRight", TextAnchor::MiddleRight},
                                          {"LowerLeft", TextAnchor::LowerLeft},
                                          {"LowerCenter", TextAnchor::LowerCenter},
                                          {"LowerRight", TextAnchor::LowerRight}});
  RegisterEnum<SliderDirection>("SliderDirection", {{"LeftToRight", SliderDirection::LeftToRight},
                                                    {"RightToLeft", SliderDirection::RightToLeft},
                                                    {"BottomToTop", SliderDirection::BottomToTop},
                                                    {"TopToBottom", SliderDirection::TopToBottom}});
  // GridLayoutGroup::Columns tests for FixedColumnCount alone and works the count out from the
  // width otherwise, so a further value would behave as Flexible until it is handled there.
  RegisterEnum<GridConstraint>("GridConstraint", {{"Flexible", GridConstraint::Flexible},
                                                  {"FixedColumnCount", GridConstraint::FixedColumnCount}});
  // Chosen separately for each axis; FitToContent leaves an axis alone unless it is PreferredSize.
  RegisterEnum<FitMode>("FitMode",
                        {{"Unconstrained", FitMode::Unconstrained}, {"PreferredSize", FitMode::PreferredSize}});
  // A value held inside a layout group, not a component of its own, hence RegisterStruct.
  RegisterStruct<Padding>("Padding")
      .Field("left", &Padding::left)
      .Field("right", &Padding::right)
      .Field("top", &Padding::top)
      .Field("bottom", &Padding::bottom);

  // Only the authored fields are listed; the world rectangle and its scale are results of the
  // layout pass. For a child of a layout group the anchors, anchored_position and size_delta are
  // starting values, since LayoutGroup::Place overwrites them, while the pivot is kept.
  RegisterComponent<RectTransform>("RectTransform")
      .Field("anchor_min", &RectTransform::anchor_min)
      .Field("anchor_max", &RectTransform::anchor_max)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchored_position", &RectTransform::anchored_position)
      .Field("size_delta", &RectTransform::size_delta);
  // The outermost canvas gives ComputeRectOf its starting rectangle, and its scale factor converts
  // between screen pixels and the canvas units that RectTransform fields use.
  RegisterComponent<Canvas>("Canvas")
      .Field("reference_resolution", &Canvas::reference_resolution)
      .Field("match_width_or_height", &Canvas::match_width_or_height)
      .Field("scale_with_screen", &Canvas::scale_with_screen)
      .Field("sort_order", &Canvas::sort_order);
  RegisterComponent<CanvasGroup>("CanvasGroup")
      .Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocks_raycasts", &CanvasGroup::blocks_raycasts);

  // Graphic has a pure virtual Draw and cannot be created, so it is registered as a set of fields
  // for Image, Text and Shade to take over. Its tint and tinted members are run-time state set by
  // a Selectable, so they are left out.
  RegisterStruct<Graphic>("Graphic").Field("color", &Graphic::color).Field("raycast_target", &Graphic::raycast_target);
  // The file key "texture" fills texture_name, so a file gives a name and the pixels are loaded
  // when Image::texture() is first called. A negative corner_radius takes the style's radius,
  // while 0 means square corners.
  RegisterComponent<Image>("Image")
      .Base<Graphic>()
      .Field("texture", &Image::texture_name)
      .Field("preserve_aspect", &Image::preserve_aspect)
      .Field("corner_radius", &Image::corner_radius)
      .Field("uv_min", &Image::uv_min)
      .Field("uv_max", &Image::uv_max)
      .Field("dialog", &Image::dialog);
  RegisterComponent<Text>("Text")
      .Base<Graphic>()
      .Field("text", &Text::text)
      .Field("font", &Text::font)
      .Field("font_size", &Text::font_size)
      .Field("alignment", &Text::alignment)
      .Field("wrap", &Text::wrap)
      .Field("best_fit", &Text::best_fit)
      .Field("min_size", &Text::min_size)
      .Field("max_size", &Text::max_size)
      .Field("line_spacing", &Text::line_spacing);
  RegisterComponent<Shade>("Shade")
      .Base<Graphic>()
      .Field("spinner", &Shade::spinner)
      .Field("spinner_size", &Shade::spinner_size);

  // Shared by Button, Toggle, Slider and InputField, so a field added here becomes available to
  // all four.
  RegisterStruct<Selectable>("Selectable")
      .Field("interactable", &Selectable::interactable)
      .Field("target_graphic", &Selectable::target_graphic)
      .Field("normal_color", &Selectable::normal_color)
      .Field("highlighted_color", &Selectable::highlighted_color)
      .Field("pressed_color", &Selectable::pressed_color)
      .Field("disabled_color", &Selectable::disabled_color);
  // Operation exposes a method by name beside the data fields, so that it can be called through
  // the registry.
  RegisterComponent<Button>("Button")
      .Base<Selectable>()
      .Field("on_click", &Button::on_click)
      .Field("on_press", &Button::on_press)
      .Field("on_release", &Button::on_release)
      .Operation("Click", &Button::Click);
  RegisterComponent<ToggleGroup>("ToggleGroup").Field("allow_switch_off", &ToggleGroup::allow_switch_off);
  // The cast states which signature of Set is meant, since the address of an overloaded method is
  // ambiguous without it.
  RegisterComponent<Toggle>("Toggle")
      .Base<Selectable>()
      .Field("is_on", &Toggle::is_on)
      .Field("graphic_on", &Toggle::graphic_on)
      .Field("group", &Toggle::group)
      .Field("on_value_changed", &Toggle::on_value_changed)
      .Operation("Set", static_cast<void (Toggle::*)(bool)>(&Toggle::Set))
      .Operation("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify);
  // As with Toggle, the cast selects the form of Set that takes just the new value.
  RegisterComponent<Slider>("Slider")
      .Base<Selectable>()
      .Field("min_value", &Slider::min_value)
      .Field("max_value", &Slider::max_value)
      .Field("value", &Slider::value)
      .Field("whole_numbers", &Slider::whole_numbers)
      .Field("direction", &Slider::direction)
      .Field("fill_rect", &Slider::fill_rect)
      .Field("handle_rect", &Slider::handle_rect)
      .Field("on_value_changed", &Slider::on_value_changed)
      .Operation("Set", static_cast<void (Slider::*)(float)>(&Slider::Set))
      .Operation("SetValueWithoutNotify", &Slider::SetValueWithoutNotify);
  // The std::function callbacks meant for code have no entry; only the bindable event lists do.
  // Text filled in through this member pointer does not pass through SetText, so no change event
  // fires, and InputField::OnLayout brings the label and the placeholder into line.
  RegisterComponent<InputField>("InputField")
      .Base<Selectable>()
      .Field("text", &InputField::text)
      .Field("text_component", &InputField::text_component)
      .Field("placeholder", &InputField::placeholder)
      .Field("character_limit", &InputField::character_limit)
      .Field("on_value_changed", &InputField::on_value_changed)
      .Field("on_end_edit", &InputField::on_end_edit);

  // scroll_sensitivity is canvas units per wheel notch, and deceleration_rate is the share of the
  // speed left after one second, so values nearer 1 glide longer. With vertical on, the wheel
  // never scrolls sideways, even if horizontal is on as well.
  RegisterComponent<ScrollRect>("ScrollRect")
      .Field("content", &ScrollRect::content)
      .Field("vertical", &ScrollRect::vertical)
      .Field("horizontal", &ScrollRect::horizontal)
      .Field("scroll_sensitivity", &ScrollRect::scroll_sensitivity)
      .Field("deceleration_rate", &ScrollRect::deceleration_rate)
      .Field("inertia", &ScrollRect::inertia);
  RegisterStruct<LayoutGroup>("LayoutGroup").Field("padding", &LayoutGroup::padding);
  RegisterComponent<VerticalLayoutGroup>("VerticalLayoutGroup")
      .Base<LayoutGroup>()
      .Field("spacing", &VerticalLayoutGroup::spacing)
      .Field("control_child_width", &VerticalLayoutGroup::control_child_width);
  // Spacing is a pair here, x between columns and y between rows, unlike the single number of the
  // vertical group. constraint_count matters only with FixedColumnCount, where anything below 1
  // counts as 1.
  RegisterComponent<GridLayoutGroup>("GridLayoutGroup")
      .Base<LayoutGroup>()
      .Field("cell_size", &GridLayoutGroup::cell_size)
      .Field("spacing", &GridLayoutGroup::spacing)
      .Field("constraint", &GridLayoutGroup::constraint)
      .Field("constraint_count", &GridLayoutGroup::constraint_count);
  // A negative preferred size means not set, while 0 is a real size that collapses the child. With
  // ignore_layout on, the preferred sizes have no effect in the group, as the child is skipped
  // before it is measured.
  RegisterComponent<LayoutElement>("LayoutElement")
      .Field("preferred_width", &LayoutElement::preferred_width)
      .Field("preferred_height", &LayoutElement::preferred_height)
      .Field("ignore_layout", &LayoutElement::ignore_layout);
  // Takes effect only beside an enabled layout group on the same object. Left at its defaults it
  // fits the height and leaves the width alone.
  RegisterComponent<ContentSizeFitter>("ContentSizeFitter")
      .Field("horizontal_fit", &ContentSizeFitter::horizontal_fit)
      .Field("vertical_fit", &ContentSizeFitter::vertical_fit);
}

}  // namespace bm::ui
