/*
 * Drives a real App and its Scene through gtest and checks what the object tree does from outside:
 * lookup, poses, hook order, copying, messages, type searches and deletion. Components made for
 * the tests write lines such as "a.U" into the shared Journal, and the tests compare those lines
 * with the expected sequence. Destruction is watched from two sides: handles tell when an object
 * stops being reachable, and a counter of live instances tells when its memory is given back.
 * Destroy only marks, so a test must run a frame or FlushDestroyed before it can expect objects to
 * be gone. Several tests compare a fast path with a plain one, such as AdoptAll with repeated
 * SetParent, instead of listing results by hand.
 */
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/app/app.h"
#include "platform/scene/test_components.h"

namespace bm {
namespace {

using test::Journal;
using test::probe;

// gtest builds a new fixture for each test, so each one starts with its own App and Scene. The
// Journal is reached through a static function and outlives the fixture, which is why SetUp has to
// empty it.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override { Journal::Lines().clear(); }
  App app;
  // Must stay declared after app: members are initialised in declaration order, and this reference
  // is taken from app.
  Scene& scene = app.scene();
};

// Object::Find takes a path below the object, without the object's own name, and ".." steps up to
// the parent. Scene::Find starts at the roots, so its path begins with a root's name, which is
// also the form Path returns. A path whose last part does not exist gives null, not the deepest
// object that matched.
TEST_F(SceneTest, FindsChildrenByNameAndPath) {
  Object* root = scene.CreateObject("constructor");
  Object* list = scene.CreateObject("objs_list", root);
  Object* cubes = scene.CreateObject("cubes", list);
  scene.CreateObject("wheels", list);

  EXPECT_EQ(root->Find("objs_list"), list);
  EXPECT_EQ(root->Find("objs_list/cubes"), cubes);
  EXPECT_EQ(cubes->Find("../wheels"), list->Find("wheels"));
  EXPECT_EQ(root->Find("objs_list/missing"), nullptr);
  EXPECT_EQ(scene.Find("constructor/objs_list/cubes"), cubes);
  EXPECT_EQ(scene.Find("nothing"), nullptr);
  EXPECT_EQ(cubes->Path(), "constructor/objs_list/cubes");
}

// Checks both meanings of the second argument of SetParent: true keeps the world pose and
// recomputes the local one, false keeps the local numbers and lets the object jump in the world.
// The parent is moved, turned and scaled at once, so an error in the order of the three shows up.
TEST_F(SceneTest, ParentingKeepsTheWorldPoseOrTheLocalOne) {
  Object* a = scene.CreateObject("a");
  a->SetPosition({10, 0, 0});
  a->SetRotation(Quat::Euler(0, 90, 0));
  a->SetLocalScale({2, 2, 2});
  Object* b = scene.CreateObject("b");
  b->SetPosition({10, 0, 5});

  b->SetParent(a, true);
  EXPECT_NEAR(Distance(b->position(), {10, 0, 5}), 0, 1e-4);
  // Seen from a (turned 90° about Y, scale 2), world +Z 5 is local -X 2.5.
  EXPECT_NEAR(b->local_position().x, -2.5f, 1e-4);
  EXPECT_NEAR(Distance(a->InverseTransformPoint(a->TransformPoint({1, 2, 3})), {1, 2, 3}), 0, 1e-4);
  // A direction is turned but not scaled: +Z becomes +X with length 1, although a has scale 2.
  EXPECT_NEAR(Distance(a->TransformDirection({0, 0, 1}), {1, 0, 0}), 0, 1e-5);

  Object* c = scene.CreateObject("c");
  c->SetLocalPosition({1, 0, 0});
  c->SetParent(a, false);
  EXPECT_EQ(c->local_position(), Vec3(1, 0, 0));
  // Local (1, 0, 0) is scaled to (2, 0, 0), turned 90° about Y to (0, 0, -2), and then shifted by
  // a's position (10, 0, 0).
  EXPECT_NEAR(Distance(c->position(), {10, 0, -2}), 0, 1e-4);

  // Pose set at once under the turned, scaled parent: as set in two calls, and its child follows.
  Object* d = scene.CreateObject("d", c);
  d->SetLocalPosition({0, 1, 0});
  b->SetPosition({3, 4, 5});
  b->SetRotation(Quat::Euler(10, 20, 30));
  c->SetPositionAndRotation({3, 4, 5}, Quat::Euler(10, 20, 30));
  // Exact equality, with no tolerance: b gets its pose from two calls and c from one, and both
  // must store the same local values under the same parent.
  EXPECT_EQ(c->local_position(), b->local_position());
  EXPECT_EQ(c->local_rotation(), b->local_rotation());
  EXPECT_NEAR(Distance(d->position(), c->TransformPoint({0, 1, 0})), 0, 1e-5);
  // d sits 1 above c in local units, but c inherits scale 2 from a, so the offset is 2 before it
  // is turned by c's world rotation.
  EXPECT_NEAR(Distance(d->position(), Vec3{3, 4, 5} + Quat::Euler(10, 20, 30) * Vec3{0, 2, 0}), 0, 1e-4);
}

// Compares the rotations, not the angles, because different triples can describe the same turn;
// for example 300° and -60° about one axis are equal.
TEST_F(SceneTest, EulerAnglesRoundTrip) {
  for (Vec3 e : {Vec3{10, 20, 30}, Vec3{0, 270, 0}, Vec3{300, 45, 10}, Vec3{0, 0, 90}}) {
    Quat q = Quat::Euler(e);
    EXPECT_LT(Angle(Quat::Euler(q.EulerAngles()), q), 0.01f) << e.x << " " << e.y << " " << e.z;
  }
}

// Destroy leaves the tree whole until the frame ends; then the hooks run children first, and the
// handles to the parent, the child and the component all go empty.
TEST_F(SceneTest, DestroyTakesEffectAtTheEndOfTheFrame) {
  Object* parent = scene.CreateObject("parent");
  Object* child = scene.CreateObject("child", parent);
  auto* pp = parent->AddComponent<probe>();
  pp->label = "parent";
  auto* cp = child->AddComponent<probe>();
  cp->label = "child";
  // Handles are kept because the raw pointers may no longer be read after the frame, while a
  // handle can still be tested and then gives false.
  Handle<Object> hp = parent, hc = child;
  Handle<probe> hcomp = cp;

  scene.Destroy(parent);
  EXPECT_TRUE(hp && hc && hcomp) << "still there until the frame ends";
  Journal::Lines().clear();
  app.Frame(0.01f);
  EXPECT_FALSE(hp);
  EXPECT_FALSE(hc);
  EXPECT_FALSE(hcomp);
  std::vector<std::string> destroys;
  for (auto& l : Journal::Lines())
    if (l.find("OnDestroy") != std::string::npos) destroys.push_back(l);
  EXPECT_EQ(destroys, (std::vector<std::string>{"child.OnDestroy", "parent.OnDestroy"}));
  EXPECT_TRUE(scene.roots().empty());
}

// Counts the live instances, so that a test sees when destroyed objects are really deleted.
struct counted : Component {
  // One counter for the whole test program. The tests that expect exactly 5000 rely on it being
  // back at zero when they start, so instances from earlier tests must have been deleted by then.
  static inline int alive = 0;
  counted() { ++alive; }
  ~counted() override { --alive; }
};

// Separates two moments: at the end of the frame the objects are unreachable and detached from
// their parent, while their memory is released over later frames. Here 5000 small trees are
// destroyed one by one; the test after this covers one large tree.
TEST_F(SceneTest, ThousandsDestroyedAtOnceReadAsGoneAtOnceAndAreDeletedOverTheNextFrames) {
  std::vector<Handle<Object>> objects;
  std::vector<Handle<counted>> parts;
  Object* holder = scene.CreateObject("holder");
  for (int i = 0; i < 5000; ++i) {
    Object* o = scene.CreateObject("anchor", holder);
    Object* mark = scene.CreateObject("mark", o);
    parts.emplace_back(mark->AddComponent<counted>());
    objects.emplace_back(o);
  }
  ASSERT_EQ(counted::alive, 5000);
  // The handles still give valid pointers throughout this loop, because nothing is removed before
  // the frame below.
  for (auto& h : objects) scene.Destroy(h.Get());
  app.Frame(0.01f);
  EXPECT_EQ(holder->child_count(), 0u);
  for (size_t i = 0; i < objects.size(); ++i) {
    ASSERT_FALSE(objects[i]) << i;
    ASSERT_FALSE(parts[i]) << i;
  }
  // New objects take the freed handle slots; the old handles stay empty.
  Object* fresh = scene.CreateObject("fresh");
  Handle<Object> hf = fresh;
  EXPECT_EQ(hf.Get(), fresh);
  for (auto& h : objects) ASSERT_FALSE(h);
  // The memory goes back a slice per frame, all of it within a few frames.
  EXPECT_GT(counted::alive, 0);
  app.RunFrames(10, 0.01f);
  EXPECT_EQ(counted::alive, 0);
  // A scene that ends with destroyed trees still waiting deletes them.
  for (int i = 0; i < 3000; ++i) scene.CreateObject("late", holder)->AddComponent<counted>();
  scene.Destroy(holder);
  app.Frame(0.01f);
  EXPECT_GT(counted::alive, 0);
  app.ResetScene("next");
  EXPECT_EQ(counted::alive, 0);
}

// The same promise for a single tree of 10001 objects: one Destroy call empties the handles to all
// of it at the frame end, yet the deletion is still spread out and not done in one go because
// there is only one root.
TEST_F(SceneTest, OneBigDestroyedTreeIsGoneAtTheFrameEndAndDeletedABranchAtATime) {
  // A creation's anchors, gathered under one object at assembly and destroyed as one tree.
  Object* holder = scene.CreateObject("anchors");
  std::vector<Handle<Object>> objects;
  std::vector<Handle<counted>> parts;
  for (int i = 0; i < 5000; ++i) {
    Object* o = scene.CreateObject("anchor", holder);
    Object* mark = scene.CreateObject("mark", o);
    parts.emplace_back(mark->AddComponent<counted>());
    objects.emplace_back(o);
    // True for i = 0, 2000 and 4000, so three branches get two probes each, which makes the six
    // OnDestroy lines expected below.
    if (i % 2000 == 0) {  // a few branches with hooks
      o->AddComponent<probe>()->label = "anchor" + std::to_string(i);
      mark->AddComponent<probe>()->label = "mark" + std::to_string(i);
    }
  }
  Handle<Object> hh = holder;
  scene.Destroy(holder);
  // Drops the Awake and OnEnable lines logged during the build, so that the count of six below is
  // taken from the destruction alone.
  Journal::Lines().clear();
  app.Frame(0.01f);
  auto destroys = [] {
    std::vector<std::string> out;
    for (auto& l : Journal::Lines())
      if (l.find("OnDestroy") != std::string::npos) out.push_back(l);
    return out;
  };
  // Each hook once, children first, at the end of the frame.
  EXPECT_EQ(destroys(),
            (std::vector<std::string>{"mark0.OnDestroy", "anchor0.OnDestroy", "mark2000.OnDestroy",
                                      "anchor2000.OnDestroy", "mark4000.OnDestroy", "anchor4000.OnDestroy"}));
  EXPECT_FALSE(hh);
  for (size_t i = 0; i < objects.size(); ++i) {
    ASSERT_FALSE(objects[i]) << i;
    ASSERT_FALSE(parts[i]) << i;
  }
  // Type searches must not find instances that are destroyed but still in memory, even when
  // inactive ones are asked for.
  EXPECT_TRUE(scene.FindObjectsOfType<counted>(true).empty());
  EXPECT_TRUE(scene.roots().empty());
  // Not all of it in the next frame: a slice per frame, then nothing is left.
  app.Frame(0.01f);
  EXPECT_GT(counted::alive, 0);
  EXPECT_LT(counted::alive, 5000);
  app.RunFrames(10, 0.01f);
  EXPECT_EQ(counted::alive, 0);
  EXPECT_EQ(destroys().size(), 6u) << "no hook runs again as the memory goes";
}

// Awake and OnEnable come first, Start waits for the first frame and runs before any update phase,
// and a frame of 0.02 s holds one FixedUpdate.
TEST_F(SceneTest, HooksRunInOrderWithStartBeforeTheFirstUpdate) {
  Object* o = scene.CreateObject("o");
  auto* p = o->AddComponent<probe>();
  app.Frame(0.02f);
  std::vector<std::string> expected = {"probe.Awake",       "probe.OnEnable", "probe.Start",
                                       "probe.FixedUpdate", "probe.Update",   "probe.LateUpdate"};
  EXPECT_EQ(Journal::Lines(), expected);

  Journal::Lines().clear();
  // An inactive object logs OnDisable once and nothing in the frame that follows.
  o->SetActive(false);
  app.Frame(0.02f);
  EXPECT_EQ(Journal::Lines(), (std::vector<std::string>{"probe.OnDisable"}));
  Journal::Lines().clear();
  o->SetActive(true);
  // Activation has already logged OnEnable when the component is switched off, so the pair appears
  // without an update between them. Awake and Start do not run a second time.
  p->set_enabled(false);
  app.Frame(0.02f);
  EXPECT_EQ(Journal::Lines(), (std::vector<std::string>{"probe.OnEnable", "probe.OnDisable"}));
}

// A hook-free component is called once per phase and then skipped; objects and components made
// during play still get every hook, in the frame after they are made.
struct quiet : Component {};
struct counter : Component {
  int updates = 0;
  void Update(float) override { ++updates; }
};

// Guards the skipping of hook-free components: an object whose only component was found to have no
// hooks must still get calls for a component added later. Both counters are added between frames,
// so two frames give exactly 2 updates each.
TEST_F(SceneTest, ObjectsMadeDuringPlayGetTheirHooksAndQuietOnesAreSkipped) {
  Object* a = scene.CreateObject("a");
  auto* q = a->AddComponent<quiet>();
  app.Frame(0.02f);
  app.Frame(0.02f);  // the phase order is built and quiet is known to have no hooks
  Object* b = scene.CreateObject("b");
  auto* later = b->AddComponent<counter>();
  auto* on_a = a->AddComponent<counter>();
  app.Frame(0.02f);
  app.Frame(0.02f);
  EXPECT_EQ(later->updates, 2);
  EXPECT_EQ(on_a->updates, 2);
  // Removing b must not disturb the calls to the counter on a, which goes from 2 to 3.
  scene.Destroy(b);
  app.Frame(0.02f);
  EXPECT_EQ(on_a->updates, 3);
  (void)q;
}

// Logs its phases as "name.F", "name.U", "name.L"; runs `once` in its next Update.
struct tracer : Component {
  std::string name;
  std::function<void()> once;
  void FixedUpdate(float) override { Log("F"); }
  void Update(float) override {
    Log("U");
    // The function is moved into a local before it runs, so it happens once and stays alive while
    // the callback changes the scene. A moved-from std::function has an unspecified value, hence
    // the explicit reset. "U" is logged before this, so the line stands ahead of the effects of
    // the change.
    if (auto f = std::move(once)) {
      once = nullptr;
      f();
    }
  }
  void LateUpdate(float) override { Log("L"); }
  void Log(const char* phase) { Journal::Lines().push_back(name + "." + phase); }
};
// Only a FixedUpdate of its own: its other phases drop it, the fixed one keeps it.
struct fixed_only : Component {
  void FixedUpdate(float) override { Journal::Lines().push_back("q.F"); }
};
// Adds a tracer to its object when it wakes.
struct adder : Component {
  void Awake() override { object()->AddComponent<tracer>()->name = "e"; }
};

// Runs a table of scene changes, each made from inside a's Update, and compares the calls of that
// frame and the next. This is the moment when the list of the current phase is being walked, so
// inserts, removals and moves can upset the walk.
TEST_F(SceneTest, ChangesMadeDuringAPhaseReachThePhasesAsTheyShould) {
  // The objects and tracers of the current case, handed to the callbacks so that one table can
  // serve scenes that are built anew each time.
  struct World {
    Object *a, *b, *c;
    tracer *ta, *tb, *tc;
  };
  // The two strings are whole frames, with the log lines joined by single spaces. The change falls
  // after a.U, so the fixed calls in the first string always show the old state.
  struct Case {
    const char* name;
    std::function<void(Scene&, World&)> during_a_update;
    const char* frame;                             // the frame of the change
    const char* next;                              // the frame after
    std::function<void(World&)> before = nullptr;  // before the phase lists are made
  };
  // The name is set after AddComponent returns, which works because a tracer logs nothing when it
  // wakes or is enabled.
  auto make = [](Object* o, const char* name) {
    auto* t = o->AddComponent<tracer>();
    t->name = name;
    return t;
  };
  // Rules behind the strings: something added or first enabled during Update misses that Update
  // and joins at LateUpdate; something disabled or deactivated drops out at once; something
  // destroyed keeps running until the frame ends; a move changes the order from the next phase on.
  // With "a component added", c2.L appears in the first frame, and c2.F and c2.U only in the
  // second.
  const Case cases[] = {
      {"nothing", [](Scene&, World&) {}, "a.F b.F q.F c.F a.U b.U c.U a.L b.L c.L",
       "a.F b.F q.F c.F a.U b.U c.U a.L b.L c.L"},
      {"a component added", [&](Scene&, World& w) { make(w.c, "c2"); }, "a.F b.F q.F c.F a.U b.U c.U a.L b.L c.L c2.L",
       "a.F b.F q.F c.F c2.F a.U b.U c.U c2.U a.L b.L c.L c2.L"},
      {"an object made", [&](Scene& s, World&) { make(s.CreateObject("d"), "d"); },
       "a.F b.F q.F c.F a.U b.U c.U a.L b.L c.L d.L", "a.F b.F q.F c.F d.F a.U b.U c.U d.U a.L b.L c.L d.L"},
      {"a later one disabled", [](Scene&, World& w) { w.tb->set_enabled(false); }, "a.F b.F q.F c.F a.U c.U a.L c.L",
       "a.F q.F c.F a.U c.U a.L c.L"},
      {"a later one disabled and enabled again",
       [](Scene&, World& w) {
         // Off and on again within one callback must cost b nothing: it was in the Update list
         // when the phase began, so b.U still runs, and runs once.
         w.tb->set_enabled(false);
         w.tb->set_enabled(true);
       },
       "a.F b.F q.F c.F a.U b.U c.U a.L b.L c.L", "a.F b.F q.F c.F a.U b.U c.U a.L b.L c.L"},
      {"a later object made inactive", [](Scene&, World& w) { w.b->SetActive(false); },
       "a.F b.F q.F c.F a.U c.U a.L c.L", "a.F q.F c.F a.U c.U a.L c.L"},
      {"a later one destroyed", [](Scene& s, World& w) { s.Destroy(w.tb); }, "a.F b.F q.F c.F a.U b.U c.U a.L b.L c.L",
       "a.F q.F c.F a.U c.U a.L c.L"},
      {"itself destroyed with its object", [](Scene& s, World& w) { s.Destroy(w.a); },
       "a.F b.F q.F c.F a.U b.U c.U a.L b.L c.L", "b.F q.F c.F b.U c.U b.L c.L"},
      {"the last moved first", [](Scene&, World& w) { w.c->SetSiblingIndex(0); },
       "a.F b.F q.F c.F a.U b.U c.U c.L a.L b.L", "c.F a.F b.F q.F c.U a.U b.U c.L a.L b.L"},
      {"the last moved first and then an object made",
       [&](Scene& s, World& w) {
         // The running Update keeps the order a, b, c; LateUpdate is the first phase to use c, a,
         // b. The new object d must land at the end of that changed order.
         w.c->SetSiblingIndex(0);
         make(s.CreateObject("d"), "d");
       },
       "a.F b.F q.F c.F a.U b.U c.U c.L a.L b.L d.L", "c.F a.F b.F q.F d.F c.U a.U b.U d.U c.L a.L b.L d.L"},
      {"a tree whose component adds another as it wakes",
       [](Scene& s, World&) {
         auto tree = Object::CreateDetached("e");
         tree->AddComponent<adder>();
         // The scene takes over ownership of the tree here. The tracer that adder creates in Awake
         // is not part of the tree as built, yet it must show up as e.L in this same frame.
         s.Adopt(std::move(tree));
       },
       "a.F b.F q.F c.F a.U b.U c.U a.L b.L c.L e.L", "a.F b.F q.F c.F e.F a.U b.U c.U e.U a.L b.L c.L e.L"},
      {"a later object made inactive and active again",
       [](Scene&, World& w) {
         w.b->SetActive(false);
         w.b->SetActive(true);
       },
       "a.F b.F q.F c.F a.U b.U c.U a.L b.L c.L", "a.F b.F q.F c.F a.U b.U c.U a.L b.L c.L"},
      {"one disabled from the start enabled", [](Scene&, World& w) { w.tb->set_enabled(true); },
       "a.F q.F c.F a.U c.U a.L b.L c.L", "a.F b.F q.F c.F a.U b.U c.U a.L b.L c.L",
       [](World& w) { w.tb->set_enabled(false); }},
      {"one inactive from the start activated", [](Scene&, World& w) { w.b->SetActive(true); },
       "a.F q.F c.F a.U c.U a.L b.L c.L", "a.F b.F q.F c.F a.U b.U c.U a.L b.L c.L",
       [](World& w) { w.b->SetActive(false); }},
      {"a later object destroyed and an object made",
       [&](Scene& s, World& w) {
         // One removal and one insert in the same phase: b still gets its Update and LateUpdate in
         // this frame, d gets only LateUpdate, and the next frame has d without b.
         s.Destroy(w.b);
         make(s.CreateObject("d"), "d");
       },
       "a.F b.F q.F c.F a.U b.U c.U a.L b.L c.L d.L", "a.F q.F c.F d.F a.U c.U d.U a.L c.L d.L"},
      {"one that runs in another phase only destroyed", [](Scene& s, World&) { s.Destroy(s.Find("q")); },
       "a.F b.F q.F c.F a.U b.U c.U a.L b.L c.L", "a.F b.F c.F a.U b.U c.U a.L b.L c.L"},
      {"itself moved under a later object", [](Scene&, World& w) { w.a->SetParent(w.c); },
       "a.F b.F q.F c.F a.U b.U c.U b.L c.L a.L", "b.F q.F c.F a.F b.U c.U a.U b.L c.L a.L"},
      {"an earlier object moved under a later one with a component added to it",
       [&](Scene&, World& w) {
         // Order follows the tree, parent before child, and within an object the order in which
         // components were added. That gives c, b, b2 once b sits under c.
         make(w.b, "b2");
         w.b->SetParent(w.c);
       },
       "a.F b.F q.F c.F a.U b.U c.U a.L c.L b.L b2.L", "a.F q.F c.F b.F b2.F a.U c.U b.U b2.U a.L c.L b.L b2.L"},
      {"an object with hook-free parts moved first", [](Scene& s, World&) { s.Find("n")->SetSiblingIndex(0); },
       "a.F b.F q.F c.F a.U b.U c.U a.L b.L c.L", "a.F b.F q.F c.F a.U b.U c.U a.L b.L c.L"},
      {"a hook-free part moved under a later object then given a hook",
       [&](Scene& s, World& w) {
         // n holds only a hook-free component and appears in no phase so far, so its new place
         // must be known when it gets its first hook: n.L follows c.L, as a child follows its
         // parent.
         Object* n = s.Find("n");
         n->SetParent(w.c);
         make(n, "n");
       },
       "a.F b.F q.F c.F a.U b.U c.U a.L b.L c.L n.L", "a.F b.F q.F c.F n.F a.U b.U c.U n.U a.L b.L c.L n.L"},
      {"one that runs in another phase only moved last", [](Scene& s, World&) { s.Find("q")->SetSiblingIndex(4); },
       "a.F b.F q.F c.F a.U b.U c.U a.L b.L c.L", "a.F b.F c.F q.F a.U b.U c.U a.L b.L c.L"},
      {"a later one disabled and then moved first",
       [](Scene&, World& w) {
         // Moving a disabled component's object must not bring it back: b is missing from the rest
         // of this frame and from the next one.
         w.tb->set_enabled(false);
         w.b->SetSiblingIndex(0);
       },
       "a.F b.F q.F c.F a.U c.U a.L c.L", "a.F q.F c.F a.U c.U a.L c.L"},
      {"a later one moved first and enabled again",
       [](Scene&, World& w) {
         // c is off only while it is moved, so it keeps its turn in the running Update, after b,
         // and comes first from LateUpdate on.
         w.tc->set_enabled(false);
         w.c->SetSiblingIndex(0);
         w.tc->set_enabled(true);
       },
       "a.F b.F q.F c.F a.U b.U c.U c.L a.L b.L", "c.F a.F b.F q.F c.U a.U b.U c.L a.L b.L"},
      {"moved under a later object and destroyed",
       [](Scene& s, World& w) {
         // The destroyed object still gets its last LateUpdate, and at its new place after c, not
         // at the old one.
         w.b->SetParent(w.c);
         s.Destroy(w.b);
       },
       "a.F b.F q.F c.F a.U b.U c.U a.L c.L b.L", "a.F q.F c.F a.U c.U a.L c.L"},
      {"moved under a later object and made inactive",
       [](Scene&, World& w) {
         // a's own Update is the one running here. Going inactive removes a.L from this frame,
         // although the move alone would have put it after c.L.
         w.a->SetParent(w.c);
         w.a->SetActive(false);
       },
       "a.F b.F q.F c.F a.U b.U c.U b.L c.L", "b.F q.F c.F b.U c.U b.L c.L"},
      {"moved twice, the second into the first",
       [](Scene&, World& w) {
         // The second move goes into a subtree that has itself just moved, and gives the chain c,
         // a, b.
         w.a->SetParent(w.c);
         w.b->SetParent(w.a);
       },
       "a.F b.F q.F c.F a.U b.U c.U c.L a.L b.L", "q.F c.F a.F b.F c.U a.U b.U c.L a.L b.L"},
      {"a component added to the first object and then the last moved first",
       [&](Scene&, World& w) {
         make(w.a, "a2");
         w.c->SetSiblingIndex(0);
       },
       "a.F b.F q.F c.F a.U b.U c.U c.L a.L a2.L b.L", "c.F a.F a2.F b.F q.F c.U a.U a2.U b.U c.L a.L a2.L b.L"},
      {"an inactive one moved first and activated",
       [](Scene&, World& w) {
         // b was inactive when Update began, so it gets no b.U even though it now stands before a;
         // it first runs in LateUpdate, at the front.
         w.b->SetSiblingIndex(0);
         w.b->SetActive(true);
       },
       "a.F q.F c.F a.U c.U b.L a.L c.L", "b.F a.F q.F c.F b.U a.U c.U b.L a.L c.L",
       [](World& w) { w.b->SetActive(false); }},
      {"moved under a later object with a hook-free part given a hook",
       [&](Scene& s, World& w) {
         // Moves a past n and then gives n its first hook, so a moved entry and a new one must be
         // sorted in together: c, a, n.
         w.a->SetParent(w.c);
         make(s.Find("n"), "n");
       },
       "a.F b.F q.F c.F a.U b.U c.U b.L c.L a.L n.L", "b.F q.F c.F a.F n.F b.U c.U a.U n.U b.L c.L a.L n.L"},
      {"a child moved under a later object with others at once",
       [](Scene& s, World& w) {
         // In this case b starts as a child of a, and it moves together with n, which has no hooks
         // and so must leave no trace in the log.
         w.c->AdoptAll({w.b, s.Find("n")});
       },
       "a.F b.F q.F c.F a.U b.U c.U a.L c.L b.L", "a.F q.F c.F b.F a.U c.U b.U a.L c.L b.L",
       [](World& w) { w.b->SetParent(w.a); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case gets a fresh scene, and from here on the callbacks and the frame runner use s, not
    // the fixture's scene member.
    Scene& s = app.ResetScene(k.name);
    World w;
    w.a = s.CreateObject("a");
    w.b = s.CreateObject("b");
    // This component is added before the tracers, yet q.F is expected between b.F and c.F: the
    // calls follow the position in the tree, not the time of adding.
    s.CreateObject("q")->AddComponent<fixed_only>();
    w.c = s.CreateObject("c");
    s.CreateObject("n")->AddComponent<quiet>();
    w.ta = make(w.a, "a");
    w.tb = make(w.b, "b");
    w.tc = make(w.c, "c");
    // Has to run before the first frame, so that the phase lists are built with the component
    // already disabled, inactive or re-parented.
    if (k.before) k.before(w);
    // Runs the phases directly, without App::Frame, so that exactly one of each happens. The flush
    // belongs to the frame too: without it, a destroyed component would still be there for the
    // second string.
    auto frame = [&] {
      Journal::Lines().clear();
      s.RunFixedUpdate(0.02f);
      s.RunUpdate(0.02f);
      s.RunLateUpdate(0.02f);
      s.FlushDestroyed();
      std::string out;
      for (auto& l : Journal::Lines()) out += (out.empty() ? "" : " ") + l;
      return out;
    };
    frame();
    frame();  // the phase lists are made, and the idle phases known
    // Set only after the two warm-up frames, so the change meets lists that already exist. tracer
    // clears it after one use, so the second measured frame runs without a change.
    w.ta->once = [&] { k.during_a_update(s, w); };
    EXPECT_EQ(frame(), k.frame);
    EXPECT_EQ(frame(), k.next);
  }
}

// Adding a component to an inactive object logs nothing; Awake and OnEnable are caught up inside
// SetActive, without waiting for a frame.
TEST_F(SceneTest, InactiveObjectsWakeWhenActivated) {
  Object* o = scene.CreateObject("o");
  o->SetActive(false);
  o->AddComponent<probe>();
  EXPECT_TRUE(Journal::Lines().empty());
  o->SetActive(true);
  EXPECT_EQ(Journal::Lines(), (std::vector<std::string>{"probe.Awake", "probe.OnEnable"}));
}

// Fills the probe's fields with values that can be told apart, so a field that is not copied shows
// up. References are the delicate part: those pointing into the template must point to the
// matching object in the copy, the others must stay as they are.
TEST_F(SceneTest, InstantiateCopiesEveryFieldAndChildAndRemapsInnerReferences) {
  auto tmpl = Object::CreateDetached("block");
  tmpl->set_tag("Block");
  tmpl->set_layer(8);
  Object* part = tmpl->AddChild(Object::CreateDetached("part"));
  part->SetLocalPosition({0, 1, 0});
  Object* outside = scene.CreateObject("outside");
  auto* p = tmpl->AddComponent<probe>();
  p->label = "copy";
  p->number = 7;
  p->speed = 2.5f;
  p->flag = true;
  p->offset = {1, 2, 3};
  p->turn = Quat::Euler(0, 90, 0);
  p->tint = {0.1f, 0.2f, 0.3f, 0.4f};
  p->mode = test::Mode::Fast;
  p->weights = {1, 2};
  p->names = {"a", "b"};
  p->target = part;
  // One reference to the template's own root and one to an object outside it, in the same list, so
  // both rules are tested on elements of a vector.
  p->targets = {tmpl.get(), outside};
  p->inner = {3, part};
  p->received = 99;  // not a field: not copied
  part->AddComponent<test::other>();

  Object* copy = scene.Instantiate(*tmpl, {5, 0, 0}, Quat::Identity());
  auto* q = copy->GetComponent<probe>();
  ASSERT_NE(q, nullptr);
  Object* copied_part = copy->Find("part");
  ASSERT_NE(copied_part, nullptr);
  EXPECT_EQ(copy->tag(), "Block");
  EXPECT_EQ(copy->layer(), 8);
  // The part keeps its local (0, 1, 0) below a copy placed at (5, 0, 0), which gives (5, 1, 0).
  EXPECT_NEAR(Distance(copied_part->position(), {5, 1, 0}), 0, 1e-5);
  EXPECT_NE(copied_part->GetComponent<test::other>(), nullptr);
  EXPECT_EQ(q->label, "copy");
  EXPECT_EQ(q->number, 7);
  EXPECT_EQ(q->speed, 2.5f);
  EXPECT_TRUE(q->flag);
  EXPECT_EQ(q->offset, Vec3(1, 2, 3));
  EXPECT_EQ(q->turn, p->turn);
  EXPECT_EQ(q->tint, p->tint);
  EXPECT_EQ(q->mode, test::Mode::Fast);
  EXPECT_EQ(q->weights, p->weights);
  EXPECT_EQ(q->names, p->names);
  EXPECT_EQ(q->target.Get(), copied_part);
  EXPECT_EQ(q->targets[0].Get(), copy);
  EXPECT_EQ(q->targets[1].Get(), outside) << "references out of the template are kept";
  EXPECT_EQ(q->inner.count, 3);
  // The reference is nested in a struct field, so the remapping has to look inside structs and not
  // only at direct handle fields.
  EXPECT_EQ(q->inner.link.Get(), copied_part);
  EXPECT_EQ(q->received, 0);
  EXPECT_EQ(p->target.Get(), part) << "the template is untouched";
}

// SendMessage reaches the components of one object, BroadcastMessage also those of its active
// descendants. The result tells whether anything received the message: "Nobody" matches no
// component and gives false.
TEST_F(SceneTest, MessagesReachEveryMatchingComponentAndNothingElse) {
  Object* o = scene.CreateObject("o");
  auto* a = o->AddComponent<probe>();
  auto* b = o->AddComponent<probe>();
  auto* c = o->AddComponent<test::other>();
  o->AddComponent<test::quiet>();
  Object* child = scene.CreateObject("child", o);
  auto* d = child->AddComponent<probe>();
  Object* off = scene.CreateObject("off", o);
  auto* e = off->AddComponent<probe>();
  off->SetActive(false);

  EXPECT_TRUE(SendMessage(*o, "Move", 3));  // an int reaches a float operation
  EXPECT_EQ(a->received, 3.0f);
  EXPECT_EQ(b->received, 3.0f);
  EXPECT_EQ(c->moves, 1);
  EXPECT_EQ(d->moves, 0) << "SendMessage stays on the object";
  EXPECT_FALSE(SendMessage(*o, "Nobody"));

  EXPECT_TRUE(BroadcastMessage(*o, "Move", 1.5f));
  EXPECT_EQ(d->received, 1.5f);
  EXPECT_EQ(e->moves, 0) << "inactive objects receive nothing";
  // The count is 2 because the broadcast includes the object it starts from: one call from
  // SendMessage, one from here.
  EXPECT_EQ(c->moves, 2);

  EXPECT_TRUE(SendMessage(*o, "Stop"));
  EXPECT_EQ(a->received, 0);
}

// Results come parent first and then child by child, whatever the order of adding: pr is added
// last and is listed first.
TEST_F(SceneTest, ComponentSearchesFollowSceneOrder) {
  Object* root = scene.CreateObject("root");
  Object* a = scene.CreateObject("a", root);
  Object* a1 = scene.CreateObject("a1", a);
  Object* b = scene.CreateObject("b", root);
  auto* pa1 = a1->AddComponent<probe>();
  auto* pb = b->AddComponent<probe>();
  auto* pr = root->AddComponent<probe>();
  // Hides a1 too, which is not switched off itself but sits below a; so pa1 appears only when
  // inactive objects are asked for.
  a->SetActive(false);

  EXPECT_EQ(root->GetComponentsInChildren<probe>(), (std::vector<probe*>{pr, pb}));
  EXPECT_EQ(root->GetComponentsInChildren<probe>(true), (std::vector<probe*>{pr, pa1, pb}));
  EXPECT_EQ(a1->GetComponentInParent<probe>(), pa1) << "the object itself first";
  // a has no probe of its own, so the search climbs to root, and it does so although a is
  // inactive.
  EXPECT_EQ(a->GetComponentInParent<probe>(), pr);
  EXPECT_EQ(scene.FindObjectOfType<test::other>(), nullptr);
  EXPECT_EQ(scene.FindObjectsOfType<probe>().size(), 2u);
  EXPECT_EQ(scene.FindObjectsOfType<probe>(true).size(), 3u);
}

// A component whose Component part does not sit at its start, so a lookup must move the pointer.
struct Extra {
  virtual ~Extra() = default;
  int payload = 7;
};
class shifted : public Extra, public probe {};

// Lookups remember their answers, and this checks that what is remembered fits both the asked type
// and the component's real class. Extra is not a Component at all, so finding it means going
// through the full object.
TEST_F(SceneTest, LookupsFindComponentsThroughTheirBasesAndRememberNothingWrong) {
  Object* root = scene.CreateObject("root");
  Object* child = scene.CreateObject("child", root);
  auto* s = child->AddComponent<shifted>();
  auto* p = root->AddComponent<probe>();
  root->AddComponent<test::quiet>();
  // Asked twice: the second answer comes from what the first remembered.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(child->GetComponent<shifted>(), s);
    EXPECT_EQ(child->GetComponent<probe>(), static_cast<probe*>(s));
    EXPECT_EQ(child->GetComponent<Extra>(), static_cast<Extra*>(s));
    // Reading the field shows that the pointer was really moved to the Extra part; an unadjusted
    // one would read other bytes.
    EXPECT_EQ(child->GetComponent<Extra>()->payload, 7);
    EXPECT_EQ(child->GetComponent<test::other>(), nullptr);
    EXPECT_EQ(root->GetComponent<shifted>(), nullptr) << "a plain probe is not a shifted one";
    EXPECT_EQ(root->GetComponentsInChildren<probe>(), (std::vector<probe*>{p, static_cast<probe*>(s)}));
    // The two components on root and the one on child; shifted counts once although it has two
    // bases.
    EXPECT_EQ(root->GetComponentsInChildren<Component>().size(), 3u);
  }
}

// The scene answers "all components of a type" from its own lists; whatever happened to the tree,
// the answer is the walk's: the same components, in the same order.
template <class T>
std::vector<T*> Walk(const Scene& scene, bool include_inactive) {
  std::vector<T*> out;
  // The call appends to out, so the roots' results line up in scene order.
  for (auto& r : scene.roots()) r->GetComponentsInChildren<T>(out, include_inactive);
  return out;
}

// Runs `on_destroy` from its OnDestroy hook.
struct looker : Component {
  std::function<void()> on_destroy;
  // Does nothing until a function is set, so the component can be added first and given its work
  // afterwards.
  void OnDestroy() override {
    if (on_destroy) on_destroy();
  }
};

// Changes the scene step by step, and after each step compares the scene's answer with Walk for
// three types, with and without inactive objects. shifted derives from probe, so it must appear in
// the answers for both.
TEST_F(SceneTest, FindingAllOfATypeMatchesTheWalkThroughChanges) {
  Object* root = scene.CreateObject("root");
  Object* a = scene.CreateObject("a", root);
  Object* b = scene.CreateObject("b", root);
  auto check = [&](const char* step) {
    for (bool inactive : {false, true}) {
      EXPECT_EQ(scene.FindObjectsOfType<probe>(inactive), Walk<probe>(scene, inactive)) << step;
      EXPECT_EQ(scene.FindObjectsOfType<shifted>(inactive), Walk<shifted>(scene, inactive)) << step;
      EXPECT_EQ(scene.FindObjectsOfType<test::quiet>(inactive), Walk<test::quiet>(scene, inactive)) << step;
    }
  };
  b->AddComponent<probe>();
  a->AddComponent<shifted>();
  root->AddComponent<test::quiet>();
  a->AddComponent<probe>();
  check("added in another order than the tree's");
  // The probes on a and b plus the shifted one, which is also a probe.
  EXPECT_EQ(scene.FindObjectsOfType<probe>().size(), 3u);

  auto tmpl = Object::CreateDetached("tmpl");
  tmpl->AddComponent<probe>();
  tmpl->AddChild(Object::CreateDetached("inner"))->AddComponent<probe>();
  Object* copy = scene.Instantiate(*tmpl, a);
  scene.Instantiate(*tmpl);
  check("copies entered");

  a->SetActive(false);
  check("a branch inactive");
  a->SetActive(true);
  // b goes into the copy, which is below a, and a then becomes a root. A whole branch changes its
  // place in the order at once, and the later Destroy(a) takes b along.
  b->SetParent(copy);
  a->SetParent(nullptr);
  check("re-parented");

  scene.Destroy(copy->GetComponent<probe>());
  scene.FlushDestroyed();
  check("a component destroyed");
  scene.Destroy(a);
  scene.FlushDestroyed();
  check("a tree destroyed");
  EXPECT_EQ(scene.FindObjectsOfType<probe>().size(), 2u) << "the root copy's two";

  // Past the count that is sorted, the walk answers; both ways agree.
  for (int i = 0; i < 80; ++i) scene.CreateObject("many", i % 2 ? root : nullptr)->AddComponent<probe>();
  check("many");

  // Trees going in one flush: a hook in the middle of it sees the ones gone before it gone and the
  // rest still there, and what comes after finds the lists whole.
  std::vector<Object*> going;
  // Even numbers become roots and odd ones children of root, so the flush removes entries from
  // different places in the order.
  for (int i = 0; i < 6; ++i) {
    going.push_back(scene.CreateObject("going", i % 2 ? root : nullptr));
    going.back()->AddComponent<probe>();
  }
  // The lambda holds check by reference and runs inside FlushDestroyed, in the middle of the
  // removals, while this function is still active.
  going[3]->AddComponent<looker>()->on_destroy = [&] { check("looked up while others go"); };
  for (Object* o : going) scene.Destroy(o);
  scene.Destroy(root->GetComponent<test::quiet>());
  scene.FlushDestroyed();
  check("many destroyed in one flush");
  Object* late = scene.CreateObject("late", root);
  late->AddComponent<test::quiet>();
  late->AddComponent<probe>();
  check("added after the flush");
  scene.Destroy(late);
  scene.FlushDestroyed();
  check("and destroyed again");
}

// Moving many objects at once lands every one where one-by-one moves would: same world poses, same
// order of children, old parents keeping the rest in order.
TEST_F(SceneTest, AdoptingManyMatchesMovingThemOneByOne) {
  struct Case {
    const char* name;
    std::vector<int> movers;  // indices into the tree below; 0 is the new parent's own parent
  };
  // The tree: 0 creation { 1 holder, 2 a { 3 a1 }, 4 b (scaled) { 7 b1 }, 5 c, 6 d (inactive) }.
  const Case cases[] = {
      {"siblings out of order", {5, 2, 4}},
      {"an object and its child", {2, 3}},
      {"a child before its parent", {3, 2}},
      {"one already there and the holder itself", {1, 4, 1}},
      {"an ancestor of the holder goes alone", {0, 4}},
      {"an inactive one", {6, 5}},
      {"a child of a scaled parent", {7}},
      {"a child of a scaled parent, then the parent", {7, 4}},
  };
  // Appends the objects in a fixed order, so that index i means the same object in both trees and
  // in the movers lists. Clearing the vector forgets the old pointers but does not destroy the
  // objects.
  auto build = [&](std::vector<Object*>& o) {
    o.clear();
    o.push_back(scene.CreateObject("creation"));
    o.push_back(scene.CreateObject("holder", o[0]));
    o.push_back(scene.CreateObject("a", o[0]));
    o.push_back(scene.CreateObject("a1", o[2]));
    o.push_back(scene.CreateObject("b", o[0]));
    o.push_back(scene.CreateObject("c", o[0]));
    o.push_back(scene.CreateObject("d", o[0]));
    o.push_back(scene.CreateObject("b1", o[4]));
    o[6]->SetActive(false);
    o[4]->SetLocalScale({1, 3, 0.5f});
    o[0]->SetPosition({1, 2, 3});
    o[1]->SetPosition({4, 0, 1});
    o[1]->SetRotation(Quat::Euler(0, 90, 30));
    o[1]->SetLocalScale({2, 1, 2});
    // Parents have lower indices than their children, so a parent is placed first and does not
    // drag an already placed child along. For i = 5 the position is (5, 2, -5). The cast comes
    // before the minus because negating a size_t would wrap around.
    for (size_t i = 2; i < o.size(); ++i) {
      o[i]->SetPosition({float(i), float(i % 3), -float(i)});
      o[i]->SetRotation(Quat::Euler(10.0f * i, 0, 5));
    }
  };
  auto names = [](const Object* o) {
    std::string s;
    for (auto& c : o->children()) s += c->name() + " ";
    return s;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Object*> one, all;
    build(one);
    for (int i : c.movers) one[i]->SetParent(one[1]);
    // Both trees are in the scene together under the same names, so the objects are reached by
    // index and never by a name search.
    build(all);
    std::vector<Object*> movers;
    for (int i : c.movers) movers.push_back(all[i]);
    all[1]->AdoptAll(movers);
    for (size_t i = 0; i < one.size(); ++i) {
      // The parents are different objects in the two trees, so their names are compared, with an
      // empty string for a root.
      EXPECT_EQ(all[i]->parent() ? all[i]->parent()->name() : "", one[i]->parent() ? one[i]->parent()->name() : "")
          << one[i]->name();
      EXPECT_NEAR(Distance(all[i]->position(), one[i]->position()), 0, 1e-5) << one[i]->name();
      EXPECT_NEAR(Distance(all[i]->local_scale(), one[i]->local_scale()), 0, 1e-5) << one[i]->name();
      // Compares what the rotations do to a vector, because a quaternion and its negative are the
      // same rotation with different numbers.
      EXPECT_NEAR(Distance(all[i]->rotation() * Vec3{1, 2, 3}, one[i]->rotation() * Vec3{1, 2, 3}), 0, 1e-5);
      EXPECT_EQ(names(all[i]), names(one[i])) << one[i]->name();
      EXPECT_EQ(all[i]->active_in_hierarchy(), one[i]->active_in_hierarchy()) << one[i]->name();
    }
    // Destroys all the objects and not just the creation, so the cleanup does not depend on what
    // the moves made of the tree. Objects below an already destroyed one are passed in as well;
    // the frame afterwards clears them before the next case.
    for (Object* o : one) scene.Destroy(o);
    for (Object* o : all) scene.Destroy(o);
    app.RunFrames(1, 1.0f / 60);
  }
}

// A marked object passes into the next scene as itself, not as a copy: the handle stays valid and
// Find returns the same pointer, while the unmarked one is not found there.
TEST_F(SceneTest, SurvivorsOutliveASceneLoad) {
  Object* keep = scene.CreateObject("localizator");
  keep->set_dont_destroy_on_load(true);
  scene.CreateObject("gone");
  Handle<Object> hk = keep;
  Scene& next = app.ResetScene("game");
  EXPECT_TRUE(hk);
  EXPECT_EQ(next.Find("localizator"), keep);
  EXPECT_EQ(next.Find("gone"), nullptr);
}

}  // namespace
}  // namespace bm
