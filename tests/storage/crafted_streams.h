#pragma once
// Conforming construction streams of a chosen shape, as a hostile file could shape them: object ids
// picked to collide in a naive hash table, a class record of its own for every block, or a mass of
// tiny records. The reader tests read them, the benchmarks time them against ordinary streams of the
// same size.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "stream_bytes.h"

namespace bm::test {

/// How a crafted construction numbers its objects and describes its blocks.
struct CraftedShape {
  /// The id of the k-th object of the stream (k from 1); ids must differ. None: k itself.
  std::function<std::int32_t(std::int32_t)> id_of;
  /// Every block carries its own class record instead of pointing at the first block's.
  bool unshared_classes = false;
};

/// Ids k × step, wrapped to 32 bits as a stream holds them (an odd step keeps them apart).
inline CraftedShape IdsSpacedBy(std::uint32_t step, bool unshared_classes = false) {
  return {[step](std::int32_t k) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(k) * step); },
          unshared_classes};
}

/// Ids that are all multiples of the bucket count of a table sized from the stream, as a hash table with
/// the identity hash would be sized: every id lands in one bucket of it.
inline CraftedShape CollidingIds(std::size_t stream_size, bool unshared_classes = false) {
  std::unordered_map<std::int32_t, int> naive;
  naive.reserve(stream_size / 16);
  return IdsSpacedBy(static_cast<std::uint32_t>(naive.bucket_count()), unshared_classes);
}

/// A construction named "crafted" of `blocks` blocks, each held in place in the blocks array with its
/// catalogue name "cube" and its id "b<k>" as strings of their own.
inline std::string CraftedConstruction(std::int32_t blocks, const CraftedShape& shape = {}) {
  std::int32_t next = 0;
  auto id = [&] {
    ++next;
    return shape.id_of ? shape.id_of(next) : next;
  };
  std::int32_t root = id(), library = id(), name = id(), list = id(), array = id();
  Bytes b;
  b.Header(root).Library(library);
  std::vector<MemberType> save = ConstructionSaveMembers();
  b.Class(root, "ConstructionSave", save, library).U8(0).String(name, "crafted").Ref(list).Null();
  b.Class(list, nrbf::ListTypeName("ConstructionBlock"),
          {ClassMember("_items", "ConstructionBlock[]", library), PrimMember("_size", nrbf::kInt32),
           PrimMember("_version", nrbf::kInt32)},
          0, true);
  b.Ref(array).I32(blocks).I32(blocks);
  b.U8(nrbf::kBinaryArray).I32(array).U8(0).I32(1).I32(blocks);
  b.U8(nrbf::kClass).Text("ConstructionBlock").I32(library);
  std::int32_t block_class = 0;
  for (std::int32_t k = 0; k < blocks; ++k) {
    std::int32_t block = id();
    if (block_class == 0 || shape.unshared_classes) {
      b.Class(block, "ConstructionBlock", {StringMember("name"), StringMember("id")}, library);
      block_class = block;
    } else {
      b.ClassWithId(block, block_class);
    }
    b.String(id(), "cube").String(id(), "b" + std::to_string(k));
  }
  return b.End().str();
}

/// The number of blocks that makes a crafted construction about `bytes` long.
inline std::int32_t CraftedBlocksFor(std::size_t bytes, const CraftedShape& shape = {}) {
  // Block ids grow longer as they count up, so the first guess is corrected twice.
  double blocks = 1000;
  for (int round = 0; round < 3; ++round) {
    std::size_t size = CraftedConstruction(static_cast<std::int32_t>(blocks), shape).size();
    blocks *= static_cast<double>(bytes) / static_cast<double>(size);
  }
  return static_cast<std::int32_t>(blocks);
}

/// A player record whose root is followed by `count` string records of no text that nothing refers to,
/// with ids from `shape` (k from 3).
inline std::string TinyStringRecords(std::int32_t count, const CraftedShape& shape = {}) {
  Bytes b;
  b.Header(1).Library(2);
  b.Class(1, "GameDataSave", {StringMember("user_id")}, 2).Null();
  for (std::int32_t k = 3; k < count + 3; ++k) b.String(shape.id_of ? shape.id_of(k) : k, "");
  return b.End().str();
}

}  // namespace bm::test
