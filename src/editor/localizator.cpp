/*
 * Lists the language tables of a folder, makes one of them current and hands out its texts by
 * index. Awake lists the tables and chooses one; a later SetLanguage swaps the current table,
 * stores the choice and pushes the new texts to the labels in the scene. Listing parses a table
 * only when the kept list in the data folder does not match its bytes, so an entry may hold just
 * its language name until ReadTable fills it. Labels reach the texts through the static instance.
 */
#include "editor/localizator.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "editor/ui_glue.h"
#include "platform/io/files.h"
#include "platform/io/log.h"
#include "platform/io/settings.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/template.h"

namespace bm {

localizator* localizator::instance = nullptr;

namespace {
// Word and BlockName return references, so an index out of range needs a string that outlives the
// call.
const std::string kEmpty;

// The languages the platform knows, by ISO 639-1 code.
const std::pair<const char*, const char*> kLanguages[] = {
    {"en", "English"}, {"ru", "Russian"},    {"de", "German"},     {"fr", "French"}, {"es", "Spanish"},
    {"it", "Italian"}, {"pt", "Portuguese"}, {"uk", "Ukrainian"},  {"pl", "Polish"}, {"tr", "Turkish"},
    {"el", "Greek"},   {"zh", "Chinese"},    {"ja", "Japanese"},   {"ko", "Korean"}, {"nl", "Dutch"},
    {"sv", "Swedish"}, {"cs", "Czech"},      {"be", "Belarusian"}, {"kk", "Kazakh"}, {"ar", "Arabic"},
};

// Compares the English name exactly: "Russian" passes, "ru" and "russian" do not.
bool IsPlatformLanguage(const std::string& name) {
  for (auto& [code, n] : kLanguages)
    if (name == n) return true;
  return false;
}

using nlohmann::json;

// Reads a table's texts (and its language's name) from its bytes; logs and returns false if it is broken.
bool ParseTable(const std::optional<std::string>& text, Localisation& l) {
  try {
    // An unreadable file joins the path of malformed JSON, so the one catch below logs both.
    if (!text) throw std::runtime_error("cannot be read");
    auto j = json::parse(*text);
    // at() throws on a missing key, which makes these three entries required; helps may be absent
    // and is then empty.
    l.lang = j.at("lang").get<std::string>();
    l.worlds = j.at("worlds").get<std::vector<std::string>>();
    l.blocks_names = j.at("blocks_names").get<std::vector<std::string>>();
    l.helps = j.value("helps", std::vector<std::string>{});
    // Set last, so a table that throws halfway is never marked as read.
    l.read = true;
  } catch (const std::exception& e) {
    Log("language table " + l.file + " is broken: " + e.what());
    return false;
  }
  return true;
}

// The data folder's list of the tables' names: for each table file, the hash of the bytes it was read
// from and its language. A start reads only the chosen table; the others' names come from here.
constexpr int kNamesFormat = 1;
struct KeptName {
  uint64_t hash;
  std::string lang;
};
using KeptNames = std::map<std::string, KeptName>;  // by table file

// The kept names, and the list's text in `text`; none (with one line) if the list is damaged.
KeptNames ReadNames(std::string& text) {
  const std::filesystem::path path = localizator::NamesFile();
  std::optional<std::string> bytes = io::ReadFile(path, std::size_t(1) << 20);
  // No bytes does not count as damage: nothing is logged and text stays as the caller passed it.
  if (!bytes) return {};
  // Handed over before the checks, so ListTables sees that a damaged list differs from the new one
  // and replaces it.
  text = std::move(*bytes);
  auto refuse = [&] {
    Log(path.string() + ": damaged; the language tables are read to learn their names");
    return KeptNames{};
  };
  // With exceptions switched off, a syntax error comes back as a discarded value.
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return refuse();
  auto format = j.find("format"), tables = j.find("tables");
  if (format == j.end() || *format != kNamesFormat || tables == j.end() || !tables->is_array()) return refuse();
  KeptNames out;
  for (const json& t : *tables) {
    if (!t.is_object()) return refuse();
    auto file = t.find("file"), hash = t.find("bytes"), lang = t.find("lang");
    KeptName kept;
    // One bad entry rejects the whole list. The type checks also keep the get calls below from
    // throwing.
    if (file == t.end() || !file->is_string() || hash == t.end() || !hash->is_number_unsigned() || lang == t.end() ||
        !lang->is_string())
      return refuse();
    kept.hash = hash->get<uint64_t>();
    kept.lang = lang->get<std::string>();
    out[file->get<std::string>()] = std::move(kept);
  }
  return out;
}
}  // namespace

std::filesystem::path localizator::NamesFile() { return io::DataFolder() / "languages.json"; }

// Takes the first non-empty variable, LC_ALL before LC_MESSAGES before LANG. For example,
// "ru_RU.UTF-8" gives the locale "ru_RU", then the code "ru", then "Russian".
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

bool localizator::ListTables(const std::string& folder, std::vector<Localisation>& out) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  // With an error code, a folder that cannot be opened yields no entries instead of throwing; the
  // result is then an empty list and false.
  for (auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.path().extension() == ".json") files.push_back(e.path());
  // Directory order is unspecified, and ChooseAtStart picks its default by position, so the order
  // must be fixed here.
  std::sort(files.begin(), files.end());
  out.clear();
  std::string old_list;
  const KeptNames kept = ReadNames(old_list);
  json list = json::array();
  bool whole = true;
  for (auto& f : files) {
    Localisation l;
    l.file = f.string();
    std::optional<std::string> text = io::ReadFile(f);
    const uint64_t hash = text ? HashBytes(*text) : 0;
    auto hit = kept.find(l.file);
    // An unreadable file has hash 0, so text is tested too. A hit supplies only the name; read
    // stays false and the texts wait for ReadTable.
    if (text && hit != kept.end() && hit->second.hash == hash) {
      l.lang = hit->second.lang;
    } else if (!ParseTable(text, l)) {
      whole = false;
      break;
    }
    // Must come before the push_back, which moves l away.
    list.push_back({{"file", l.file}, {"bytes", hash}, {"lang", l.lang}});
    out.push_back(std::move(l));
  }
  // Written only when it says something new.
  std::string new_list = json{{"format", kNamesFormat}, {"tables", list}}.dump(1) + "\n";
  // The second condition avoids creating a list file when there are neither tables nor an old
  // list.
  if (new_list != old_list && !(list.empty() && old_list.empty())) io::WriteFileAtomic(NamesFile(), new_list);
  return whole && !out.empty();
}

