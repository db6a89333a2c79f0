#include "storage/records.h"

namespace bm {

const std::string& NString::str() const {
  static const std::string kEmpty;
  return text_ ? *text_ : kEmpty;
}

bool NString::operator==(const NString& other) const {
  if (!text_ || !other.text_) return !text_ && !other.text_;
  return text_ == other.text_ || *text_ == *other.text_;
}

}  // namespace bm
