#pragma once
// The state of the creations screen (new creations, removing and choosing one), delete mode and
// focus mode.

#include <string>
#include <vector>

#include "platform/scene/handle.h"
#include "platform/scene/math.h"

namespace bm {

class ScreenLookup;

class obj_info;

struct CreationsTool {
  Handle<Object> create_new_creation_gui, create_new_creation_static_toggle, creation_edit_control_gui,
      remove_creation_q_gui, deleting_gui, delete_all_gui, focus_gui;
  Handle<Object> leave_q_gui;     ///< the question before leaving for the main menu
  Handle<Object> building_title;  ///< the building screen's title: the edited creation's name
  std::string creation_template = "creation", creature_preview_template = "creation_preview";
  Handle<Object> creation_button_template;  ///< the floating button, given by the scene
  Handle<Object> creature_preview;
  bool new_creation_static = false;
  struct RendererInfo {
    Handle<Component> rend;  ///< a MeshRenderer
    Color col;
  };
  struct PaintedObjInfo {
    Handle<obj_info> obj;
    std::vector<RendererInfo> rends;
  };
  std::vector<Handle<obj_info>> deleting_list;
  std::vector<PaintedObjInfo> deleting_painted_objs;

  /// Finds the screens of new creations, of choosing and removing one, and of delete and focus mode.
  void LookUp(ScreenLookup& root);
};

}  // namespace bm
