#pragma once
// The block catalogue's state: the templates, their category lists and the block selected.

#include <vector>

#include "editor/block_catalogue.h"
#include "platform/scene/handle.h"

namespace bm {

class ScreenLookup;

struct CatalogueTool {
  std::vector<CatalogueTemplate> all_objs;       ///< parsed when first looked into
  Object* cur_obj = nullptr;                     ///< the selected catalogue template
  std::vector<Handle<Object>> obj_lists_scroll;  ///< 0 categories, 1 cubes … 7 lights
  Handle<Object> categories_back_button;
  Handle<Object> categories_title;  ///< names the list shown
  int cur_category = 0;
  Handle<Object> obj_select_button_template;  ///< entry template, given by the scene

  const BlockCatalogue& catalogue() const { return catalogue_; }

  /// Finds the category lists below the controller.
  void LookUp(ScreenLookup& root);

 protected:
  BlockCatalogue catalogue_;
};

}  // namespace bm
