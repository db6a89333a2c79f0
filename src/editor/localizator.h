#pragma once
// Languages: the text tables of every language, the selector that chooses the current one (kept for
// the whole run of the game, across scenes), and the labels that take their text from it.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/scene/component.h"

namespace bm {

/// One language's texts; every table has the same indices. Only the name is known until the table is
/// first needed (the texts are then read from `file`).
struct Localisation {
  std::string lang;                       ///< the language's English name ("Russian", "English", …)
  std::string file;                       ///< the table's file
  bool read = false;                      ///< the texts below are the file's
  std::vector<std::string> worlds;        ///< interface texts, by get_my_text.my_id
  std::vector<std::string> blocks_names;  ///< block names, by obj_info.name_index
  std::vector<std::string> helps;
};

class localizator : public Component {
 public:
  bool auto_ = true;  ///< choose by the device language (template key "auto")
  std::string forse_lang = "English";
  std::string localeVal;
  Localisation cur_lang;
  std::vector<Localisation> localisations;
  std::string tables_folder = "lang";  ///< under the assets folder

  static localizator* instance;

  void Awake() override;
  void OnDestroy() override;

  /// Makes the first table of that language current, stores the choice and refreshes every label.
  void SetLanguage(const std::string& lang);
  void SaveSelectedLanguage();
  const std::string& Word(int id) const;
  const std::string& BlockName(int index) const;

  /// The device's language as an English name ("Russian"), from the locale environment; empty if unknown.
  static std::string DeviceLanguage(std::string* locale = nullptr);
  /// Lists every table of the folder (sorted by file name) with its language's name: from the list kept
  /// in the data folder for a file whose bytes it vouches for, else by reading the table (kept then).
  /// Returns false and logs on a broken table, listing those before it.
  static bool ListTables(const std::string& folder, std::vector<Localisation>& out);
  /// Reads the texts of a listed table if they are not yet read. Returns false and logs if it is broken.
  static bool ReadTable(Localisation& l);
  /// The data folder's list of the tables' names.
  static std::filesystem::path NamesFile();

 private:
  void ChooseAtStart();
  /// Makes that listed table current, reading it if need be.
  void UseTable(Localisation& l);
  bool HasLanguage(const std::string& lang) const;
};

/// A label whose text is an interface text of the current language.
class get_my_text : public Component {
 public:
  int my_id = 0;
  void OnEnable() override { GetMyText(); }
  void GetMyText();
};

/// A label whose text is a block name of the current language (the catalogue's entries).
class get_block_name : public Component {
 public:
  int name_index = 0;
  void OnEnable() override { GetMyText(); }
  void GetMyText();
};

/// A button of the language window.
class LanguageButton : public Component {
 public:
  std::string selectedLanguage;
  Handle<Object> Lang;
  void SetLanguage();
  void Back();
};

}  // namespace bm
