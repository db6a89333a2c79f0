#pragma once
// The rules a block catalogue must keep before the game starts with it: every template a named block
// with obj_info in one of the seven block lists, no two of one name, no collider of negative size, and
// at least one template at all.

#include <string>
#include <vector>

#include "platform/scene/template.h"

namespace bm {

/// The block lists a template may name (obj_info.category_index); list 0 is the category chooser.
inline constexpr int kFirstBlockList = 1;
inline constexpr int kLastBlockList = 7;

/// A template as the check sees it. One without `object` is known to keep the rules of its own (it kept
/// them when its file last passed): only its name is checked against the others'.
struct CheckedTemplate {
  std::string file;  ///< as the messages name it
  std::string name;
  bool named = true;  ///< its root object gave a name of its own
  const Object* object = nullptr;
};

/// Checks the catalogue's templates; false with every broken rule in `error` (one per line, each
/// naming the file, the object and the field).
bool CheckCatalogue(const std::vector<CheckedTemplate>& templates, std::string& error);
bool CheckCatalogue(const TemplateStore& store, std::string& error);

}  // namespace bm
