// The construction library (saves/N/N.qm2 with N/N.jpg) and world saves (worlds/N/N.qmw2 with
// N/N.jpg): dialogs, lists of saved files with their screenshots, loading and deleting.
//
// Every file goes through the atomic-write helper, so a crash or a full disk in the middle of a save
// leaves the previous file whole. Save names are used as folder and file names; a name that is not a
// single folder name is replaced by a generated one wherever it would be used.

#include <algorithm>
#include <filesystem>

#include "editor/constructor.h"
#include "editor/library_rows.h"
#include "editor/ui_glue.h"
#include "model/creation.h"
#include "platform/app/scheduler.h"
#include "platform/app/screen.h"
#include "platform/io/files.h"
#include "platform/io/image.h"
#include "platform/io/log.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/template.h"
#include "storage/ids.h"
#include "storage/library.h"
#include "storage/stream.h"

namespace fs = std::filesystem;

namespace bm {

namespace {

// JPEG quality handed to EncodeJpeg for the pictures beside the saves.
constexpr int kScreenshotQuality = 40;
constexpr int kMaxGeneratedNumber = 9998;

// Uses the error-code forms of the filesystem calls, so nothing is thrown: a missing folder gives
// an empty list, and an error on the way ends the list with what was found so far. The order is
// whatever the file system gives.
std::vector<fs::path> SubFolders(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_directory(ec)) out.push_back(it->path());
  return out;
}

// The counterpart of SubFolders for regular files; folders inside are not listed and not entered.
std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) out.push_back(it->path());
  return out;
}

// Deletes the files of a save folder from the last listed to the first, then the folder.
void RemoveSaveFolder(const fs::path& folder) {
  std::error_code ec;
  auto files = FilesIn(folder);
  for (auto it = files.rbegin(); it != files.rend(); ++it) fs::remove(*it, ec);
  // Removes the folder only if it is empty by now, so a sub-folder or a file that could not be
  // deleted keeps it in place. The error logged below is the one from this call, because each call
  // overwrites ec.
  fs::remove(folder, ec);
  if (ec) Log("could not delete " + folder.string() + ": " + ec.message());
}

// Returns null when the file cannot be read or is no valid JPEG. Only the second case is logged.
std::shared_ptr<Texture> ReadPicture(const fs::path& file) {
  auto bytes = io::ReadFile(file);
  if (!bytes) return nullptr;
  Image image;
  std::string error;
  if (!DecodeJpeg(*bytes, image, error)) {
    Log(file.string() + ": " + error);
    return nullptr;
  }
  return TextureFromImage(image);
}

// One row per sub-folder, carrying the paths it was listed from (two folders may hold records of one
// name); the record file names the row, a ".jpg" gives its picture.
template <class Row>
void FillList(Scene& scene, Object* list, Object* row_template, const fs::path& folder, const std::string& ext) {
  for (const LibraryRow& entry : ListLibrary(folder, ext)) {
    Object* row = scene.Instantiate(*row_template, list);
    row->SetActive(true);
    auto* r = row->GetComponent<Row>();
    if (!r) r = row->AddComponent<Row>();
    // Three things go into the row: the name for the calls that work by name, the path of the
    // record for loading, and the folder for deleting. Click and DeleteSave prefer the paths and
    // fall back to the name when they are empty.
    r->load_name = entry.name;
    r->load_path = entry.record.string();
    r->folder = entry.folder.string();
    if (Object* name = row->Find("name")) SetUiText(name, entry.shown_name);
    if (!entry.picture.empty())
      if (Object* ico = row->Find("ico")) SetUiImage(ico, ReadPicture(entry.picture));
  }
}

/// Deletes the save a row was listed from, by its own folder.
void DeleteRowFolder(const fs::path& library, const std::string& folder) {
  LibraryRow row;
  row.folder = folder;
  if (!DeleteLibraryRow(library, row)) Log("could not delete the save in " + folder);
}

void ClearChildren(Scene& scene, Object* list) {
  if (!list) return;
  // Counts down with an unsigned index: for three children i takes 2, 1, 0, and the test stops it
  // before it wraps. Going from the end keeps the remaining indices right if a child leaves the
  // list at once.
  for (size_t i = list->child_count(); i-- > 0;) scene.Destroy(list->child(i));
}

}  // namespace

