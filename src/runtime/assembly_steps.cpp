#include "runtime/assembly_steps.h"

#include <algorithm>

namespace bm {

namespace {

std::vector<AssemblyStep>& Steps() {
  static std::vector<AssemblyStep> steps;
  return steps;
}

}  // namespace

void RegisterAssemblyStep(int order, std::string name, AssemblyStepFn run) {
  std::vector<AssemblyStep>& steps = Steps();
  AssemblyStep step{order, std::move(name), std::move(run)};
  auto at =
      std::upper_bound(steps.begin(), steps.end(), order, [](int o, const AssemblyStep& s) { return o < s.order; });
  steps.insert(at, std::move(step));
}

const std::vector<AssemblyStep>& AssemblySteps() { return Steps(); }

void RunAssemblySteps(creation& c, int from, int to) {
  // Copy the list: a step may register another (it runs from the next assembly on).
  const std::vector<AssemblyStep> steps = Steps();
  for (const AssemblyStep& s : steps)
    if (s.order >= from && s.order < to && s.run) s.run(c);
}

}  // namespace bm
