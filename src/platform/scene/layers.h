#pragma once
// Names of the 32 object layers. Templates and scene files may name a layer instead of its number.

#include <string>
#include <string_view>

namespace bm {

constexpr int kLayerCount = 32;
/// Layer number of a name, or -1.
int LayerFromName(std::string_view name);
const std::string& LayerName(int layer);
void SetLayerName(int layer, std::string name);
/// Mask with the bits of the named layers set; unknown names are ignored.
unsigned LayerMask(std::initializer_list<std::string_view> names);

}  // namespace bm
