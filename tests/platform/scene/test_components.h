/*
 * Gives the tests components with a field of many kinds to fill from JSON, and with visible
 * effects to check. Lifecycle hooks of probe go through Log into the shared Journal, while Move
 * and Stop leave their result in public members.
 */
#pragma once
// Small components shared by the scene tests.

#include <string>
#include <vector>

#include "platform/scene/object.h"
#include "platform/scene/registry.h"

namespace bm::test {

/// Records every hook it receives into a shared journal.
struct Journal {
  // The list is created on first use and lives as long as the process. Nothing here empties it, so
  // a test that compares its whole content has to clear it first.
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
};

enum class Mode { Off, Slow, Fast };

struct Inner {
  int count = 0;
  Handle<Object> link;
};

class probe : public Component {
 public:
  std::string label = "probe";
  int number = 0;
  float speed = 1.0f;
  bool flag = false;
  Vec3 offset;
  Quat turn;
  Color tint;
  Mode mode = Mode::Off;
  std::vector<float> weights;
  std::vector<std::string> names;
  Handle<Object> target;
  std::vector<Handle<Object>> targets;
  Inner inner;
  EventList on_click;

  float received = 0;
  int moves = 0;

  void Awake() override { Log("Awake"); }
  void Start() override { Log("Start"); }
  void Update(float) override { Log("Update"); }
  void FixedUpdate(float) override { Log("FixedUpdate"); }
  void LateUpdate(float) override { Log("LateUpdate"); }
  void OnEnable() override { Log("OnEnable"); }
  void OnDisable() override { Log("OnDisable"); }
  void OnDestroy() override { Log("OnDestroy"); }

  void Move(float v) {
    received = v;
    ++moves;
  }
  // Resets the last value but keeps the count in moves.
  void Stop() { received = 0; }

 private:
  // Lines read "label.hook", for example "hub.Awake", so probes with different labels can be told
  // apart.
  void Log(const char* hook) { Journal::Lines().push_back(label + "." + hook); }
};

class other : public Component {
 public:
  int moves = 0;
  void Move(float) { ++moves; }
};

class quiet : public Component {};

}  // namespace bm::test
