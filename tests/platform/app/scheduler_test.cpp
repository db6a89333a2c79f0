/*
 * Feeds an App frames of chosen length and checks when deferred work runs within and across them.
 * Callbacks, coroutine sequences and results posted by threads write to a log or counter owned by
 * the test, so timing becomes a plain comparison after each frame. Small components act as probes
 * and, in their first update, as the place from which work is scheduled. The last test turns from
 * tasks to the clock and counts fixed steps against game time.
 */
#include "platform/app/scheduler.h"

#include <algorithm>
#include <functional>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "platform/app/app.h"

namespace bm {
namespace {

// Logs its updates; on its first update it runs `first` (work scheduled from inside a frame).
class Recorder : public Component {
 public:
  std::vector<std::string>* log = nullptr;
  std::function<void()> first;
  void Update(float) override {
    if (log) log->push_back("update");
    // `first` is emptied before the call, so it runs once only, even if the work leads back here.
    if (first) std::exchange(first, nullptr)();
  }
  void LateUpdate(float) override {
    if (log) log->push_back("late");
  }
};

// Runs at once up to its first wait. The log is held by reference across the waits, so it must
// outlive the sequence.
Sequence Steps(std::vector<std::string>& log) {
  log.push_back("seq start");
  co_await NextFrame();
  log.push_back("seq next frame");
  co_await WaitSeconds{0.1f};
  log.push_back("seq after 0.1");
  co_await EndOfFrame();
  log.push_back("seq end of frame");
}

Sequence Owned(Component* owner, int& steps) {
  // Ties the sequence to the component without pausing it: the first count happens during the call
  // itself.
  co_await Owner{owner};
  ++steps;
  co_await WaitSeconds{0.05f};
  ++steps;
}

TEST(SchedulerTest, RunsEachKindOfTaskAtItsPointInTheFrame) {
  App app;
  std::vector<std::string> log;
  auto* rec = app.scene().CreateObject("r")->AddComponent<Recorder>();
  rec->log = &log;
  Scheduler& s = app.scheduler();
  rec->first = [&] {
    s.EndOfFrame([&] { log.push_back("end of frame"); });
    s.NextFrame([&] { log.push_back("next frame"); });
    s.After(0.1f, [&] { log.push_back("after 0.1"); });
  };

  app.Frame(0.02f);
  EXPECT_EQ(log, (std::vector<std::string>{"update", "late", "end of frame"}));
  log.clear();
  app.Frame(0.02f);
  // Next-frame work runs between Update and LateUpdate.
  EXPECT_EQ(log, (std::vector<std::string>{"update", "next frame", "late"}));
  log.clear();
  app.RunFrames(3, 0.02f);  // 0.1 s after frame 1, which asked at 0.02
  EXPECT_EQ(std::count(log.begin(), log.end(), "after 0.1"), 0);
  log.clear();
  // Asked at 0.02, due at 0.12: the sixth frame of 0.02 s gets there.
  app.Frame(0.02f);
  EXPECT_EQ(log, (std::vector<std::string>{"update", "after 0.1", "late"}));
}

TEST(SchedulerTest, SequencesWaitAndStopWithTheirOwner) {
  App app;
  std::vector<std::string> log;
  auto* rec = app.scene().CreateObject("r")->AddComponent<Recorder>();
  rec->first = [&] { Steps(log); };
  app.Frame(0.02f);
  EXPECT_EQ(log, (std::vector<std::string>{"seq start"})) << "next frame is not this frame";
  app.Frame(0.02f);
  EXPECT_EQ(log.back(), "seq next frame");
  // The wait began in frame 2, at 0.04, and ends at 0.14; these four frames reach only 0.12.
  app.RunFrames(4, 0.02f);
  EXPECT_EQ(log.back(), "seq next frame");
  app.Frame(0.02f);
  EXPECT_EQ(log.back(), "seq end of frame") << "0.1 s after the wait began, then at the end of that frame";
  EXPECT_EQ(log.size(), 4u);

  int steps = 0;
  Object* o = app.scene().CreateObject("owner");
  Owned(o->AddComponent<Recorder>(), steps);
  EXPECT_EQ(steps, 1);
  app.scene().Destroy(o);
  // Five frames make 0.1 s, well past the 0.05 s wait, so only the owner's end can have stopped
  // it.
  app.RunFrames(5, 0.02f);
  EXPECT_EQ(steps, 1) << "the owner went first";
}

TEST(SchedulerTest, WorkerResultsArriveOnTheGameThread) {
  App app;
  std::thread::id game = std::this_thread::get_id();
  std::vector<std::thread::id> seen;
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i)
    workers.emplace_back([&] { app.scheduler().Post([&] { seen.push_back(std::this_thread::get_id()); }); });
  // After the joins all four posts are queued. The vector needs no lock, as only the game thread
  // appends to it.
  for (auto& w : workers) w.join();
  EXPECT_TRUE(seen.empty()) << "nothing runs before the frame's task phase";
  app.Frame(0.02f);
  ASSERT_EQ(seen.size(), 4u);
  for (auto id : seen) EXPECT_EQ(id, game);
}

class StepCounter : public Component {
 public:
  int fixed = 0, updates = 0;
  void FixedUpdate(float dt) override {
    // The step length stays 0.02 whatever the frame's length or the time scale; only the number of
    // steps varies.
    EXPECT_FLOAT_EQ(dt, 0.02f);
    ++fixed;
  }
  void Update(float) override { ++updates; }
};

TEST(ClockTest, FixedStepsFollowGameTimeAndAreCapped) {
  App app;
  int physics = 0;
  app.physics_step = [&](Scene&, float) { ++physics; };
  auto* c = app.scene().CreateObject("c")->AddComponent<StepCounter>();
  app.Frame(0.05f);  // two steps, 0.01 s carried over
  EXPECT_EQ(c->fixed, 2);
  app.Frame(0.01f);  // the carried 0.01 makes a third
  EXPECT_EQ(c->fixed, 3);
  EXPECT_EQ(physics, 3);
  app.clock().time_scale = 0.5f;
  // At half speed 0.04 s is 0.02 s of game time, so one step.
  app.Frame(0.04f);
  EXPECT_EQ(c->fixed, 4);
  app.clock().time_scale = 1;
  app.Frame(10.0f);  // a long stall: cut and capped
  EXPECT_LE(c->fixed, 4 + app.clock().max_steps_per_frame);
  EXPECT_EQ(c->updates, 4);
  // The 10 s frame adds only a third of a second, after 0.05, 0.01 and the halved 0.04.
  EXPECT_NEAR(app.clock().time, 0.05 + 0.01 + 0.02 + 1.0 / 3.0, 1e-5);
}

}  // namespace
}  // namespace bm
