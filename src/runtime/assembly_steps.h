#pragma once
// Steps that subsystems add to a creation's assembly. The core of the assembly (bodies grouped at the
// joint blocks, physics joints made, anchors dropped, bodies woken) lives in runtime; everything a
// later subsystem adds — forces finding their body, floats, sensors, damage receivers, knives,
// hitches, bombs, gyroscopes — registers a step here from its own folder, so runtime never names it.
//
// Steps run in `order`, lowest first; steps of equal order in the order they were registered. Those
// ordered below `kAssemblyBodiesWake` run while every body is still kinematic (right after the physics
// joints exist); the core's own step at `kAssemblyBodiesWake` makes them dynamic, and the rest run after
// it, just before the creation is marked assembled.

#include <functional>
#include <string>
#include <vector>

#include "platform/scene/object.h"

namespace bm {

class creation;

/// The documented places of the steps. Gaps leave room for steps in between.
namespace assembly_order {
inline constexpr int kForces = 100;  ///< fly_force, then wing, then force find their body
inline constexpr int kWings = 110;
inline constexpr int kForce = 120;
inline constexpr int kFloating = 200;  ///< floating blocks, then water_skrew
inline constexpr int kWaterScrew = 210;
inline constexpr int kSensors = 300;     ///< sensor_button gets its creation
inline constexpr int kBodiesWake = 500;  ///< the core wakes the bodies here
inline constexpr int kDamage = 600;      ///< creation_damage on every body but the root
inline constexpr int kKnives = 700;      ///< collision damage for bodies with knives
inline constexpr int kHitches = 800;
inline constexpr int kBombs = 900;
inline constexpr int kGyroscopes = 1000;
inline constexpr int kDeregabl = 1100;
}  // namespace assembly_order

inline constexpr int kAssemblyBodiesWake = assembly_order::kBodiesWake;

/// Whether a component is of a kind that a step asks for; `IsA<T>` answers for a type.
using ComponentTest = bool (*)(Component*);
template <class T>
bool IsA(Component* c) {
  return ComponentCast<T>(c) != nullptr;
}

/// A step is handed the components of the kinds it asked for: every one on an active object below the
/// creation (the creation's own object included) that is not destroyed already (the anchors are),
/// depth-first, in the order of each object's components. All steps share one walk of the tree, taken
/// after the physics joints exist and before the first step runs; so a step must not add components
/// of a kind that a later step asks for (none does: steps add damage receivers and fixed joints, and
/// set flags).
using AssemblyStepFn = std::function<void(creation&, const std::vector<Component*>&)>;

struct AssemblyStep {
  int order = 0;
  std::string name;  ///< for logs and tests
  std::vector<ComponentTest> wants;
  AssemblyStepFn run;
};

/// Adds a step; call it from a BM_REGISTER block of the subsystem that owns the step.
void RegisterAssemblyStep(int order, std::string name, std::vector<ComponentTest> wants, AssemblyStepFn run);

/// Every registered step, sorted by order (stable).
const std::vector<AssemblyStep>& AssemblySteps();

/// Walks the creation's tree once and runs every registered step in order.
void RunAssemblySteps(creation& c);

}  // namespace bm
