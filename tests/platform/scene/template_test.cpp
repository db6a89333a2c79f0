/*
 * Checks how JSON becomes object trees, first from text through ParseTemplate, then from a folder
 * through TemplateStore, and last as whole scene files through App::LoadSceneFile. The test
 * components supply the fields, and bound events prove that references point at the right object:
 * a test invokes on_click and reads the value Move stored in the receiving probe. Failing input is
 * judged by its message, which has to lead to the file, the object and the field. Tests with
 * include files set the process-wide assets folder before loading and put it back to empty at the
 * end.
 */
#include "platform/scene/template.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/app/app.h"
#include "platform/io/files.h"
#include "platform/scene/layers.h"
#include "platform/scene/test_components.h"

namespace bm {
namespace {

using test::probe;

// Holds a value for each field registered on probe, so a newly registered field type belongs here
// too. Paths in target, targets, link and on_click start at the object that carries the probe,
// here wheel: "axle/hub" goes down two levels and "." is wheel itself.
const char* kBlock = R"({
  "name": "wheel", "tag": "Block", "layer": "Water", "position": [1, 2, 3], "rotation": [0, 90, 0],
  "scale": [2, 2, 2],
  "components": [{
    "type": "probe", "label": "w", "number": 4, "speed": 0.5, "flag": true, "offset": [1, 0, 0],
    "turn": [0, 0, 0, 1], "tint": "#FF000080", "mode": "Slow", "weights": [1, 2.5], "names": ["x"],
    "target": "axle/hub", "targets": [".", "axle"], "inner": {"count": 2, "link": "axle"},
    "on_click": [{"target": "axle/hub", "component": "probe", "op": "Move", "arg": 2}]
  }],
  "children": [{"name": "axle", "active": false, "children": [{"name": "hub",
                "components": [{"type": "probe", "label": "hub"}]}]}]
})";