// Decides whether a name may be joined to a save folder. "my ship" passes; "", ".", "..", "a/b"
// and "a\b" do not, because they would lead to the library folder itself, its parent or a deeper
// folder. A zero character is refused too, as it would cut the path short.
bool IsSingleFolderName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

// Joins the prefix and a random number, as in "QM417". Nothing here checks that the name is free;
// the save dialogs test for an existing folder after they have called this.
std::string GeneratedName(const std::string& prefix) {
  return prefix + std::to_string(RandomInt(0, kMaxGeneratedNumber));
}

void LibraryTool::LookUp(ScreenLookup& root) {
  // The paths mirror the nesting of the windows in the scene. Showing a window therefore also
  // takes showing its parents, which is why the calls below pass several of these at a time.
  save_load_gui = root.Find("save_load_gui");
  save_root = root.Find("save_load_gui/save");
  save_window = root.Find("save_load_gui/save/window");
  save_input = root.Find("save_load_gui/save/window/window_frame/name");
  save_allready_name = root.Find("save_load_gui/save/allready");
  load_root = root.Find("save_load_gui/load");
  load_list_window = root.Find("save_load_gui/load/window");
  load_list = root.Find("save_load_gui/load/window/window_frame/scroll/list");
  load_no_saves_window = root.Find("save_load_gui/load/no_saves");
  save_world_root = root.Find("save_load_gui/save_world");
  save_world_window = root.Find("save_load_gui/save_world/window");
  save_world_input = root.Find("save_load_gui/save_world/window/window_frame/name");
  save_world_allready_name = root.Find("save_load_gui/save_world/allready");
  load_world_root = root.Find("save_load_gui/load_world");
  load_world_list_window = root.Find("save_load_gui/load_world/window");
  load_world_list = root.Find("save_load_gui/load_world/window/window_frame/scroll/list");
  load_world_no_saves = root.Find("save_load_gui/load_world/no_saves");
  load_q = root.Find("save_load_gui/load_q");
  delete_q = root.Find("save_load_gui/delete_q");
  saved_notice = root.Find("saved_notice");
  save_failed_window = root.Find("save_failed");
}

// ---- the save dialog ----

void constructor::SaveConstruction() {
  // Opens the dialog with the creation's present name filled in, so that confirming without typing
  // saves under the same name.
  creation* cr = cur_creation.Get();
  temp_save_name = cr ? cr->record().name.str() : std::string();
  SetUiInputText(save_input.Get(), temp_save_name);
  SwitchScreen({constructor_gui}, {save_load_gui, save_root, save_window}, "wait");
}

// Only keeps the text; it is checked when the player confirms.
void constructor::SaveNameInput(const std::string& s) { temp_save_name = s; }

// Settles the name first and then looks for a save of that name. If there is one, the name window
// gives way to a question and nothing is written until SaveResaveExistName; otherwise the save
// goes ahead at once.
void constructor::SaveConstructionOk() {
  if (!IsSingleFolderName(temp_save_name)) temp_save_name = GeneratedName("QM");
  std::error_code ec;
  // Any entry of that name counts, even a folder without a record in it.
  if (fs::exists(fs::path(save_folder_name) / temp_save_name, ec)) {
    Show(save_window, false);
    Show(save_allready_name, true);
    return;
  }
  SaveUnderTempName();
  PlaySound(SoundType::click);
}

// The answer "yes" to overwriting. It uses the name that SaveConstructionOk left in
// temp_save_name, already checked or generated.
void constructor::SaveResaveExistName() {
  SaveUnderTempName();
  PlaySound(SoundType::click);
}

void constructor::SaveUnderTempName() {
  // A failed save is logged, says so, and leaves the dialog open.
  if (!Save(temp_save_name) || !CaptureScreen(temp_save_name, save_folder_name)) {
    ShowSaveFailed();
    return;
  }
  SaveConstructionCansel();
  // Save gave the creation its new name, so the building title is set again.
  ShowCreationName();
  ShowSavedNotice();
}

// Shows the notice for 1.6 seconds, counted from the latest save. Each showing takes the next
// number, and a timer hides the notice only if its number is still the latest. With saves at 0 s
// and 1 s, the timer at 1.6 s finds 2 instead of 1 and does nothing; the one at 2.6 s hides it.
void constructor::ShowSavedNotice() {
  Object* n = saved_notice.Get();
  if (!n) return;
  n->SetActive(true);
  int mine = ++notices_shown;
  Handle<Component> self = this;
  Scheduler::Current().After(
      1.6f,
      [this, mine] {
        if (mine == notices_shown) Show(saved_notice, false);
      },
      self);
}

