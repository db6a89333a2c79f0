#include "server_util.h"

#include <openssl/evp.h>

#include "storage/ids.h"

namespace bm::server {

bool IsWorkshopId(std::string_view id) {
  if (id.size() != kLongIdLength) return false;
  for (char c : id) {
    if (kIdAlphabet.find(c) == std::string_view::npos) return false;
  }
  return true;
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  // Compare the hashes so that the time says nothing about where the texts differ, or how long the
  // right one is.
  const std::string ha = Sha256Hex(a), hb = Sha256Hex(b);
  unsigned char diff = 0;
  for (size_t i = 0; i < ha.size(); ++i) diff |= static_cast<unsigned char>(ha[i] ^ hb[i]);
  return diff == 0 && a.size() == b.size();
}

std::string Sha256Hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  static const char* const kHex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

}  // namespace bm::server