TEST(TemplateTest, ReadsEveryFieldType) {
  App app;
  std::string error;
  std::unique_ptr<Object> t = ParseTemplate(kBlock, "wheel.json", error);
  ASSERT_TRUE(t) << error;
  EXPECT_EQ(t->name(), "wheel");
  EXPECT_EQ(t->tag(), "Block");
  EXPECT_EQ(t->layer(), LayerFromName("Water"));
  EXPECT_EQ(t->local_position(), Vec3(1, 2, 3));
  EXPECT_LT(Angle(t->local_rotation(), Quat::Euler(0, 90, 0)), 0.01f);
  EXPECT_EQ(t->local_scale(), Vec3(2, 2, 2));
  Object* axle = t->Find("axle");
  Object* hub = t->Find("axle/hub");
  ASSERT_TRUE(axle && hub);
  // Only axle carries "active": false, and Find still reaches it and the hub below it, so lookup
  // by path does not skip inactive objects.
  EXPECT_FALSE(axle->active_self());

  auto* p = t->GetComponent<probe>();
  EXPECT_EQ(p->label, "w");
  EXPECT_EQ(p->number, 4);
  EXPECT_EQ(p->speed, 0.5f);
  EXPECT_TRUE(p->flag);
  EXPECT_EQ(p->tint.r, 1.0f);
  // The fourth hex pair of the tint is 80, which is 128, so alpha is 128 / 255 or about 0.502.
  // That has no exact float form, hence the tolerance, while FF gives exactly 1.
  EXPECT_NEAR(p->tint.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(p->mode, test::Mode::Slow);
  EXPECT_EQ(p->weights, (std::vector<float>{1, 2.5f}));
  // References in a parsed template already point into that template's own tree, before anything
  // is placed in a scene.
  EXPECT_EQ(p->target.Get(), hub);
  EXPECT_EQ(p->targets[0].Get(), t.get());
  EXPECT_EQ(p->targets[1].Get(), axle);
  EXPECT_EQ(p->inner.link.Get(), axle);

  // The bound event reaches the hub's probe once a copy is in the scene.
  Object* copy = app.scene().Instantiate(*t);
  // The copy inherits axle's inactive state from the file, so it is switched on before the event
  // is sent to the hub below it.
  copy->Find("axle")->SetActive(true);
  copy->GetComponent<probe>()->on_click.Invoke();
  // The value is read from the copy's hub. It shows that cloning moved the event's target from the
  // template's hub to the matching object in the copy, with arg 2 passed on to Move.
  EXPECT_EQ(copy->Find("axle/hub")->GetComponent<probe>()->received, 2.0f);
}

TEST(TemplateTest, ErrorsNameTheFileTheObjectPathAndTheField) {
  struct Case {
    const char* json;
    const char* expected;
  } cases[] = {
      {R"({"name": "a", "components": [{"type": "nope"}]})", "a.json: a: unknown component type \"nope\""},
      {R"({"name": "a", "children": [{"name": "b", "components": [{"type": "probe", "speeed": 1}]}]})",
       "a.json: a/b: probe.speeed: unknown field of probe"},
      {R"({"name": "a", "components": [{"type": "probe", "speed": "fast"}]})",
       "a.json: a: probe.speed: expected a number, found a string"},
      {R"({"name": "a", "components": [{"type": "probe", "mode": "Medium"}]})",
       "a.json: a: probe.mode: \"Medium\" is not a member of Mode"},
      {R"({"name": "a", "components": [{"type": "probe", "weights": [1, "x"]}]})",
       "a.json: a: probe.weights: item 1: expected a number, found a string"},
      {R"({"name": "a", "components": [{"type": "probe", "target": "nowhere"}]})",
       "a.json: a: probe.target: no object at path \"nowhere\""},
      {R"({"name": "a", "colour": 1})", "a.json: a: unknown key \"colour\""},
      {R"({"name": "a", "layer": "Nope"})", "a.json: a: layer: unknown layer \"Nope\""},
      {R"({"name": "a",)", "a.json: not valid JSON"},
  };
  // Each input has one mistake, so the message can come from nothing else. The path grows with
  // depth: a mistake in child b of a is reported at "a/b".
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(ParseTemplate(c.json, "a.json", error), nullptr) << c.json;
    // rfind with position 0 can match only at the start, so a result of 0 means the message begins
    // with the expected text. More may follow, such as the parser's own detail after "not valid
    // JSON".
    EXPECT_EQ(error.rfind(c.expected, 0), 0u) << "got: " << error;
  }
}

// Repeats open, then inner, then close, so Nested("[", "]", 3, "x") gives "[[[x]]]". The close
// string has to undo one open string for the result to be balanced.
std::string Nested(const std::string& open, const std::string& close, int depth, const std::string& inner) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  text += inner;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(TemplateTest, MalformedTemplatesAreRefusedWithTheFileTheObjectAndTheField) {
  // json is a std::string here because the deeply nested inputs are built at run time.
  struct Case {
    std::string json;
    std::vector<std::string> said;  // each must stand in the message
  };
  // Two numbers fail for different reasons: 1e999 is beyond what a double can hold, while 1.5e300
  // fits a double but not the int field number. An object whose name cannot be read appears as "?"
  // in the path, as in "a/?". Depth is limited twice: 100000 brackets run into the limit on JSON
  // nesting, and 100 levels of children pass the limit of 64 on objects.
  std::vector<Case> cases = {
      {R"({"name": "a", "components": [{"type": "probe", "speed": 1e999}]})",
       {"a.json: ", "object \"a\"", "field \"speed\"", "1e999"}},
      {R"({"name": "a", "children": [{"name": 5}]})", {"a.json: a/?: name: expected a string, found 5"}},
      {R"({"name": ["a"]})", {"a.json: ?: name: expected a string"}},
      {R"({"name": "a", "dont_destroy_on_load": "yes"})", {"a.json: a: dont_destroy_on_load: expected a boolean"}},
      {R"({"name": "a", "active": "true"})", {"a.json: a: active: expected a boolean"}},
      {R"({"name": "a", "components": [{"type": "probe", "flag": "true"}]})",
       {"a.json: a: probe.flag: expected a boolean"}},
      {R"({"name": "a", "components": [{"type": "probe", "number": 1.5e300}]})", {"a.json: a: probe.number: "}},
      {R"({"name": "a", "components": [{"type": "probe", "on_click": [{"op": "Move", "component": 3}]}]})",
       {"a.json: a: probe.on_click: "}},
      {R"({"name": "a", "components": [{"type": "probe", "names": )" + Nested("[", "]", 100000, "") + "}]}",
       {"a.json: nested deeper than"}},
      {"{\"name\": \"a\", \"children\": [" + Nested("{\"children\": [", "]}", 100, "{}") + "]}",
       {"a.json: ", "objects nest deeper than 64"}},
  };
  App app;
  for (const Case& c : cases) {
    std::string error;
    // The bracket case is over 200,000 characters long, so a failure prints just the first 120.
    EXPECT_EQ(ParseTemplate(c.json, "a.json", error), nullptr) << c.json.substr(0, 120);
    for (const std::string& part : c.said) EXPECT_NE(error.find(part), std::string::npos) << "got: " << error;
  }
}

