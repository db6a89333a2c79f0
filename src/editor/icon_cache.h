#pragma once
// Catalogue icons, rendered off-screen from the block templates themselves and cached as images in the
// data folder; an icon is rendered again when its template's file changes.

#include <memory>

#include "platform/render/texture.h"
#include "platform/scene/object.h"

namespace bm {

class IconCache {
 public:
  /// The icon of a catalogue template (nullptr where no renderer is available).
  std::shared_ptr<Texture> IconFor(const Object& block_template);
};

}  // namespace bm
