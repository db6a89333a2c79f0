#pragma once
// The block catalogue's state: the templates, their category lists and the block selected.

#include <vector>

#include "platform/scene/handle.h"
#include "platform/scene/template.h"

namespace bm {

class ScreenLookup;

struct CatalogueTool {
  std::vector<Object*> all_objs;
  Object* cur_obj = nullptr;                     ///< the selected catalogue template
  std::vector<Handle<Object>> obj_lists_scroll;  ///< 0 categories, 1 cubes … 7 lights
  Handle<Object> categories_back_button;
  Handle<Object> categories_title;  ///< names the list shown
  int cur_category = 0;
  Handle<Object> obj_select_button_template;  ///< entry template, given by the scene

  const TemplateStore& catalogue() const { return catalogue_; }

  /// Finds the category lists below the controller.
  void LookUp(ScreenLookup& root);

 protected:
  TemplateStore catalogue_;
};

}  // namespace bm