// Gives each test an empty folder on disk. The process id in its name keeps test processes that
// run at the same time apart, and clearing it in SetUp removes what an interrupted run with the
// same id left behind.
class TemplateFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("bm_templates_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next line loads it. An existing file is replaced. Subfolders are not created, so a test that
  // writes to "screens/" makes that folder first.
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
  std::filesystem::path dir;
};

TEST_F(TemplateFolderTest, LoadsInSortedOrderAndRefusesABrokenFolder) {
  // The files are written out of order, and their names sort differently from the objects inside:
  // by file the order is cube, plate, beam, by object name it would be beam, cube, plate. The text
  // file must not count towards the three.
  Write("b_plate.json", R"({"name": "plate"})");
  Write("a_cube.json", R"({"name": "cube"})");
  Write("notes.txt", "not a template");
  Write("c_beam.json", R"({"name": "beam"})");
  TemplateStore store;
  std::string error;
  ASSERT_TRUE(store.LoadFolder(dir, error)) << error;
  ASSERT_EQ(store.size(), 3u);
  EXPECT_EQ(store.all()[0]->name(), "cube");
  EXPECT_EQ(store.all()[1]->name(), "plate");
  EXPECT_EQ(store.all()[2]->name(), "beam");
  // Lookup goes by the object's name, "plate", not by the file name "b_plate".
  EXPECT_EQ(store.Find("plate"), store.all()[1].get());

  // The three good files are still in the folder and sort before this one, so the empty store
  // below shows that templates read ahead of the error are dropped as well.
  Write("d_bad.json", R"({"name": "bad", "components": [{"type": "probe", "flag": 3}]})");
  TemplateStore broken;
  EXPECT_FALSE(broken.LoadFolder(dir, error));
  EXPECT_NE(error.find("d_bad.json: bad: probe.flag: expected a boolean"), std::string::npos) << error;
  EXPECT_EQ(broken.size(), 0u) << "nothing of a failed load is kept";
}