bool localizator::ReadTable(Localisation& l) {
  if (l.read) return true;
  Localisation texts;
  texts.file = l.file;
  // Parsed into a separate object, so a failure leaves the listed entry with its name and still
  // unread.
  if (!ParseTable(io::ReadFile(l.file), texts)) return false;
  l = std::move(texts);
  return true;
}

void localizator::Awake() {
  if (instance && instance != this) {
    // The selector of the first scene stays; a later copy goes at once.
    scene()->Destroy(object());
    return;
  }
  instance = this;
  object()->set_dont_destroy_on_load(true);
  if (localisations.empty()) ListTables((io::AssetsFolder() / tables_folder).string(), localisations);
  ChooseAtStart();
}

// A discarded copy is destroyed too, and must not clear the pointer to the selector that stays.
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
  // The default is the second table by file name, or the only one: with de.json and en.json it is
  // en.json. A match below replaces it.
  Localisation* chosen = localisations.size() > 1 ? &localisations[1]
                         : localisations.empty()  ? nullptr
                                                  : &localisations[0];
  if (auto_) {
    std::string device = DeviceLanguage(&localeVal);
    for (auto& l : localisations)
      if (l.lang == device) chosen = &l;
    Log(localeVal.empty() ? "locale null" : "locale " + localeVal);
  } else {
    for (auto& l : localisations)
      if (l.lang == forse_lang) chosen = &l;
  }
  // Calls UseTable rather than SetLanguage, so a default is not stored as if the player had chosen
  // it.
  if (chosen) UseTable(*chosen);
}

void localizator::UseTable(Localisation& l) {
  // cur_lang is a copy, and a broken table leaves the previous one current. The listed entry keeps
  // its texts, so switching back reads no file.
  if (ReadTable(l)) cur_lang = l;
}

void localizator::SetLanguage(const std::string& lang) {
  for (auto& l : localisations) {
    if (l.lang == lang) {
      UseTable(l);
      break;
    }
  }
  // Stores the language in force, not the argument: after an unknown name or a broken table the
  // previous language is written again.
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

// A negative id, one past the end, or no table yet gives the empty string. The reference points
// into cur_lang, so do not hold it across a language change.
const std::string& localizator::Word(int id) const {
  return id >= 0 && id < static_cast<int>(cur_lang.worlds.size()) ? cur_lang.worlds[id] : kEmpty;
}

const std::string& localizator::BlockName(int index) const {
  return index >= 0 && index < static_cast<int>(cur_lang.blocks_names.size()) ? cur_lang.blocks_names[index] : kEmpty;
}

// Runs on enable and from SetLanguage; without a selector the label keeps its present text.
void get_my_text::GetMyText() {
  if (localizator::instance) SetUiText(object(), localizator::instance->Word(my_id));
}

void get_block_name::GetMyText() {
  if (localizator::instance) SetUiText(object(), localizator::instance->BlockName(name_index));
}

void LanguageButton::SetLanguage() {
  // Without a selector the window stays open, as nothing was chosen.
  if (!localizator::instance) return;
  localizator::instance->SetLanguage(selectedLanguage);
  if (Object* w = Lang.Get()) w->SetActive(false);
}

void LanguageButton::Back() {
  if (Object* w = Lang.Get()) w->SetActive(false);
}

BM_REGISTER(editor_localizator) {
  // The strings are the keys used by templates; "auto" is a C++ keyword, hence the member auto_.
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