// Shared by construction and world saves. It opens on top and closes nothing, so the dialog
// underneath can be used to try again.
void constructor::ShowSaveFailed() {
  Show(save_failed_window, true);
  PlaySound(SoundType::allert);
}

void constructor::CloseSaveFailed() {
  Show(save_failed_window, false);
  PlaySound(SoundType::click);
}

// Hides every window the save dialog may have open, whichever step it is at. It therefore serves
// both for cancelling and for closing after a successful save.
void constructor::SaveConstructionCansel() {
  SwitchScreen({save_root, save_window, save_allready_name, save_load_gui}, {constructor_gui}, "building",
               Gesture::Spent);
}

// Writes the current creation as name/name.qm2 in the library folder. It returns false with no
// creation, an unfit name or a failed write, and in each of these cases the creation keeps its old
// name.
bool constructor::Save(const std::string& name) {
  creation* cr = cur_creation.Get();
  if (!cr) return false;
  // The name must also come through SafeName unchanged. A name that SafeName would alter is
  // refused rather than saved under something the player did not type.
  if (!IsSingleFolderName(name) || io::SafeName(name) != name) {
    Log("save: \"" + io::SafeName(name) + "\" is not a folder name");
    return false;
  }
  fs::path file = fs::path(save_folder_name) / name / (name + ".qm2");
  // What is written is the record under its new name; the creation takes the name only once the file
  // is there. The write makes the folder, and takes it away again when it fails.
  ConstructionSave written = cr->record();
  written.name = NString(name);
  // Works on the copy, after it has its new name and before it is turned into bytes.
  ShareIds(written);
  if (!io::WriteFileAtomic(file, WriteStream(written))) {
    Log("save: could not write " + file.string());
    return false;
  }
  cr->SetName(name);
  return true;
}

bool constructor::GetScreenShoot(Image& out) {
  Camera* cam = Camera::main();
  if (!cam) {
    Log("screenshot: no scene camera");
    return false;
  }
  // The camera's object is switched on before rendering and is left on afterwards.
  cam->object()->SetActive(true);
  // At least one pixel each way, so a screen size of 0 still asks for an image that can exist.
  int w = std::max(Screen::width, 1), h = std::max(Screen::height, 1);
  return CaptureCamera(*cam, w, h, out);
}

// Writes the picture next to the record. False means only that the picture file could not be
// written; a camera that gives no image or a failed encoding is logged and returns true, because
// the save is complete without a picture.
bool constructor::CaptureScreen(const std::string& name, const std::string& folder) {
  Image image;
  if (!GetScreenShoot(image)) {
    // The construction itself is saved; only its picture is missing.
    Log("screenshot: the camera could not be rendered; no picture for " + name);
    return true;
  }
  std::string jpeg, error;
  if (!EncodeJpeg(image, kScreenshotQuality, jpeg, error)) {
    Log("screenshot: " + error);
    return true;
  }
  fs::path file = fs::path(folder) / name / (name + ".jpg");
  if (!io::WriteFileAtomic(file, jpeg)) {
    Log("screenshot: could not write " + file.string());
    return false;
  }
  return true;
}

// Saves without any dialog and without asking before it overwrites, since it normally writes to
// the creation's own file.
void constructor::AutosaveHelper() {
  creation* cr = cur_creation.Get();
  if (!cr) return;
  if (cr->skipped_blocks > 0) {
    // Its file holds blocks this game cannot make: writing over it would lose them.
    Log("autosave: " + cr->object()->name() + " lost " + std::to_string(cr->skipped_blocks) +
        " block(s) with no template when it was loaded; its file is left as it is");
    return;
  }
  std::string name = cr->record().name.str();
  // A creation with no usable name gets a generated one. Save then gives it that name, so later
  // autosaves go to the same file instead of making a new folder each time.
  if (!IsSingleFolderName(name)) name = GeneratedName("Autosave");
  // The picture is taken only after the record is written; a failure at this point is logged and
  // not shown to the player.
  if (Save(name)) CaptureScreen(name, save_folder_name);
}

// ---- the list of saved constructions ----

