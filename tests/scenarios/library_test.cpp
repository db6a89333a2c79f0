// Saving, listing, loading and deleting constructions and worlds, as a player does, with the files
// they leave in the data folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "editor/constructor.h"
#include "editor/library_rows.h"
#include "editor/ui_glue.h"
#include "model/creation.h"
#include "model/obj_info.h"
#include "platform/io/files.h"
#include "platform/scene/scene.h"
#include "scenarios/harness.h"
#include "storage/stream.h"

namespace fs = std::filesystem;

namespace bm {
namespace {

creation* FirstCreation(GameHarness& g) { return g.scene().FindObjectOfType<creation>(); }

// Edits the first creation and gives it `n` blocks stacked on the root block.
creation* BuildTower(GameHarness& g, int n) {
  // Calls add up, since blocks already on the creation stay: BuildTower(g, 1) twice leaves two
  // blocks. Heights start again at 1 in each call, so the second block stands at the same place as
  // the first. With n = 0 it only opens the building screen.
  constructor& c = g.ctl();
  creation* cr = FirstCreation(g);
  c.SelectCreationForEdit(cr);
  g.Frames(1);
  c.SelectObj(0);
  for (int i = 0; i < n; ++i) {
    auto rec = std::make_shared<ConstructionBlock>();
    rec->name = NString("cube");
    // The root block is at the origin and the cubes go above it, so n = 3 gives heights 1, 2 and
    // 3.
    rec->trs = std::make_shared<TRS>(Vec3{0, 1.0f + i, 0}, Quat::Identity(), Vec3::One());
    rec->color = std::make_shared<ObjectColor>(0.5f, 0.5f, 0.5f, 1);
    c.CreateObject(cr, rec);
  }
  g.Frames(1);
  return cr;
}

// Asked of the controller at each call, because the folder belongs to the harness that is running.
fs::path Saves(GameHarness& g) { return g.ctl().save_folder_name; }
fs::path Worlds(GameHarness& g) { return g.ctl().save_world_folder_name; }

// Gives the names in the order of the list's children, leaving out rows that wait to be destroyed.
// A row without a usable construction file gives an empty string, and a path that finds no list
// gives an empty vector.
std::vector<std::string> RowNames(GameHarness& g, const std::string& list) {
  std::vector<std::string> names;
  Object* l = g.Find(list);
  for (size_t i = 0; l && i < l->child_count(); ++i)
    if (!l->child(i)->destroy_pending()) names.push_back(GetUiText(l->child(i)->Find("name")));
  return names;
}

TEST(SaveNames, OnlySingleFolderNamesAreUsedAsTheyAre) {
  struct Case {
    std::string name;
    bool single;
  } cases[] = {{"Tank", true}, {"", false},     {".", false},       {"..", false}, {"../x", false},
               {"a/b", false}, {"a\\b", false}, {"Мой танк", true}, {"..x", true}};
  // Only the exact names "." and ".." are refused for their dots, so "..x" passes. The backslash
  // is refused along with the slash, and letters outside ASCII are allowed.
  for (auto& c : cases) EXPECT_EQ(IsSingleFolderName(c.name), c.single) << c.name;
  // The pattern allows no leading zeros and up to four digits, so it would let 9999 through; the
  // separate check on the number sets the upper end at 9998.
  std::regex qm("QM(0|[1-9][0-9]{0,3})");
  for (int i = 0; i < 200; ++i) {
    std::string n = GeneratedName("QM");
    ASSERT_TRUE(std::regex_match(n, qm)) << n;
    ASSERT_LE(std::stoi(n.substr(2)), 9998);
  }
}

TEST(Library, ANeverSavedCreationGetsAGeneratedNameWithBothFiles) {
  GameHarness g;
  creation* cr = BuildTower(g, 2);
  ASSERT_TRUE(g.Press("constructor/building/save"));
  EXPECT_EQ(g.mode(), "wait");
  EXPECT_TRUE(g.Shown("save_load_gui/save/window"));
  // The creation has no name yet, so the field is empty, and pressing ok with it empty is what
  // asks for a generated name.
  EXPECT_EQ(GetUiInputText(g.Find("save_load_gui/save/window/window_frame/name")), "");
  ASSERT_TRUE(g.Press("save_load_gui/save/window/window_frame/ok"));
  // The generated name is read back from the record, since saving stores it there; the folder and
  // both files must carry the same one.
  std::string name = cr->record().name.str();
  EXPECT_TRUE(std::regex_match(name, std::regex("QM[0-9]+"))) << name;
  EXPECT_TRUE(fs::exists(Saves(g) / name / (name + ".qm2")));
  EXPECT_TRUE(fs::exists(Saves(g) / name / (name + ".jpg")));
  EXPECT_EQ(g.mode(), "building");
  EXPECT_FALSE(g.Shown("save_load_gui/save"));
  // The file is decoded again from its bytes, so the test checks what was written and not only
  // what is in memory.
  auto bytes = io::ReadFile(Saves(g) / name / (name + ".qm2"));
  ASSERT_TRUE(bytes);
  auto read = ReadConstructionSave(*bytes);
  ASSERT_TRUE(read) << read.error;
  EXPECT_EQ(read.record->blocks.size(), 2u);
  EXPECT_EQ(read.record->name.str(), name);
}

TEST(Library, AnExistingNameAsksFirstConfirmReplacesCancelWritesNothing) {
  GameHarness g;
  creation* cr = BuildTower(g, 1);
  constructor& c = g.ctl();
  // The calls follow the dialog: SaveConstruction opens it, SaveNameInput types the name, and
  // SaveConstructionOk either writes or, when the name is taken, opens the question.
  c.SaveConstruction();
  c.SaveNameInput("Tank");
  c.SaveConstructionOk();
  g.Frames(1);
  auto file = Saves(g) / "Tank" / "Tank.qm2";
  ASSERT_TRUE(fs::exists(file));
  auto first = io::ReadFile(file);

  BuildTower(g, 1);  // one more block
  c.SaveConstruction();
  // The dialog opens with the creation's present name filled in, which is why the later saves in
  // this test type nothing.
  EXPECT_EQ(GetUiInputText(g.Find("save_load_gui/save/window/window_frame/name")), "Tank");
  c.SaveConstructionOk();
  g.Frames(1);
  EXPECT_TRUE(g.Shown("save_load_gui/save/allready"));
  ASSERT_TRUE(g.Press("save_load_gui/save/allready/frame/cancel"));
  // Comparing whole contents shows that cancel left the file untouched; the creation has two
  // blocks by now and the file still one.
  EXPECT_EQ(io::ReadFile(file), first);

  c.SaveConstruction();
  c.SaveConstructionOk();
  g.Frames(1);
  ASSERT_TRUE(g.Press("save_load_gui/save/allready/frame/ok"));
  auto read = ReadConstructionSave(*io::ReadFile(file));
  ASSERT_TRUE(read);
  // Both sides are two here: one block from each BuildTower call.
  EXPECT_EQ(read.record->blocks.size(), cr->record().blocks.size());
  EXPECT_EQ(g.mode(), "building");
}

TEST(Library, AutosaveUsesTheRecordsNameOrAGeneratedOne) {
  GameHarness g;
  creation* cr = BuildTower(g, 1);
  constructor& c = g.ctl();
  c.AutosaveHelper();
  std::string name = cr->record().name.str();
  EXPECT_TRUE(std::regex_match(name, std::regex("Autosave[0-9]+"))) << name;
  EXPECT_TRUE(fs::exists(Saves(g) / name / (name + ".qm2")));
  // A second autosave must reuse the name made by the first, or each autosave would leave another
  // folder behind.
  c.AutosaveHelper();
  EXPECT_EQ(cr->record().name.str(), name);
  // A name that arrived inside a record and is not a folder name is never used as a path.
  cr->SetName("../x");
  c.AutosaveHelper();
  // Joined to the saves folder, "../x" would land beside it, so that is where a stray folder is
  // looked for.
  EXPECT_FALSE(fs::exists(Saves(g) / ".." / "x"));
  EXPECT_TRUE(std::regex_match(cr->record().name.str(), std::regex("Autosave[0-9]+")));
}

TEST(Library, AFailedWriteKeepsTheOldFileAndTheDialogOpen) {
  GameHarness g;
  BuildTower(g, 1);
  constructor& c = g.ctl();
  c.SaveConstruction();
  c.SaveNameInput("Keep");
  c.SaveConstructionOk();
  auto file = Saves(g) / "Keep" / "Keep.qm2";
  auto before = io::ReadFile(file);
  ASSERT_TRUE(before);
  // The creation now has three blocks and the file one, so a write that slipped through would show
  // in the block count.
  BuildTower(g, 2);
  for (const char* step : {"write", "flush", "rename"}) {
    SCOPED_TRACE(step);
    std::string failing = step;
    // The hook holds its own copy of the step's name and stays in place through the confirmation
    // below, because "Keep" exists and the first ok only asks.
    io::SetWriteFaultHook([failing](std::string_view s, const fs::path&) { return s == failing; });
    c.SaveConstruction();
    c.SaveConstructionOk();
    g.Frames(1);
    // This answers the question about the existing name, and so is the call that tries to write.
    c.SaveResaveExistName();
    io::SetWriteFaultHook(nullptr);
    // The previous file is whole and loads; the dialog stays open for another try.
    auto now = io::ReadFile(file);
    ASSERT_TRUE(now);
    EXPECT_EQ(*now, *before);
    auto read = ReadConstructionSave(*now);
    ASSERT_TRUE(read) << read.error;
    EXPECT_EQ(read.record->blocks.size(), 1u);
    EXPECT_TRUE(g.Shown("save_load_gui/save"));
    EXPECT_EQ(g.mode(), "wait");
    // The dialog is closed so that the next step starts from the same state as this one.
    c.SaveConstructionCansel();
  }
}

TEST(Library, TheListShowsEveryFolderLoadsAndDeletes) {
  GameHarness g;
  constructor& c = g.ctl();
  // No blocks are needed yet; the call opens the building screen, where the load button is.
  BuildTower(g, 0);
  // An empty library shows the no-saves window.
  ASSERT_TRUE(g.Press("constructor/building/load"));
  EXPECT_TRUE(g.Shown("save_load_gui/load/no_saves"));
  ASSERT_TRUE(g.Press("save_load_gui/load/no_saves/window_frame/ok"));
  EXPECT_EQ(g.mode(), "building");

  creation* cr = BuildTower(g, 3);
  c.SaveConstruction();
  c.SaveNameInput("Tower");
  c.SaveConstructionOk();
  // A folder with only a picture, and a construction file written in capitals.
  fs::create_directories(Saves(g) / "picture_only");
  fs::copy_file(Saves(g) / "Tower" / "Tower.jpg", Saves(g) / "picture_only" / "x.jpg");
  fs::create_directories(Saves(g) / "Caps");
  fs::copy_file(Saves(g) / "Tower" / "Tower.qm2", Saves(g) / "Caps" / "Caps.QM2");
  // An unreadable construction file.
  fs::create_directories(Saves(g) / "Broken");
  ASSERT_TRUE(io::WriteFileAtomic(Saves(g) / "Broken" / "Broken.qm2", "not a record"));

  // The block's id is kept so that the load can be shown to bring back the saved block and not
  // just one like it.
  std::string tower_id = cr->record().blocks[0]->id.str();
  c.DeleteAllOk();  // empty the creation, then load the tower back into it
  c.CloseDeleteMode();
  g.Frames(1);
  ASSERT_EQ(cr->record().blocks.size(), 0u);

  ASSERT_TRUE(g.Press("constructor/building/load"));
  g.Frames(1);
  auto names = RowNames(g, "save_load_gui/load/window/window_frame/scroll/list");
  // Folders are listed in no fixed order, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  // The two empty names are picture_only and Caps, as a file ending in ".QM2" is not taken for a
  // construction. Broken is listed by name although its record cannot be read, so an unreadable
  // file shows itself only on loading.
  EXPECT_EQ(names, (std::vector<std::string>{"", "", "Broken", "Tower"}));

  c.LoadCreation("Broken");  // unreadable: nothing changes and the list stays open
  g.Frames(1);
  EXPECT_EQ(cr->record().blocks.size(), 0u);
  EXPECT_TRUE(g.Shown("save_load_gui/load/window"));
  c.LoadCreation("");  // the picture-only row loads nothing and closes the list
  EXPECT_FALSE(g.Shown("save_load_gui/load"));

  c.LoadConstructions();
  g.Frames(1);
  c.LoadCreation("Tower");
  g.Frames(2);
  ASSERT_EQ(cr->record().blocks.size(), 3u);
  EXPECT_EQ(cr->record().blocks[0]->id.str(), tower_id);
  EXPECT_EQ(cr->record().name.str(), "Tower");
  EXPECT_EQ(g.mode(), "building");

  // Deleting a row removes the folder and the row at once.
  c.LoadConstructions();
  g.Frames(1);
  Object* list = g.Find("save_load_gui/load/window/window_frame/scroll/list");
  Object* tower_row = nullptr;
  for (size_t i = 0; i < list->child_count(); ++i)
    if (GetUiText(list->child(i)->Find("name")) == "Tower") tower_row = list->child(i);
  ASSERT_NE(tower_row, nullptr);
  tower_row->GetComponent<creation_load_button>()->DeleteSave();
  EXPECT_FALSE(fs::exists(Saves(g) / "Tower"));
  // The folder is checked before this frame and the list after it: deleting the files takes effect
  // in the call, while the row may be pending destruction until a frame has run.
  g.Frames(1);
  names = RowNames(g, "save_load_gui/load/window/window_frame/scroll/list");
  EXPECT_EQ(std::count(names.begin(), names.end(), "Tower"), 0);
}

TEST(Worlds, EveryCreationSavedAndLoadedComesBackInOrderWithSuffixes) {
  GameHarness g;
  constructor& c = g.ctl();
  // One creation of its own beside the ones the world starts with, and two more made as a player does.
  creation* first = BuildTower(g, 2);
  // Counted after BuildTower, which edits a creation already in the world and adds none, so only
  // the two made below raise the number.
  size_t at_start = g.scene().FindObjectsOfType<creation>().size();
  for (float x : {10.0f, 20.0f}) {
    c.CreateNewCreationOpen();
    ASSERT_TRUE(g.TapWorld({x, 0, 0}));
    c.CreateNewCreationCreate();
    g.Frames(1);
  }
  auto all = g.scene().FindObjectsOfType<creation>();
  ASSERT_EQ(all.size(), at_start + 2);
  auto lit = std::make_shared<CustomButtonData>();
  // Saved switched on, so that the check after loading can show that a control comes back switched
  // off.
  lit->is_on = true;
  first->AddControl(lit);

  c.SaveWorldOpenInput();
  c.SaveWorldInput("Three");
  c.SaveWorldHelper();
  g.Frames(1);
  ASSERT_TRUE(fs::exists(Worlds(g) / "Three" / "Three.qmw2"));
  EXPECT_TRUE(fs::exists(Worlds(g) / "Three" / "Three.jpg"));
  EXPECT_TRUE(g.Shown("creations"));

  // Saving again under the name asks first.
  c.SaveWorldOpenInput();
  c.SaveWorldHelper();
  EXPECT_TRUE(g.Shown("save_load_gui/save_world/allready"));
  c.SaveWorldAllreadySave();

  // Positions are copied out now because loading replaces the creations, after which the pointers
  // in `all` must not be used.
  std::vector<Vec3> where;
  for (creation* cr : all) where.push_back(cr->object()->position());
  c.LoadWorldOpenList();
  c.LoadWorldOpenList();  // twice: each world is listed once
  g.Frames(1);
  EXPECT_EQ(RowNames(g, "save_load_gui/load_world/window/window_frame/scroll/list"), std::vector<std::string>{"Three"});
  c.LoadWorld("Three");
  g.Frames(3);
  auto loaded = g.scene().FindObjectsOfType<creation>();
  ASSERT_EQ(loaded.size(), all.size());
  // Matching by index checks the order as well as the places: the creation saved at index i must
  // come back at i, named with that number, so the first is "creation0".
  for (size_t i = 0; i < loaded.size(); ++i) {
    EXPECT_EQ(loaded[i]->object()->name(), "creation" + std::to_string(i));
    Vec3 d = loaded[i]->object()->position() - where[i];
    // The squared distance is compared, so 1e-6 allows a difference of 0.001 units.
    EXPECT_LT(Dot(d, d), 1e-6f);
  }
  EXPECT_EQ(loaded[0]->record().blocks.size(), 2u);
  ASSERT_EQ(loaded[0]->record().custom_buttons.size(), 1u);
  EXPECT_FALSE(loaded[0]->record().custom_buttons[0]->is_on);
  EXPECT_EQ(loaded[0]->object()->child_count(), 3u);

  // An empty world removes every creation.
  c.ClearWorld();
  g.Frames(1);
  c.SaveWorld("Empty");
  c.FullWorld(World{});
  g.Frames(1);
  EXPECT_TRUE(g.scene().FindObjectsOfType<creation>().empty());
}

// Lists the world folders.
std::vector<std::string> WorldNames(GameHarness& g) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(Worlds(g))) names.push_back(e.path().filename().string());
  return names;
}

