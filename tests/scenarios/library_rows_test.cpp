// Save folders as the load lists show them, against files the game did not make itself: two folders
// holding records of one name, a record with blocks whose templates are gone, and names at the edge of
// what a folder takes.

#include <gtest/gtest.h>

#include <filesystem>

#include "editor/constructor.h"
#include "editor/library_rows.h"
#include "model/creation.h"
#include "platform/io/files.h"
#include "platform/scene/scene.h"
#include "scenarios/harness.h"
#include "storage/stream.h"

namespace fs = std::filesystem;

namespace bm {
namespace {

// The block sits on the creation's vertical axis, unrotated and at unit scale, so `y` alone tells
// blocks apart.
std::shared_ptr<ConstructionBlock> Block(const char* name, float y) {
  auto rec = std::make_shared<ConstructionBlock>();
  rec->name = NString(name);
  rec->trs = std::make_shared<TRS>(Vec3{0, y, 0}, Quat::Identity(), Vec3::One());
  rec->color = std::make_shared<ObjectColor>(0.5f, 0.5f, 0.5f, 1);
  return rec;
}

/// Writes saves/<folder>/<file>.qm2 with `blocks` cubes (and one block of `extra` when given).
void WriteSave(const fs::path& saves, const std::string& folder, const std::string& file, int blocks,
               const char* extra = nullptr) {
  // The record is named after the file and not the folder, which lets Car/Car.qm2 and Car2/Car.qm2
  // hold records of one name. Cubes stand at heights 1, 2 and so on, with the extra block on top:
  // four cubes take 1 to 4 and the extra 5.
  ConstructionSave s;
  s.name = NString(file);
  for (int i = 0; i < blocks; ++i) s.blocks.Add(Block("cube", 1.0f + i));
  if (extra) s.blocks.Add(Block(extra, 1.0f + blocks));
  ASSERT_TRUE(io::WriteFileAtomic(saves / folder / (file + ".qm2"), WriteStream(s)));
}

std::vector<creation_load_button*> Rows(GameHarness& g) {
  std::vector<creation_load_button*> rows;
  // A reloaded list may still hold rows waiting to be destroyed; counting them would make the row
  // checks below see too many.
  for (creation_load_button* r : g.scene().FindObjectsOfType<creation_load_button>())
    if (!r->object()->destroy_pending()) rows.push_back(r);
  return rows;
}

TEST(LibraryRows, RowsOfRecordsWithOneNameInTwoFoldersLoadAndDeleteTheirOwnFolder) {
  GameHarness g;
  g.EditFirstCreation();
  const fs::path saves = g.ctl().save_folder_name;
  WriteSave(saves, "Car", "Car", 1);
  WriteSave(saves, "Car2", "Car", 3);
  g.ctl().LoadConstructions();
  g.Frames(1);
  auto rows = Rows(g);
  ASSERT_EQ(rows.size(), 2u);
  // Both records are named "Car", so the row can be told apart only by the folder it carries.
  creation_load_button* second = nullptr;
  for (auto* r : rows)
    if (fs::path(r->folder).filename() == "Car2") second = r;
  ASSERT_NE(second, nullptr) << "each row carries the folder it was listed from";
  // Loading the second row loads the second folder's record (three blocks, not one).
  second->Click();
  g.Frames(4);
  EXPECT_EQ(g.FirstCreation()->record().blocks.size(), 3u);
  // Deleting it removes that folder only.
  g.ctl().LoadConstructions();
  g.Frames(1);
  // Rows returns a vector of its own, so deleting a row does not disturb the loop. The rows are
  // fetched again because the list was rebuilt after the load.
  for (auto* r : Rows(g))
    if (fs::path(r->folder).filename() == "Car2") r->DeleteSave();
  g.Frames(1);
  EXPECT_FALSE(fs::exists(saves / "Car2"));
  EXPECT_TRUE(fs::exists(saves / "Car" / "Car.qm2"));
}

TEST(LibraryRows, BlocksWithNoTemplateAreLeftOutWithALineAndTheFileIsNeverAutosavedOver) {
  GameHarness g;
  g.EditFirstCreation();
  const fs::path saves = g.ctl().save_folder_name;
  WriteSave(saves, "Old", "Old", 4, "teleporter");
  // The bytes are kept from before the load, so the last check also catches a rewrite that would
  // still read as a valid record.
  const auto before = io::ReadFile(saves / "Old" / "Old.qm2");
  ASSERT_TRUE(before);
  ASSERT_TRUE(g.ctl().Load("Old"));
  g.Frames(4);
  creation* cr = g.FirstCreation();
  EXPECT_EQ(cr->record().blocks.size(), 4u) << "the unknown block is left out";
  EXPECT_EQ(cr->skipped_blocks, 1);
  // Autosave writes under the record's name, so this aims it straight at the file that lost a
  // block in loading.
  cr->SetName("Old");
  g.ctl().AutosaveHelper();
  EXPECT_EQ(io::ReadFile(saves / "Old" / "Old.qm2"), before) << "the file keeps the block the game lost";
}

TEST(LibraryRows, LongNamesSaveAndAFailedSaveLeavesNoFolderAndNoNewName) {
  GameHarness g;
  g.EditFirstCreation();
  const fs::path saves = g.ctl().save_folder_name;
  creation* cr = g.FirstCreation();
  cr->SetName("Before");
  // With ".qm2" the file name takes 249 bytes, which leaves 6 of the 255 that common file systems
  // allow in one name.
  const std::string long_name(245, 'a');
  EXPECT_TRUE(g.ctl().Save(long_name)) << "a name of 245 bytes fits beside its temporary file";
  EXPECT_TRUE(fs::exists(saves / long_name / (long_name + ".qm2")));
  // The successful save above renamed the creation, so the name is put back for the failed save to
  // be checked against.
  cr->SetName("Before");
  io::SetWriteFaultHook([](std::string_view step, const fs::path&) { return step != "rename"; });
  EXPECT_FALSE(g.ctl().Save("Broken"));
  // The hook is cleared before the last check, so the two-line name is refused for itself and not
  // because writing fails.
  io::SetWriteFaultHook(nullptr);
  EXPECT_FALSE(fs::exists(saves / "Broken")) << "no empty folder is left to show as a nameless row";
  EXPECT_EQ(cr->record().name.str(), "Before") << "the creation is renamed only when the file is written";
  EXPECT_FALSE(g.ctl().Save("two\nlines"));
}

}  // namespace
}  // namespace bm