void constructor::LoadConstructions() {
  // The windows open before the list is filled, because an empty library makes LoadNoSaves hide
  // the list window again. The other way round, the switch would bring the empty list back.
  SwitchScreen({constructor_gui}, {load_root, save_load_gui, load_list_window}, "wait");
  LoadConstructionList();
}

void constructor::ClearConstructionList() { ClearChildren(*scene(), load_list.Get()); }

void constructor::LoadConstructionList() {
  // Old rows go first, or opening the list a second time would show each save twice.
  ClearConstructionList();
  // A library folder that does not exist yet counts as empty here.
  if (SubFolders(save_folder_name).empty()) {
    LoadNoSaves();
    return;
  }
  if (Object* tmpl = load_creation_button.Get(); tmpl && load_list)
    FillList<creation_load_button>(*scene(), load_list.Get(), tmpl, save_folder_name, ".qm2");
}

void constructor::LoadNoSaves() {
  Show(load_list_window, false);
  Show(load_no_saves_window, true);
}

void constructor::LoadNoSavesOk() { CloseLoadConstruction(); }

// Hides both the list and the "no saves" window, as either may be showing, and returns to the
// building screen.
void constructor::CloseLoadConstruction() {
  SwitchScreen({load_no_saves_window, save_load_gui, load_root, load_list_window}, {constructor_gui}, "building",
               Gesture::Spent);
}

void constructor::LoadCreation(const std::string& name) {
  if (!Load(name)) return;  // an unreadable file leaves the list open
  CloseLoadConstruction();
  ShowCreationName();
}

// The result tells whether the list may close, not whether something was loaded: false comes only
// from a file that is there but cannot be read.
bool constructor::Load(const std::string& name) {
  if (!IsSingleFolderName(name)) return true;  // a row without a name loads nothing
  return LoadFile(fs::path(save_folder_name) / name / (name + ".qm2"));
}

// Reads and decodes the whole file before it touches the creation, so a bad file leaves the blocks
// as they are. An empty path or a missing file counts as nothing to do and returns true.
bool constructor::LoadFile(const fs::path& file) {
  if (file.empty()) return true;
  std::error_code ec;
  if (!fs::exists(file, ec)) return true;
  // kMaxStreamBytes limits how much is read; a failed read takes the same way out as a failed
  // decoding.
  auto bytes = io::ReadFile(file, kMaxStreamBytes);
  auto read = bytes ? ReadConstructionSave(*bytes) : ReadResult<ConstructionSave>{nullptr, "cannot read"};
  if (!read) {
    Log(file.string() + ": " + read.error);
    return false;
  }
  // This only starts the rebuild: the old blocks go first and the new ones appear in a later
  // frame.
  if (creation* cr = cur_creation.Get()) CreateCreation(cr, read.record);
  return true;
}

void constructor::RemoveSave(const std::string& name) {
  // A name that is not a single folder name deletes nothing, which keeps the removal inside the
  // library folder.
  if (IsSingleFolderName(name)) RemoveSaveFolder(fs::path(save_folder_name) / name);
  PlaySound(SoundType::click);
}

// ---- world saves ----

void constructor::SaveWorldOpenInput() {
  SwitchScreen({creations_gui}, {save_load_gui, save_world_root, save_world_window});
}

void constructor::SaveWorldInput(const std::string& n) { temp_world_name = n; }

// True when anything of that name is in the worlds folder. An error while looking counts as "not
// there".
bool constructor::CheckWorldName(const std::string& name) {
  std::error_code ec;
  return fs::exists(fs::path(save_world_folder_name) / name, ec);
}

// The world counterpart of SaveConstructionOk: settles the name, then either asks about an
// existing save or writes at once. The question is shown without hiding the name window.
void constructor::SaveWorldHelper() {
  // World names are treated as construction names are: one that is not a single folder name is
  // replaced by a generated one.
  if (!IsSingleFolderName(temp_world_name)) temp_world_name = GeneratedName("QM");
  SetUiInputText(save_world_input.Get(), temp_world_name);  // the player sees the name a later save meets
  if (CheckWorldName(temp_world_name)) {
    Show(save_world_allready_name, true);
  } else {
    SaveWorldAndSay();
  }
  PlaySound(SoundType::click);
}

// The answer "yes" to overwriting a world; temp_world_name still holds the name that was found to
// exist.
void constructor::SaveWorldAllreadySave() {
  SaveWorldAndSay();
  PlaySound(SoundType::click);
}

