#include "editor/localizator.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "editor/ui_glue.h"
#include "platform/io/files.h"
#include "platform/io/log.h"
#include "platform/io/settings.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace bm {

localizator* localizator::instance = nullptr;

namespace {
const std::string kEmpty;

// The languages the platform knows, by ISO 639-1 code.
const std::pair<const char*, const char*> kLanguages[] = {
    {"en", "English"}, {"ru", "Russian"},    {"de", "German"},     {"fr", "French"}, {"es", "Spanish"},
    {"it", "Italian"}, {"pt", "Portuguese"}, {"uk", "Ukrainian"},  {"pl", "Polish"}, {"tr", "Turkish"},
    {"el", "Greek"},   {"zh", "Chinese"},    {"ja", "Japanese"},   {"ko", "Korean"}, {"nl", "Dutch"},
    {"sv", "Swedish"}, {"cs", "Czech"},      {"be", "Belarusian"}, {"kk", "Kazakh"}, {"ar", "Arabic"},
};

bool IsPlatformLanguage(const std::string& name) {
  for (auto& [code, n] : kLanguages)
    if (name == n) return true;
  return false;
}
}  // namespace

std::string localizator::DeviceLanguage(std::string* locale) {
  const char* env = nullptr;
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if ((env = std::getenv(var)) && *env) break;
  if (!env || !*env || std::string(env) == "C" || std::string(env) == "POSIX") {
    if (locale) *locale = "";
    return "";
  }
  std::string s = env;
  s = s.substr(0, s.find_first_of(".@"));
  if (locale) *locale = s;
  std::string code = s.substr(0, s.find('_'));
  for (auto& [c, n] : kLanguages)
    if (code == c) return n;
  return "";
}

bool localizator::LoadTables(const std::string& folder, std::vector<Localisation>& out) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.path().extension() == ".json") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  out.clear();
  for (auto& f : files) {
    try {
      auto text = io::ReadFile(f);
      if (!text) throw std::runtime_error("cannot be read");
      auto j = nlohmann::json::parse(*text);
      Localisation l;
      l.lang = j.at("lang").get<std::string>();
      l.worlds = j.at("worlds").get<std::vector<std::string>>();
      l.blocks_names = j.at("blocks_names").get<std::vector<std::string>>();
      l.helps = j.value("helps", std::vector<std::string>{});
      out.push_back(std::move(l));
    } catch (const std::exception& e) {
      Log("language table " + f.string() + " is broken: " + e.what());
      return false;
    }
  }
  return !out.empty();
}

void localizator::Awake() {
  if (instance && instance != this) {
    // The selector of the first scene stays; a later copy goes at once.
    scene()->Destroy(object());
    return;
  }
  instance = this;
  object()->set_dont_destroy_on_load(true);
  if (localisations.empty()) LoadTables((io::AssetsFolder() / tables_folder).string(), localisations);
  ChooseAtStart();
}

void localizator::OnDestroy() {
  if (instance == this) instance = nullptr;
}

bool localizator::HasLanguage(const std::string& lang) const {
  return std::any_of(localisations.begin(), localisations.end(), [&](auto& l) { return l.lang == lang; });
}

void localizator::ChooseAtStart() {
  Settings& st = Settings::Get();
  if (st.HasKey("SelectedLanguage")) {
    std::string stored = st.GetString("SelectedLanguage");
    // A language we have no table for (an older build's choice, an edited store) would blank every
    // label: the default choice applies instead, and the stored value is left as it is.
    if (IsPlatformLanguage(stored) && HasLanguage(stored)) {
      SetLanguage(stored);
      return;
    }
    Log("language \"" + stored + "\" has no table; choosing the default");
  }
  if (localisations.size() > 1) cur_lang = localisations[1];
  else if (!localisations.empty()) cur_lang = localisations[0];
  if (auto_) {
    std::string device = DeviceLanguage(&localeVal);
    for (auto& l : localisations)
      if (l.lang == device) cur_lang = l;
    Log(localeVal.empty() ? "locale null" : "locale " + localeVal);
  } else {
    for (auto& l : localisations)
      if (l.lang == forse_lang) cur_lang = l;
  }
}

void localizator::SetLanguage(const std::string& lang) {
  for (auto& l : localisations) {
    if (l.lang == lang) {
      cur_lang = l;
      break;
    }
  }
  SaveSelectedLanguage();
  // Labels shown now change at once; hidden ones take the new text when they are shown.
  if (Scene* s = scene()) {
    for (get_my_text* t : s->FindObjectsOfType<get_my_text>()) t->GetMyText();
    for (get_block_name* t : s->FindObjectsOfType<get_block_name>()) t->GetMyText();
  }
}

void localizator::SaveSelectedLanguage() {
  if (cur_lang.lang.empty()) return;  // no table chosen yet: nothing worth remembering
  Settings::Get().SetString("SelectedLanguage", cur_lang.lang);
  Settings::Get().Save();
}

const std::string& localizator::Word(int id) const {
  return id >= 0 && id < static_cast<int>(cur_lang.worlds.size()) ? cur_lang.worlds[id] : kEmpty;
}

const std::string& localizator::BlockName(int index) const {
  return index >= 0 && index < static_cast<int>(cur_lang.blocks_names.size()) ? cur_lang.blocks_names[index] : kEmpty;
}

void get_my_text::GetMyText() {
  if (localizator::instance) SetUiText(object(), localizator::instance->Word(my_id));
}

void get_block_name::GetMyText() {
  if (localizator::instance) SetUiText(object(), localizator::instance->BlockName(name_index));
}

void LanguageButton::SetLanguage() {
  if (!localizator::instance) return;
  localizator::instance->SetLanguage(selectedLanguage);
  if (Object* w = Lang.Get()) w->SetActive(false);
}

void LanguageButton::Back() {
  if (Object* w = Lang.Get()) w->SetActive(false);
}

BM_REGISTER(editor_localizator) {
  RegisterComponent<localizator>("localizator")
      .Field("auto", &localizator::auto_)
      .Field("forse_lang", &localizator::forse_lang)
      .Field("tables_folder", &localizator::tables_folder)
      .Operation("SetLanguage", &localizator::SetLanguage)
      .Operation("SaveSelectedLanguage", &localizator::SaveSelectedLanguage);
  RegisterComponent<get_my_text>("get_my_text")
      .Field("my_id", &get_my_text::my_id)
      .Operation("GetMyText", &get_my_text::GetMyText);
  RegisterComponent<get_block_name>("get_block_name")
      .Field("name_index", &get_block_name::name_index)
      .Operation("GetMyText", &get_block_name::GetMyText);
  RegisterComponent<LanguageButton>("LanguageButton")
      .Field("selectedLanguage", &LanguageButton::selectedLanguage)
      .Field("Lang", &LanguageButton::Lang)
      .Operation("SetLanguage", &LanguageButton::SetLanguage)
      .Operation("Back", &LanguageButton::Back);
}

}  // namespace bm
