#pragma once
// The rules a block catalogue must keep before the game starts with it: every template a named block
// with obj_info in one of the seven block lists, no two of one name, no collider of negative size, and
// at least one template at all.

#include <string>

#include "platform/scene/template.h"

namespace bm {

/// Checks the catalogue's templates; false with every broken rule in `error` (one per line, each
/// naming the file, the object and the field).
bool CheckCatalogue(const TemplateStore& store, std::string& error);

}  // namespace bm
