#pragma once
// A walker on the scene's navigation mesh: it goes to a destination, turning toward where it walks, and
// can be stopped and sent on again. Agents keep out of each other's way (the crowd).

#include "platform/scene/component.h"
#include "platform/scene/math.h"

namespace bm {

class NavWorld;

class nav_agent : public Component {
 public:
  float speed = 3.5f;              ///< greatest walking speed, units per second
  float angular_speed = 240;       ///< degrees per second of turning toward the walking direction
  float acceleration = 8;          ///< units per second squared
  float stopping_distance = 0.5f;  ///< stops this close to the destination
  float radius = 0.5f;
  float height = 2;
  bool is_stopped = false;  ///< a stopped agent keeps its destination and stands still

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update(float dt) override;

  /// Sends the agent toward `target`, snapped to the nearest reachable point of the mesh. False when the
  /// agent is not on the mesh (one log line until it is) or nothing near the target is walkable.
  bool SetDestination(Vec3 target);
  void Stop() { is_stopped = true; }
  void Resume() { is_stopped = false; }
  /// Forgets the destination.
  void ResetPath();

  bool on_mesh() const { return index_ >= 0; }
  bool has_path() const { return has_target_; }
  Vec3 destination() const { return destination_; }
  /// Distance left along the straight line to the destination's snapped point (0 without a path).
  float remaining_distance() const;
  Vec3 velocity() const;

 private:
  friend class NavWorld;
  void Place();
  void ApplyParams();
  void RequestMove();

  NavWorld* world_ = nullptr;
  int index_ = -1;  ///< crowd slot
  bool has_target_ = false;
  bool was_stopped_ = false;
  Vec3 destination_;
  float last_speed_ = -1;
  bool started_once_ = false;
  bool told_off_mesh_ = false;  ///< the "cannot walk" line was logged since the agent was last on the mesh
};

}  // namespace bm
