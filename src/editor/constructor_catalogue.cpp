// The block catalogue: loading the templates, the category lists and their entries, selecting a
// block, and unlocking hidden blocks.

#include "editor/catalogue_buttons.h"
#include "editor/catalogue_check.h"
#include "editor/constructor.h"
#include "editor/icon_cache.h"
#include "editor/localizator.h"
#include "editor/ui_glue.h"
#include "model/obj_info.h"
#include "platform/app/animator.h"
#include "platform/app/app.h"
#include "platform/io/files.h"
#include "platform/io/log.h"
#include "platform/io/settings.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace bm {

namespace {
std::string HiddenKey(const std::string& name) { return "hiden_" + name; }
// Interface texts (assets/lang/README.md): "Categories", and "Blocks" … "Lights" in list order.
constexpr int kCategoriesWord = 59;
constexpr int kFirstCategoryWord = 9;
// An entry's tile as the screens make it, and the tile of the block now selected, so that a pick
// shows at once which block the next tap on an anchor places.
constexpr Color kEntryTile{1, 1, 1, 0.1f};
constexpr Color kSelectedTile{0.2f, 0.55f, 1.0f, 0.6f};
}  // namespace

void CatalogueTool::LookUp(ScreenLookup& root) {
  // One list per category; "back" is the button over them, not a list.
  obj_lists_scroll.clear();
  for (const char* name : {"categories", "cubes", "mechs", "wheels", "fly", "water", "weapons", "lights"})
    obj_lists_scroll.push_back(root.Find(std::string("constructor/building/objs_list/") + name));
  categories_back_button = root.Find("constructor/building/objs_list/back");
  categories_title = root.Find("constructor/building/objs_list/title");
}

void constructor::LoadAllObjs() {
  std::string error;
  BlockCatalogue loaded;
  if (!loaded.Load(io::AssetsFolder() / "objs", error)) {
    // A broken catalogue is a broken build of the game: say which file and stop.
    Log("the block catalogue cannot be loaded: " + error);
    if (App* app = App::Current()) app->Fail(3);
    return;
  }
  catalogue_ = std::move(loaded);
  all_objs.clear();
  for (size_t i = 0; i < catalogue_.size(); ++i) all_objs.push_back(catalogue_.at(i));

  Object* entry_template = obj_select_button_template.Get();
  localizator* l = loc.Get();
  IconCache icons;
  for (size_t i = 0; i < all_objs.size(); ++i) icons.Know(all_objs[i].name(), catalogue_.source_hash(i));
  for (size_t i = 0; i < all_objs.size(); ++i) {
    const CatalogueTemplate& t = all_objs[i];
    if (!entry_template) continue;
    // Only an icon that is not cached needs the template itself.
    std::shared_ptr<Texture> ico = icons.Cached(t.name());
    if (!ico) ico = icons.Render(*t);
    catalogue_.SetIcon(i, ico);
    const CatalogueEntry& info = t.entry();
    int cat = info.category_index;
    if (cat < 0 || cat >= static_cast<int>(obj_lists_scroll.size()) || !obj_lists_scroll[cat]) continue;
    Object* list = obj_lists_scroll[cat]->Find("list");
    if (!list) list = obj_lists_scroll[cat].Get();
    Object* entry = scene()->Instantiate(*entry_template, list);
    entry->SetActive(true);
    if (auto* b = entry->GetComponent<obj_select_button>()) b->obj_index = static_cast<int>(i);
    // The entry's name follows the language, also when it changes later.
    if (Object* name = entry->Find("name")) {
      if (l) name->AddComponent<get_block_name>()->name_index = info.name_index;
      SetUiText(name, l ? l->BlockName(info.name_index) : t.name());
    }
    if (Object* image = entry->Find("ico")) SetUiImage(image, ico);
    if (info.hiden && !Settings::Get().HasKey(HiddenKey(t.name()))) entry->SetActive(false);
  }
}

void constructor::OpenCategory(int i) {
  cur_category = i;
  PlaySound(SoundType::click);
  // The screen animation calls OnCategory half-way through; without one, show the list at once.
  Animator* a = anim.Get();
  if (a && !a->events.empty()) a->SetTrigger("open");
  else OnCategory();
}

void constructor::OnCategory() {
  for (size_t i = 0; i < obj_lists_scroll.size(); ++i) Show(obj_lists_scroll[i], static_cast<int>(i) == cur_category);
  Show(categories_back_button, cur_category != 0);
  // The panel's title names the list shown.
  if (Object* title = categories_title.Get())
    if (auto* label = title->GetComponent<get_my_text>()) {
      label->my_id = cur_category == 0 ? kCategoriesWord : kFirstCategoryWord + cur_category - 1;
      label->GetMyText();
    }
}

void constructor::SelectObj(int i) {
  if (i < 0 || i >= static_cast<int>(all_objs.size())) return;
  if (!all_objs[i]->GetComponent<obj_info>()) return;
  cur_obj = all_objs[i];
  for (auto& list : obj_lists_scroll)
    if (list)
      for (obj_select_button* b : list->GetComponentsInChildren<obj_select_button>(true))
        SetUiImageColor(b->object(), b->obj_index == i ? kSelectedTile : kEntryTile);
  PlaySound(SoundType::click);
}

void constructor::UnlockHiddenObject(const std::string& name) {
  for (size_t i = 0; i < all_objs.size(); ++i) {
    if (all_objs[i].name() == name) {
      ShowHiddenObject(static_cast<int>(i));
      return;
    }
  }
}

void constructor::ShowHiddenObject(int index) {
  if (index < 0 || index >= static_cast<int>(all_objs.size())) return;
  for (auto& list : obj_lists_scroll) {
    if (!list) continue;
    for (obj_select_button* b : list->GetComponentsInChildren<obj_select_button>(true)) {
      if (b->obj_index != index) continue;
      Settings::Get().SetInt(HiddenKey(all_objs[index].name()), 1);
      Settings::Get().Save();
      b->object()->SetActive(true);
    }
  }
}

BM_REGISTER(editor_catalogue) {
  RegisterComponent<constructor>("constructor")
      .Field<Handle<Object>>("obj_select_button_template", &constructor::obj_select_button_template)
      .Operation("OpenCategory", &constructor::OpenCategory)
      .Operation("OnCategory", &constructor::OnCategory)
      .Operation("SelectObj", &constructor::SelectObj)
      .Operation("UnlockHiddenObject", &constructor::UnlockHiddenObject)
      .Operation("ShowHiddenObject", &constructor::ShowHiddenObject);
}

}  // namespace bm