TEST(Worlds, AWorldSavedWithoutANameShowsTheNameItGot) {
  GameHarness g;
  ASSERT_TRUE(g.Press("creations/save_world"));
  // The same pointer is read again after the dialog has closed and reopened, which relies on the
  // dialog being hidden and shown rather than rebuilt.
  Object* field = g.Find("save_load_gui/save_world/window/window_frame/name");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(GetUiInputText(field), "");
  ASSERT_TRUE(g.Press("save_load_gui/save_world/window/window_frame/ok"));
  g.Frames(1);
  std::vector<std::string> names = WorldNames(g);
  // Exactly one folder is required before names[0] is used below.
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(g.Shown("creations"));

  // Saving again: the field shows the name the world got, so asking about it asks about what is shown.
  ASSERT_TRUE(g.Press("creations/save_world"));
  EXPECT_EQ(GetUiInputText(field), names[0]);
  ASSERT_TRUE(g.Press("save_load_gui/save_world/window/window_frame/ok"));
  EXPECT_TRUE(g.Shown("save_load_gui/save_world/allready"));
  ASSERT_TRUE(g.Press("save_load_gui/save_world/allready/frame/cancel"));
  // With a single folder the comparison does not depend on listing order, and it fails if cancel
  // added, renamed or removed a world.
  EXPECT_EQ(WorldNames(g), names);
}

TEST(Worlds, AnEmptyFolderShowsTheNoSavesWindow) {
  // The default harness starts on a fresh data folder, so there is no world to list.
  GameHarness g;
  ASSERT_TRUE(g.Press("creations/load_world"));
  EXPECT_TRUE(g.Shown("save_load_gui/load_world/no_saves"));
}

}  // namespace
}  // namespace bm