// Each template remembers a hash of the bytes it was read from: the same file gives the same hash,
// a change of one byte another, and a template added by hand has none.
TEST_F(TemplateFolderTest, TemplatesKnowAHashOfTheirFileBytes) {
  // Loads the folder into a fresh store on each call, so equal results cannot come from remembered
  // state. Hashes follow file order: index 0 is the cube, index 1 the plate. EXPECT_TRUE is used
  // because the ASSERT macros need a function that returns void.
  auto hashes = [&] {
    TemplateStore store;
    std::string error;
    EXPECT_TRUE(store.LoadFolder(dir, error)) << error;
    std::vector<uint64_t> out;
    for (auto& t : store.all()) out.push_back(store.source_hash(*t));
    return out;
  };
  Write("a_cube.json", R"({"name": "cube"})");
  Write("b_plate.json", R"({"name": "plate"})");
  std::vector<uint64_t> first = hashes();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_NE(first[0], 0u);
  EXPECT_NE(first[0], first[1]);
  EXPECT_EQ(hashes(), first);
  // One added space leaves the JSON's meaning as it was, so a different hash shows that the raw
  // bytes are hashed and not the parsed object.
  Write("b_plate.json", R"({"name": "plate" })");
  std::vector<uint64_t> changed = hashes();
  EXPECT_EQ(changed[0], first[0]);
  EXPECT_NE(changed[1], first[1]);
  TemplateStore by_hand;
  // Zero means "not read from a file", which is why the hash of a loaded template is checked
  // against zero above.
  by_hand.Add(std::make_unique<Object>("loose"));
  EXPECT_EQ(by_hand.source_hash(*by_hand.all()[0]), 0u);
}

TEST_F(TemplateFolderTest, SceneFilesResolveReferencesAcrossRoots) {
  // A leading "/" starts the path at the scene's roots, so the button under ui can reach a sibling
  // root that "ui/button" could not name from below.
  Write("game.json", R"({"objects": [
    {"name": "constructor", "components": [{"type": "probe", "label": "ctl"}]},
    {"name": "ui", "children": [{"name": "button", "components": [
      {"type": "probe", "on_click": [{"target": "/constructor", "op": "Move", "arg": 5}]}]}]}
  ]})");
  App app;
  std::string error;
  ASSERT_TRUE(app.LoadSceneFile((dir / "game.json").string(), error)) << error;
  Object* button = app.scene().Find("ui/button");
  ASSERT_NE(button, nullptr);
  button->GetComponent<probe>()->on_click.Invoke();
  EXPECT_EQ(app.scene().Find("constructor")->GetComponent<probe>()->received, 5.0f);
}

TEST_F(TemplateFolderTest, IncludesPlaceAnotherFileWithKeysLaidOver) {
  std::filesystem::create_directories(dir / "screens");
  // panel.json has no object called constructor. The reference can be resolved only once the panel
  // stands inside a scene that has one.
  Write("screens/panel.json", R"({"name": "panel", "position": [1, 1, 1], "children": [{"name": "ok",
    "components": [{"type": "probe", "on_click": [{"target": "/constructor", "op": "Move", "arg": 1}]}]}]})");
  // No outside.json is written; the expected message is about the path leaving the assets folder,
  // not about a file that could not be found.
  Write("game.json", R"({"objects": [
    {"name": "constructor", "components": [{"type": "probe"}],
     "children": [{"include": "screens/panel.json", "name": "settings_window"}]},
    {"include": "../outside.json"}
  ]})");
  io::SetAssetsFolder(dir);
  App app;
  std::string error;
  EXPECT_FALSE(app.LoadSceneFile((dir / "game.json").string(), error));
  EXPECT_NE(error.find("must be a path inside the assets folder"), std::string::npos) << error;

  // The same app is used again, so a refused scene must not keep a later one from loading.
  Write("game.json", R"({"objects": [
    {"name": "constructor", "components": [{"type": "probe"}],
     "children": [{"include": "screens/panel.json", "name": "settings_window"}]}]})");
  ASSERT_TRUE(app.LoadSceneFile((dir / "game.json").string(), error)) << error;
  Object* ok = app.scene().Find("constructor/settings_window/ok");
  ASSERT_NE(ok, nullptr);
  // The parent is the panel's root under its new name, settings_window. The including object gives
  // no position, so the panel's own (1, 1, 1) stays.
  EXPECT_EQ(ok->parent()->local_position(), Vec3(1, 1, 1));
  ok->GetComponent<probe>()->on_click.Invoke();
  EXPECT_EQ(app.scene().Find("constructor")->GetComponent<probe>()->received, 1.0f);
  io::SetAssetsFolder({});
}

