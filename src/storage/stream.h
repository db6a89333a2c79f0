#pragma once
// The one file format of constructions, worlds and the player's record: a binary record stream
// (MS-NRBF) as the format's reference writer produces it. Writing gives exactly the reference writer's
// bytes for a record tree; reading accepts any conforming stream of these classes and refuses
// anything else as a whole, without crashing, hanging or exhausting memory on hostile input.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "storage/records.h"

namespace bm {

/// What a read gives: the record tree, or null and a one-line reason.
template <class T>
struct ReadResult {
  std::shared_ptr<T> record;
  std::string error;
  explicit operator bool() const { return record != nullptr; }
};

std::string WriteStream(const ConstructionSave& root);
std::string WriteStream(const World& root);
std::string WriteStream(const GameDataSave& root);

/// The largest stream read from the game's own files (constructions, worlds, the player's record):
/// far above any real creation, and it bounds what a planted file can cost.
inline constexpr std::size_t kMaxStreamBytes = std::size_t(64) << 20;
/// The largest construction taken from the workshop.
inline constexpr std::size_t kMaxDownloadedStreamBytes = std::size_t(1) << 20;

/// Reads a stream whose root must be a ConstructionSave (construction files, workshop data). Streams
/// longer than `max_bytes` are refused unread.
ReadResult<ConstructionSave> ReadConstructionSave(std::string_view bytes, std::size_t max_bytes = kMaxStreamBytes);
/// Reads a stream whose root must be a World (world files).
ReadResult<World> ReadWorld(std::string_view bytes, std::size_t max_bytes = kMaxStreamBytes);
/// Reads a stream whose root must be a GameDataSave (the player's record).
ReadResult<GameDataSave> ReadGameDataSave(std::string_view bytes, std::size_t max_bytes = kMaxStreamBytes);

/// Any of the three root records, for tools that take whatever file they are given.
using AnyRecord =
    std::variant<std::shared_ptr<ConstructionSave>, std::shared_ptr<World>, std::shared_ptr<GameDataSave>>;
/// Reads a stream of any of the three roots (the root class decides which).
ReadResult<AnyRecord> ReadAnyRecord(std::string_view bytes, std::size_t max_bytes = kMaxStreamBytes);
std::string WriteStream(const AnyRecord& root);

}  // namespace bm
