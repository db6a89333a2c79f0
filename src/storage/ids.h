#pragma once
// Random identities: a block's 10-character identity, the player's and a published construction's
// 20-character id. Characters are drawn uniformly from A-Z, a-z and 0-9 by one generator of the
// process, seeded once from the system's entropy source, so that ids made in the same instant differ.

#include <cstddef>
#include <string>
#include <string_view>

namespace bm {

inline constexpr std::string_view kIdAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
inline constexpr std::size_t kBlockIdLength = 10;
inline constexpr std::size_t kLongIdLength = 20;

/// `length` random characters of kIdAlphabet. Thread-safe.
std::string RandomId(std::size_t length);
/// A whole number drawn uniformly from lo..hi (both included), from the same generator.
int RandomInt(int lo, int hi);
/// A new 10-character block identity (the caller checks it against the blocks present).
inline std::string NewBlockId() { return RandomId(kBlockIdLength); }
/// A new 20-character id (the player's user id, a published construction's id).
inline std::string NewLongId() { return RandomId(kLongIdLength); }

}  // namespace bm
