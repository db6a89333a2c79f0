#include "editor/icon_cache.h"

namespace bm {

std::shared_ptr<Texture> IconCache::IconFor(const Object&) { return nullptr; }

}  // namespace bm