// On failure the dialog stays open below the message; on success it closes first and then the
// notice appears.
void constructor::SaveWorldAndSay() {
  if (!SaveWorld(temp_world_name)) {
    ShowSaveFailed();
    return;
  }
  SaveWorldClose();
  ShowSavedNotice();
}

void constructor::SaveWorldClose() {
  SwitchScreen({save_load_gui, save_world_root, save_world_window, save_world_allready_name}, {creations_gui});
}

// Writes every creation found in the scene, with its position, to name/name.qmw2 in the worlds
// folder. Only a bad name, a folder that cannot be made or a failed write of the world itself make
// it return false.
bool constructor::SaveWorld(const std::string& name) {
  if (!IsSingleFolderName(name)) return false;
  fs::path folder = fs::path(save_world_folder_name) / name;
  std::error_code ec;
  // A folder that already exists is no error, so overwriting a world passes through here as well.
  fs::create_directories(folder, ec);
  if (ec) {
    Log("world save: cannot make " + folder.string() + ": " + ec.message());
    return false;
  }
  // The result is ignored on purpose of the return value: a world without a picture still counts
  // as saved.
  CaptureScreen(name, save_world_folder_name);
  World world;
  for (creation* cr : scene()->FindObjectsOfType<creation>()) {
    auto entry = std::make_shared<WorldCreation>();
    // A shallow copy: the stream writes the same blocks and controls.
    entry->construction = std::make_shared<ConstructionSave>(cr->record());
    // The position is kept beside the construction, and FullWorld places the creation there again.
    Vec3 p = cr->object()->position();
    entry->x_pos = p.x, entry->y_pos = p.y, entry->z_pos = p.z;
    world.w_creation.Add(entry);
  }
  if (!io::WriteFileAtomic(folder / (name + ".qmw2"), WriteStream(world))) {
    Log("world save: could not write " + (folder / (name + ".qmw2")).string());
    return false;
  }
  return true;
}

void constructor::LoadWorldOpenList() {
  SwitchScreen({creations_gui}, {save_load_gui, load_world_root, load_world_list_window});
  ScanForWorldSaves();
}

void constructor::ClearWorldsList() { ClearChildren(*scene(), load_world_list.Get()); }

void constructor::ScanForWorldSaves() {
  // The world list follows the same steps as the construction list: clear, check for sub-folders,
  // then either the "no saves" window or one row per save.
  ClearWorldsList();
  if (SubFolders(save_world_folder_name).empty()) {
    NoWorldSaves();
    return;
  }
  if (Object* tmpl = load_world_button_template.Get(); tmpl && load_world_list)
    FillList<load_world_button>(*scene(), load_world_list.Get(), tmpl, save_world_folder_name, ".qmw2");
}

void constructor::NoWorldSaves() {
  Show(load_world_list_window, false);
  Show(load_world_no_saves, true);
}

void constructor::CloseLoadWorld() {
  SwitchScreen({save_load_gui, load_world_root, load_world_list_window, load_world_no_saves}, {creations_gui});
}

// A name that cannot be a folder loads nothing and just closes the list.
void constructor::LoadWorld(const std::string& name) {
  if (IsSingleFolderName(name)) LoadWorldFile(fs::path(save_world_folder_name) / name / (name + ".qmw2"));
  else CloseLoadWorld();
}

// The file is decoded completely before FullWorld clears the scene, so an unreadable world costs
// the player nothing. An empty path or a missing file leaves the scene alone too, but closes the
// list.
void constructor::LoadWorldFile(const fs::path& file) {
  {
    std::error_code ec;
    if (!file.empty() && fs::exists(file, ec)) {
      auto bytes = io::ReadFile(file, kMaxStreamBytes);
      auto read = bytes ? ReadWorld(*bytes) : ReadResult<World>{nullptr, "cannot read"};
      if (!read) {
        Log(file.string() + ": " + read.error);
        return;  // the scene is unchanged and the list stays open
      }
      FullWorld(*read.record);
    }
  }
  CloseLoadWorld();
}

// Removes the buttons, then the creations from the last found to the first, and finally forgets
// the current creation, which is among those destroyed.
void constructor::ClearWorld() {
  ClearEditButtons();
  auto all = scene()->FindObjectsOfType<creation>(true);
  for (auto it = all.rbegin(); it != all.rend(); ++it) scene()->Destroy((*it)->object());
  cur_creation = nullptr;
}

