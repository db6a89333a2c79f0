#pragma once
// The construction library's and the world saves' state: the dialogs, the lists and the names typed.

#include <string>

#include "platform/scene/handle.h"

namespace bm {

class ScreenLookup;

struct LibraryTool {
  std::string save_folder_name = "saves";
  std::string save_world_folder_name = "worlds";
  std::string temp_save_name, temp_world_name;
  Handle<Object> save_load_gui;
  Handle<Object> save_input, save_root, save_window, save_allready_name, load_root, load_list_window, load_list,
      load_no_saves_window, load_creation_button;
  Handle<Object> save_world_input, save_world_root, save_world_window, save_world_allready_name, load_world_root,
      load_world_list_window, load_world_list, load_world_no_saves, load_world_button_template;
  // Feedback: the short notice after a save, the window when it failed, and the questions asked
  // before loading over the current creation or deleting a save.
  Handle<Object> saved_notice, save_failed_window, load_q, delete_q;
  std::string pending_load;       ///< the save to load once the player agrees
  Handle<Object> pending_delete;  ///< the row to delete once the player agrees
  int notices_shown = 0;          ///< counts notices, so that only the last one hides it

  /// Finds the save and load dialogs below the controller.
  void LookUp(ScreenLookup& root);
};

}  // namespace bm
