#include "runtime/assembly_steps.h"

#include <algorithm>
#include <cstdint>

#include "model/creation.h"

namespace bm {

namespace {

std::vector<AssemblyStep>& Steps() {
  static std::vector<AssemblyStep> steps;
  return steps;
}

/// One walk of a creation's tree for every step: each component is tested once per concrete type
/// (which steps want that type is remembered by the type's number) and handed to those steps' lists.
class StepWalk {
 public:
  explicit StepWalk(const std::vector<AssemblyStep>& steps) : steps_(steps), found_(steps.size()) {}

  /// Depth-first from `root`, each object's components before its children.
  void Walk(const Object& root) {
    std::vector<const Object*> stack{&root};
    while (!stack.empty()) {
      const Object& o = *stack.back();
      stack.pop_back();
      // Objects destroyed this frame (the anchors) are not made ready.
      if (!o.active_in_hierarchy() || o.destroy_pending()) continue;
      for (const auto& c : o.components()) {
        if (!c) continue;
        const std::vector<uint32_t>& to = StepsWanting(c.get());
        for (uint32_t s : to) found_[s].push_back(c.get());
      }
      const auto& children = o.children();
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(it->get());
    }
  }
  const std::vector<Component*>& Found(size_t step) const { return found_[step]; }

 private:
  const std::vector<uint32_t>& StepsWanting(Component* c) {
    uint32_t kind = c->kind();
    if (kind == 0) {  // not attached through an object: no number to remember it by
      scratch_ = Test(c);
      return scratch_;
    }
    if (kind >= by_kind_.size()) {
      by_kind_.resize(kind + 1);
      known_.resize(kind + 1, false);
    }
    if (!known_[kind]) {
      by_kind_[kind] = Test(c);
      known_[kind] = true;
    }
    return by_kind_[kind];
  }
  std::vector<uint32_t> Test(Component* c) const {
    std::vector<uint32_t> to;
    for (size_t s = 0; s < steps_.size(); ++s)
      for (ComponentTest t : steps_[s].wants)
        if (t && t(c)) {
          to.push_back(static_cast<uint32_t>(s));
          break;
        }
    return to;
  }

  const std::vector<AssemblyStep>& steps_;
  std::vector<std::vector<Component*>> found_;
  std::vector<std::vector<uint32_t>> by_kind_;
  std::vector<bool> known_;
  std::vector<uint32_t> scratch_;
};

}  // namespace

void RegisterAssemblyStep(int order, std::string name, std::vector<ComponentTest> wants, AssemblyStepFn run) {
  std::vector<AssemblyStep>& steps = Steps();
  AssemblyStep step{order, std::move(name), std::move(wants), std::move(run)};
  auto at =
      std::upper_bound(steps.begin(), steps.end(), order, [](int o, const AssemblyStep& s) { return o < s.order; });
  steps.insert(at, std::move(step));
}

const std::vector<AssemblyStep>& AssemblySteps() { return Steps(); }

void RunAssemblySteps(creation& c) {
  // Copy the list: a step may register another (it runs from the next assembly on).
  const std::vector<AssemblyStep> steps = Steps();
  StepWalk walk(steps);
  walk.Walk(*c.object());
  for (size_t i = 0; i < steps.size(); ++i)
    if (steps[i].run) steps[i].run(c, walk.Found(i));
}

}  // namespace bm