TEST_F(TemplateFolderTest, AFileIncludedOftenGivesEachPlaceItsOwnCopyWithItsOwnKeys) {
  // The included file is read once per load; what one place lays over it must not reach another.
  std::filesystem::create_directories(dir / "prefabs");
  Write("prefabs/post.json",
        R"({"name": "post", "position": [1, 0, 0], "children": [{"include": "prefabs/lamp.json"}]})");
  Write("prefabs/lamp.json", R"({"name": "lamp", "tag": "light"})");
  // The order matters: west changes the name and position before the plain include of the same
  // file, so if its keys leaked, post would be missing or stand at x = -5. The lamp is reached
  // both through post.json and directly, which covers nested includes too.
  Write("game.json", R"({"objects": [
    {"include": "prefabs/post.json", "name": "west", "position": [-5, 0, 0]},
    {"include": "prefabs/post.json"},
    {"include": "prefabs/post.json", "name": "east", "children": []},
    {"include": "prefabs/lamp.json", "name": "alone"}
  ]})");
  io::SetAssetsFolder(dir);
  App app;
  std::string error;
  ASSERT_TRUE(app.LoadSceneFile((dir / "game.json").string(), error)) << error;
  Object* west = app.scene().Find("west");
  Object* post = app.scene().Find("post");
  Object* east = app.scene().Find("east");
  ASSERT_TRUE(west && post && east);
  EXPECT_EQ(west->local_position(), Vec3(-5, 0, 0));
  EXPECT_EQ(post->local_position(), Vec3(1, 0, 0));
  EXPECT_EQ(east->local_position(), Vec3(1, 0, 0));
  EXPECT_NE(west->Find("lamp"), nullptr);
  EXPECT_NE(post->Find("lamp"), nullptr);
  // A key laid over replaces the whole value: the empty children list removes the lamp instead of
  // being merged with the file's list.
  EXPECT_EQ(east->Find("lamp"), nullptr);
  ASSERT_NE(app.scene().Find("alone"), nullptr);
  EXPECT_EQ(app.scene().Find("alone")->tag(), "light");
  io::SetAssetsFolder({});
}

// The place named depends on how far the include got. A bad field inside a readable panel is
// reported at its full path, with the file in brackets after the object it became. A file that
// cannot be parsed, or holds no object, is reported at the including object, constructor.
TEST_F(TemplateFolderTest, AnErrorInsideAnIncludedFileNamesTheIncludingFileAndTheIncludedOne) {
  std::filesystem::create_directories(dir / "screens");
  io::SetAssetsFolder(dir);
  struct Case {
    const char* panel;  // screens/panel.json
    const char* said;
  } cases[] = {
      {R"({"name": "panel", "children": [{"name": "ok", "components": [{"type": "probe", "flag": "no"}]}]})",
       "game.json: constructor/settings_window [screens/panel.json]/ok: probe.flag: expected a boolean"},
      {R"({"name": "panel", "position": [1, 1e999, 1]})",
       "game.json: constructor: include screens/panel.json: not valid JSON"},
      {R"([1, 2])", "game.json: constructor: include: screens/panel.json does not hold an object"},
  };
  for (const Case& c : cases) {
    Write("screens/panel.json", c.panel);
    Write("game.json", R"({"objects": [{"name": "constructor",
      "children": [{"include": "screens/panel.json", "name": "settings_window"}]}]})");
    // A new App for each case keeps one failed load from affecting the next.
    App app;
    std::string error;
    EXPECT_FALSE(app.LoadSceneFile((dir / "game.json").string(), error));
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
  }
  io::SetAssetsFolder({});
}

}  // namespace
}  // namespace bm