// Replaces everything in the scene with the creations of a loaded world. Each is made from the
// template at its saved position, gets its floating button and is then rebuilt from its record.
void constructor::FullWorld(const World& world) {
  ClearWorld();
  Object* tmpl = Prefab(creation_template);
  if (!tmpl) return;
  int i = 0;
  for (const auto& entry : world.w_creation) {
    if (!entry) continue;
    Object* o = scene()->Instantiate(*tmpl, {entry->x_pos, entry->y_pos, entry->z_pos}, Quat::Identity());
    o->SetActive(true);
    // The number tells the copies of one template apart: a template called "c" gives "c0", "c1"
    // and so on. Empty entries are skipped before the count, so they leave no gap.
    o->set_name(o->name() + std::to_string(i++));
    auto* cr = o->GetComponent<creation>();
    if (!cr) continue;
    // The button is made before the rebuild replaces the root block. That works because the
    // button's LateUpdate takes up the new root once the old one is gone.
    CreateButtonForCreation(cr);
    // An entry without a construction keeps the creation just as the template made it.
    if (entry->construction) CreateCreation(cr, entry->construction);
  }
}

void constructor::RemoveWorldSave(const std::string& name) {
  if (IsSingleFolderName(name)) RemoveSaveFolder(fs::path(save_world_folder_name) / name);
  PlaySound(SoundType::click);
}

// ---- questions before what cannot be undone ----

void constructor::AskLoadCreation(const std::string& name) {
  // Asks only when there is something to lose: with no creation or no blocks in its record, the
  // load starts at once.
  creation* cr = cur_creation.Get();
  if (!cr || cr->record().blocks.empty()) {
    LoadCreation(name);
    return;
  }
  // The name waits here for the answer; both answers clear it.
  pending_load = name;
  Show(load_q, true);
  PlaySound(SoundType::click);
}

void constructor::LoadCreationOk() {
  Show(load_q, false);
  // The name is passed by reference, so it may be cleared only after the load has returned.
  LoadCreation(pending_load);
  pending_load.clear();
}

void constructor::LoadCreationCansel() {
  Show(load_q, false);
  pending_load.clear();
  PlaySound(SoundType::click);
}

// Keeps a handle to the row rather than a name, so the answer deletes exactly the row that was
// pressed. One question serves both lists.
void constructor::AskDeleteSave(Object* row) {
  pending_delete = row;
  Show(delete_q, true);
  PlaySound(SoundType::click);
}

void constructor::DeleteSaveOk() {
  Show(delete_q, false);
  // If the row has gone while the question was open, for example because the list was filled
  // again, nothing is deleted.
  if (Object* row = pending_delete.Get()) {
    // The kind of row tells which library the save belongs to, and the row deletes itself together
    // with its files. The click sound comes from there as well.
    if (auto* c = row->GetComponent<creation_load_button>()) c->DeleteSave();
    else if (auto* w = row->GetComponent<load_world_button>()) w->DeleteSave();
  }
  pending_delete = nullptr;
}

void constructor::DeleteSaveCansel() {
  // Forgetting the row matters as much as hiding the question: no later answer can then reach it.
  Show(delete_q, false);
  pending_delete = nullptr;
  PlaySound(SoundType::click);
}

// ---- rows ----

void creation_load_button::Click() {
  auto* c = scene()->FindObjectOfType<constructor>(true);
  if (!c) return;
  if (load_path.empty()) {
    // LoadCreation closes the list itself, while LoadFile does not, so the branch below has to. In
    // both, an unreadable file leaves the list open for another choice.
    c->LoadCreation(load_name);
  } else if (c->LoadFile(load_path)) {
    c->CloseLoadConstruction();
  }
}

void creation_load_button::DeleteSave() {
  if (auto* c = scene()->FindObjectOfType<constructor>(true)) {
    // With a folder, exactly the one the row was listed from is deleted; two saves whose records
    // share a name are thus kept apart. The name is used only for a row that has no folder.
    if (folder.empty()) c->RemoveSave(load_name);
    else DeleteRowFolder(c->save_folder_name, folder), c->PlaySound(SoundType::click);
  }
  // The row leaves the list by itself, so the list need not be read again.
  scene()->Destroy(object());
}

void creation_load_button::AskLoad() {
  if (auto* c = scene()->FindObjectOfType<constructor>(true)) c->AskLoadCreation(load_name);
}

