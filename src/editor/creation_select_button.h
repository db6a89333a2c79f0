#pragma once
// The floating button of one creation on the creations screen: it hovers over the creation's root
// block, picks the creation for editing, and offers to remove it.

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace bm {

class creation;

class creation_select_button : public Component {
 public:
  Handle<creation> target;
  Handle<Object> folow_target;  ///< the creation's root block
  Handle<Object> root_rect;     ///< the creations screen
  Vec3 screen_pos;
  Vec2 pos_in_rect;
  Handle<Object> self_rect;

  void Init(Object* follow, creation* cr, Object* rect);
  void LateUpdate(float dt) override;
  void Click();
  void RemoveCreation();

 private:
  /// Keeps the button below the top bar, on the screen, and off the buttons placed before it.
  void KeepClearOfBars(Object* self);
  Vec2 shown_pos_;       ///< where the button stands this frame
  bool placed_ = false;  ///< shown_pos_ is this frame's
};

}  // namespace bm
