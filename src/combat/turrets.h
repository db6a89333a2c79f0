#pragma once
// World objects that fight with the game's weapons and no player behind them: the automatic turret
// looks for an assembled creation nearby, turns its base and tilts its barrels toward it and starts its
// barrels one after another; the weapon holder keeps a hidden weapon behind destructible elements, tied
// to them by beams, and releases it when the last element falls. Both remember what was destroyed
// across restarts of the game (the settings store).

#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace bm {

class LineRenderer;
class weapon;

class turel : public Component {
 public:
  Handle<Object> y_axis;  ///< turned about the vertical (the base); child "base" when not given
  Handle<Object> x_axis;  ///< tilted (the barrels); child "base/barrels" when not given
  float max_x_angle = 60;
  float enemy_scan_time = 0.5f;
  float scan_radius = 20;
  float stvol_range = 0;
  int stvol_index = 0;
  float rotation_speed = 5;
  Handle<Object> target;
  Quat turel_rotation{0, 0, 0, 0};
  std::vector<Handle<weapon>> weapon_script;
  float enemy_scan_timer = 0;
  float stvol_timer = 0;

  void Awake() override;
  void Update(float dt) override;

  /// A proximity search of `scan_radius`: the first collider under an assembled creation becomes the
  /// target, which is told to every object of the turret ("SetTarget").
  void Scan();
  /// The pitch brought within ±max_x_angle of the horizontal (degrees in [0, 360)).
  float ClampPitch(float pitch) const;

 private:
  void Fire(float amount);
};

struct WeaponHolderElement {
  Handle<Object> obj;
  Handle<Object> connector;
  Handle<LineRenderer> line_effect;
};

class wepon_holder : public Component {
 public:
  std::string hidden_weapon;  ///< the template released; its object's name is a hidden block's
  std::vector<WeaponHolderElement> elements;
  Handle<Object> mulage_obj;
  Handle<Object> connector_obj;
  bool weapon_geted = false;

  void Start() override;
  void Update(float dt) override;

  /// Called by name by a destructible guard when it is destroyed.
  void DestroyGuard(Object* o);
  /// Called by name by a destructible element when it is destroyed.
  void ElementDestroyed(Object* o);
  bool released() const { return released_; }

 private:
  void Remember(Object* o);
  void Release();
  bool released_ = false;
  bool restoring_ = false;
};

}  // namespace bm