// Passes on the row's object; the deletion itself comes back to DeleteSave if the player agrees.
void creation_load_button::AskDelete() {
  if (auto* c = scene()->FindObjectOfType<constructor>(true)) c->AskDeleteSave(object());
}

void load_world_button::AskDelete() {
  if (auto* c = scene()->FindObjectOfType<constructor>(true)) c->AskDeleteSave(object());
}

void load_world_button::Click() {
  auto* c = scene()->FindObjectOfType<constructor>(true);
  if (!c) return;
  // Both calls close the list themselves when they are done, so nothing more is needed here.
  if (load_path.empty()) c->LoadWorld(load_name);
  else c->LoadWorldFile(load_path);
}

void load_world_button::DeleteSave() {
  if (auto* c = scene()->FindObjectOfType<constructor>(true)) {
    // Same choice as in the construction rows, but in the worlds folder.
    if (folder.empty()) c->RemoveWorldSave(load_name);
    else DeleteRowFolder(c->save_world_folder_name, folder), c->PlaySound(SoundType::click);
  }
  scene()->Destroy(object());
}

BM_REGISTER(editor_library) {
  // Adds the library's part to the same "constructor" component. The field "load_world_button" is
  // stored in load_world_button_template, because load_world_button is already the name of the row
  // class in the code.
  RegisterComponent<constructor>("constructor")
      .Field<Handle<Object>>("load_creation_button", &constructor::load_creation_button)
      .Field<Handle<Object>>("load_world_button", &constructor::load_world_button_template)
      .Operation("SaveConstruction", &constructor::SaveConstruction)
      .Operation("SaveNameInput", &constructor::SaveNameInput)
      .Operation("SaveConstructionOk", &constructor::SaveConstructionOk)
      .Operation("SaveResaveExistName", &constructor::SaveResaveExistName)
      .Operation("SaveConstructionCansel", &constructor::SaveConstructionCansel)
      .Operation("AutosaveHelper", &constructor::AutosaveHelper)
      .Operation("LoadConstructions", &constructor::LoadConstructions)
      .Operation("LoadNoSavesOk", &constructor::LoadNoSavesOk)
      .Operation("CloseLoadConstruction", &constructor::CloseLoadConstruction)
      .Operation("SaveWorldOpenInput", &constructor::SaveWorldOpenInput)
      .Operation("SaveWorldInput", &constructor::SaveWorldInput)
      .Operation("SaveWorldHelper", &constructor::SaveWorldHelper)
      .Operation("SaveWorldAllreadySave", &constructor::SaveWorldAllreadySave)
      .Operation("SaveWorldClose", &constructor::SaveWorldClose)
      .Operation("LoadWorldOpenList", &constructor::LoadWorldOpenList)
      .Operation("CloseLoadWorld", &constructor::CloseLoadWorld)
      .Operation("LoadCreationOk", &constructor::LoadCreationOk)
      .Operation("LoadCreationCansel", &constructor::LoadCreationCansel)
      .Operation("DeleteSaveOk", &constructor::DeleteSaveOk)
      .Operation("DeleteSaveCansel", &constructor::DeleteSaveCansel)
      .Operation("CloseSaveFailed", &constructor::CloseSaveFailed);
  // The name, path and folder are registered as fields, so a row can also carry values that were
  // not set by FillList. This is where rows with only a name can come from.
  RegisterComponent<creation_load_button>("creation_load_button")
      .Field("load_name", &creation_load_button::load_name)
      .Field("load_path", &creation_load_button::load_path)
      .Field("folder", &creation_load_button::folder)
      .Operation("Click", &creation_load_button::Click)
      .Operation("DeleteSave", &creation_load_button::DeleteSave)
      .Operation("AskLoad", &creation_load_button::AskLoad)
      .Operation("AskDelete", &creation_load_button::AskDelete);
  // World rows have no operation that asks before loading; Click loads directly.
  RegisterComponent<load_world_button>("load_world_button")
      .Field("load_name", &load_world_button::load_name)
      .Field("load_path", &load_world_button::load_path)
      .Field("folder", &load_world_button::folder)
      .Operation("Click", &load_world_button::Click)
      .Operation("DeleteSave", &load_world_button::DeleteSave)
      .Operation("AskDelete", &load_world_button::AskDelete);
}

}  // namespace bm
