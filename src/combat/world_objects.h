#pragma once
// The small world components around destruction: destructibles that report (and remember) their
// destruction, the push that scatters debris, timed removal of effects, the distance switch of far
// buildings, and the pickups of hidden blocks.

#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace bm {

class destryctable : public Component {
 public:
  /// Key under which its destruction is remembered in the settings store.
  std::string des_id;
  bool destroy_action = false;
  /// The operation called, with the destroyed object, on every component of `action_target`.
  std::string action_name;
  Handle<Object> action_target;
  /// Remember the destruction under `des_id` and, at the next start of the game, come back destroyed.
  bool remember = false;

  /// With false: run the destruction notice and switch the object off. With true nothing happens.
  void LoadState(bool flag);

  void Start() override;
  void OnDestroy() override;

 private:
  void Notify();
};

/// On a spawned destroy or explosion effect: pushes every body at or below it away from its centre.
class explosion_forse : public Component {
 public:
  float forse = 10;
  void Start() override;
};

/// Removes its object `seconds` after it is made.
class time_destroy : public Component {
 public:
  float seconds = 2;
  void Start() override;
};

/// Switches its buildings off while the camera is 500 units or more away, and on again when it nears.
class castel_disabler : public Component {
 public:
  /// Its direct children when it is made, unless the template names them.
  std::vector<Handle<Object>> castels;
  void Awake() override;
  void Update(float dt) override;

 private:
  Handle<Object> rig_;
  bool rig_looked_up_ = false;
};

/// A hidden block lying in the world: the first creation that reaches it unlocks the block named like
/// the pickup's object in the catalogue, for good.
class pickup_item : public Component {
 public:
  bool unlocked = false;
  void OnTriggerEnter(Collider& other) override;
};

/// Unlocks the hidden block `name`: the catalogue's own unlock when a catalogue is in the scene (it
/// shows the entry and stores "hiden_" + name); without one the key is stored directly.
void UnlockHiddenBlock(Scene& scene, const std::string& name);

}  // namespace bm
