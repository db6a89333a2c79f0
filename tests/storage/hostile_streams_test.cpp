// Streams shaped to hurt the reader: ids that collide in a naive table, a class record per block,
// masses of tiny records, oversized files and odd array shapes. Each is read whole or refused whole with
// a reason; none may crash, hang or take memory out of proportion to its size.

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "crafted_streams.h"
#include "storage/internal/parser.h"
#include "storage/stream.h"

namespace bm {
namespace {

using test::Bytes;
using test::CollidingIds;
using test::CraftedConstruction;
using test::CraftedShape;

struct Crafted {
  const char* name;
  std::string bytes;
  std::int32_t blocks;  // blocks it reads with, or -1 if it is refused
  const char* reason;   // refused: a word the error must hold
};

/// A three-dimensional array with lower bounds that nothing refers to, then an ordinary construction.
std::string RankThreeArrayBeforeTheRoot() {
  std::string construction = CraftedConstruction(2);
  Bytes b;
  b.Raw(construction.substr(0, construction.size() - 1));               // all but the end record
  b.U8(nrbf::kBinaryArray).I32(900).U8(3).I32(3).I32(1).I32(2).I32(1);  // rectangular with offsets
  b.I32(-7).I32(0x7fffffff).I32(5);                                     // lower bounds
  b.U8(nrbf::kPrimitive).U8(nrbf::kInt32).I32(1).I32(2);
  return b.End().str();
}

/// A class of `members` booleans, then `objects` records of it: each byte becomes a parsed member.
std::string ManyBooleanMembers(std::int32_t members, std::int32_t objects) {
  std::vector<test::MemberType> types;
  for (std::int32_t i = 0; i < members; ++i) types.push_back(test::PrimMember("m" + std::to_string(i), nrbf::kBoolean));
  Bytes b;
  b.Header(1).Library(2);
  b.Class(1, "ConstructionSave", test::ConstructionSaveMembers()).U8(0).Null().Null().Null();
  b.Class(2, "Flags", types);
  b.Raw(std::string(static_cast<std::size_t>(members), '\1'));
  for (std::int32_t k = 0; k < objects; ++k) {
    b.ClassWithId(k + 3, 2);
    b.Raw(std::string(static_cast<std::size_t>(members), '\1'));
  }
  return b.End().str();
}

std::vector<Crafted> CraftedStreams() {
  std::vector<Crafted> cases;
  std::size_t size = CraftedConstruction(20000).size();
  cases.push_back({"ordinary ids", CraftedConstruction(20000), 20000, ""});
  cases.push_back({"ids colliding in a naive table", CraftedConstruction(20000, CollidingIds(size)), 20000, ""});
  cases.push_back({"ids far apart", CraftedConstruction(5000, test::IdsSpacedBy(400001)), 5000, ""});
  cases.push_back({"negative ids", CraftedConstruction(3000, {[](std::int32_t k) { return -k; }, false}), 3000, ""});
  cases.push_back({"ids counting down from the largest",
                   CraftedConstruction(3000, {[](std::int32_t k) { return 0x7fffffff - k; }, false}), 3000, ""});
  cases.push_back({"a class record per block", CraftedConstruction(20000, {{}, true}), 20000, ""});
  cases.push_back(
      {"a class record per block and colliding ids", CraftedConstruction(20000, CollidingIds(size, true)), 20000, ""});
  cases.push_back({"array of rank three with lower bounds", RankThreeArrayBeforeTheRoot(), 2, ""});
  {
    Bytes b;
    b.Header(1).Library(2);
    b.Class(1, "ConstructionSave", test::ConstructionSaveMembers()).U8(0).Null().Null().Null();
    b.U8(nrbf::kBinaryArray).I32(2).U8(4).I32(9).I32(1).I32(1).I32(1).I32(1).I32(1).I32(1).I32(1).I32(1).I32(1);
    b.I32(1).I32(2).I32(3);  // lower bounds cut short
    cases.push_back({"lower bounds cut short", b.str(), -1, "truncated"});
  }
  return cases;
}

void PrintTo(const Crafted& c, std::ostream* out) { *out << c.name << " (" << c.bytes.size() << " bytes)"; }

class CraftedStream : public ::testing::TestWithParam<Crafted> {};

TEST_P(CraftedStream, IsReadWholeOrRefusedWithAReason) {
  const Crafted& c = GetParam();
  ReadResult<ConstructionSave> read = ReadConstructionSave(c.bytes);
  if (c.blocks < 0) {
    EXPECT_FALSE(read);
    EXPECT_NE(read.error.find(c.reason), std::string::npos) << read.error;
    return;
  }
  ASSERT_TRUE(read) << read.error;
  ASSERT_EQ(read.record->blocks.size(), static_cast<std::size_t>(c.blocks));
  EXPECT_EQ(read.record->name, "crafted");
  for (std::int32_t k : {0, c.blocks / 2, c.blocks - 1}) {
    const ConstructionBlock& block = *read.record->blocks[static_cast<std::size_t>(k)];
    EXPECT_EQ(block.name, "cube");
    EXPECT_EQ(block.id, "b" + std::to_string(k));
  }
  // What is read writes as our own stream and reads back the same.
  ReadResult<ConstructionSave> again = ReadConstructionSave(WriteStream(*read.record));
  ASSERT_TRUE(again) << again.error;
  EXPECT_EQ(again.record->blocks.size(), read.record->blocks.size());
}

INSTANTIATE_TEST_SUITE_P(Streams, CraftedStream, ::testing::ValuesIn(CraftedStreams()), [](const auto& info) {
  std::string name;
  for (char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
});

TEST(StreamSize, AFileAboveTheCapIsRefusedUnreadAndDownloadsHaveASmallerCap) {
  std::string big = CraftedConstruction(test::CraftedBlocksFor(std::size_t(1) << 20) + 100);
  ASSERT_GT(big.size(), kMaxDownloadedStreamBytes);
  EXPECT_TRUE(ReadConstructionSave(big));
  ReadResult<ConstructionSave> download = ReadConstructionSave(big, kMaxDownloadedStreamBytes);
  EXPECT_FALSE(download);
  EXPECT_NE(download.error.find("larger than the 1048576 allowed"), std::string::npos) << download.error;
  EXPECT_FALSE(ReadAnyRecord(big, kMaxDownloadedStreamBytes));
  EXPECT_FALSE(ReadWorld(big, 100));
  EXPECT_FALSE(ReadGameDataSave(big, 100));
}

TEST(StreamMemory, EveryShapeCostsABoundedTableOrIsRefused) {
  struct Shape {
    const char* name;
    std::string bytes;
  };
  const std::size_t size = std::size_t(1) << 20;
  Shape shapes[] = {
      // Strings of no text: six bytes of stream each, the densest objects a stream can hold.
      {"tiny strings", test::TinyStringRecords(static_cast<std::int32_t>(size / 6))},
      // One byte of stream for each parsed member.
      {"records of many booleans", ManyBooleanMembers(4000, static_cast<std::int32_t>(size / 4000))},
      {"colliding ids", CraftedConstruction(test::CraftedBlocksFor(size, CollidingIds(size)), CollidingIds(size))},
      {"a class record per block", CraftedConstruction(test::CraftedBlocksFor(size, {{}, true}), {{}, true})},
  };
  for (const Shape& shape : shapes) {
    try {
      nrbf::ParsedStream parsed = nrbf::Parse(shape.bytes);
      std::size_t held = parsed.objects.size() * sizeof(nrbf::ParsedObject) +
                         parsed.values.size() * sizeof(nrbf::Value) + parsed.elements.size() * sizeof(nrbf::Element);
      EXPECT_LE(held, 8 * shape.bytes.size() + (std::size_t(1) << 20)) << shape.name;
    } catch (const nrbf::ReadFailure& refused) {
      EXPECT_NE(std::string(refused.what()).find("more records than its size allows"), std::string::npos)
          << shape.name << ": " << refused.what();
    }
  }
  EXPECT_TRUE(ReadGameDataSave(shapes[0].bytes)) << "the tiny strings are a sound stream";

  // Tiny records whose ids are all far apart need the id table's slots besides their entries: past the
  // allowance, so the stream is refused rather than read at any cost.
  std::string sparse = test::TinyStringRecords((1 << 19) + 1000, test::IdsSpacedBy(400001));
  ReadResult<GameDataSave> read = ReadGameDataSave(sparse);
  EXPECT_FALSE(read);
  EXPECT_NE(read.error.find("more records than its size allows"), std::string::npos) << read.error;
}

TEST(IdTable, DenseAndSparseIdsAreFoundAndRepeatsRefused) {
  nrbf::IdTable table(100);
  std::vector<std::int32_t> ids = {1, 2, 100, 101, -1, -100000, 0x7fffffff, static_cast<std::int32_t>(0x80000000), 7};
  for (std::uint32_t i = 0; i < ids.size(); ++i) EXPECT_TRUE(table.Insert(ids[i], i)) << ids[i];
  for (std::uint32_t i = 0; i < ids.size(); ++i) EXPECT_EQ(table.Find(ids[i]), i) << ids[i];
  for (std::int32_t id : ids) EXPECT_FALSE(table.Insert(id, 99)) << id;
  for (std::int32_t absent : {3, 99, 102, -2, 0}) EXPECT_EQ(table.Find(absent), nrbf::IdTable::kNone) << absent;
}

// Writes the small crafted streams into a fuzz corpus folder when BRICKMOOR_WRITE_CORPUS names one.
TEST(CraftedStream, JoinTheFuzzCorpusOnRequest) {
  const char* folder = std::getenv("BRICKMOOR_WRITE_CORPUS");
  if (!folder) GTEST_SKIP() << "BRICKMOOR_WRITE_CORPUS is not set";
  std::vector<std::pair<std::string, std::string>> small = {
      {"crafted_colliding_ids", CraftedConstruction(40, CollidingIds(2000))},
      {"crafted_negative_ids", CraftedConstruction(40, {[](std::int32_t k) { return -k; }, false})},
      {"crafted_class_per_block", CraftedConstruction(40, {{}, true})},
      {"crafted_rank_three_array", RankThreeArrayBeforeTheRoot()},
      {"crafted_many_booleans", ManyBooleanMembers(40, 8)},
      {"crafted_tiny_strings", test::TinyStringRecords(200)},
  };
  for (const auto& [name, bytes] : small) {
    std::ofstream(std::filesystem::path(folder) / (name + ".bin"), std::ios::binary) << bytes;
  }
}

}  // namespace
}  // namespace bm
