#pragma once
// Rows of the lists of saved constructions and saved worlds, and the rules for save names.

#include <string>

#include "platform/scene/component.h"

namespace bm {

/// True for a name that is one folder name: not empty, not "." or "..", without "/" or "\".
bool IsSingleFolderName(const std::string& name);
/// `prefix` followed by a random whole number from 0 to 9998 ("QM4271", "Autosave17").
std::string GeneratedName(const std::string& prefix);

/// A row of the saved constructions: loads or deletes saves/N.
class creation_load_button : public Component {
 public:
  std::string load_name;
  std::string load_path;  ///< the record file this row was listed from
  std::string folder;     ///< its save folder
  void Click();
  void DeleteSave();
  /// The row's own buttons: loading over blocks and deleting ask first.
  void AskLoad();
  void AskDelete();
};

/// A row of the saved worlds: loads or deletes worlds/N.
class load_world_button : public Component {
 public:
  std::string load_name;
  std::string load_path;
  std::string folder;
  void Click();
  void DeleteSave();
  void AskDelete();
};

}  // namespace bm
