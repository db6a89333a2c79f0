// Every reference stream reads to its json tree with its sharing, rewrites to its own bytes, and the
// same tree built by appending in code writes the same bytes.

#include <set>

#include <gtest/gtest.h>

#include "case_data.h"
#include "storage/record_json.h"
#include "storage/stream.h"

namespace bm {
namespace {

using test::ReferenceCase;

// Takes each reference case by name, loads its stream bytes and the json that describes them, and
// checks the reader, the writer and the in-code builder against that pair. SetUp runs before every
// test body, so each test starts from a freshly loaded c_ and none depends on another. The json
// supplies the expected root type, tree, list table and shared paths, while the bytes serve both
// as reader input and as the expected writer output.
class ReferenceStream : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { c_ = test::LoadReferenceCase(GetParam()); }
  std::string RootType() const { return c_.json["root_type"]; }
  ReferenceCase c_;
};

TEST(ReferenceStreams, FolderHoldsTheCases) {
  EXPECT_FALSE(test::ReferenceCaseNames().empty()) << "no reference streams in " << test::ReferenceCaseFolder();
}

TEST_P(ReferenceStream, ReadsToItsTree) {
  ReadResult<AnyRecord> read = ReadAnyRecord(c_.bin);
  ASSERT_TRUE(read) << read.error;
  EXPECT_EQ(RootClassName(*read.record), RootType());
  nlohmann::json actual = nlohmann::json::parse(RecordJson(*read.record));
  EXPECT_EQ(test::JsonDifference(actual, c_.json["root"]), "");
}

TEST_P(ReferenceStream, ReadsListsWithTheirCapacityAndVersion) {
  ReadResult<AnyRecord> read = ReadAnyRecord(c_.bin);
  ASSERT_TRUE(read) << read.error;
  // Capacity and version of a list are only visible in the bytes; checking them through the rewrite
  // below would hide which one is wrong, so compare with the json's list table directly.
  test::Capacities capacities = test::ListCapacities(*read.record);
  for (const auto& list : c_.json["lists"]) {
    std::string path = list["path"];
    // Stops here for a missing path, because operator[] below would insert a zero pair and report
    // a wrong capacity instead of an absent list.
    ASSERT_TRUE(capacities.count(path)) << path;
    EXPECT_EQ(capacities[path].first, list["capacity"].get<int>()) << path;
    EXPECT_EQ(capacities[path].second, list["version"].get<int>()) << path;
  }
}

TEST_P(ReferenceStream, KeepsSharedThingsSharedAndOthersApart) {
  ReadResult<AnyRecord> read = ReadAnyRecord(c_.bin);
  ASSERT_TRUE(read) << read.error;
  std::map<std::string, const void*> identity = test::Identities(*read.record);
  std::set<std::string> listed;
  for (const auto& shared : c_.json["shared"]) {
    const auto& paths = shared["paths"];
    for (const auto& p : paths) {
      // The check must precede identity[p], which would insert a null identity for an unknown path
      // and so upset the loop over identity further down.
      ASSERT_TRUE(identity.count(p)) << p;
      EXPECT_EQ(identity[p], identity[paths[0]]) << p << " is not the object at " << paths[0];
      listed.insert(p);
    }
  }
  std::map<const void*, std::string> first_path;
  for (const auto& [path, id] : identity) {
    // emplace fails when an earlier path already had this object; then both paths must occur in
    // the json's shared groups.
    auto [it, fresh] = first_path.emplace(id, path);
    if (!fresh) {
      EXPECT_TRUE(listed.count(path) && listed.count(it->second))
          << path << " and " << it->second << " are one object, which the stream does not say";
    }
  }
}

TEST_P(ReferenceStream, RewritesToTheSameBytes) {
  if (!c_.json["round_trip"]["reserialized_bytes_identical"].get<bool>()) GTEST_SKIP() << "not byte-exact";
  ReadResult<AnyRecord> read = ReadAnyRecord(c_.bin);
  ASSERT_TRUE(read) << read.error;
  EXPECT_TRUE(WriteStream(*read.record) == c_.bin);
}

TEST_P(ReferenceStream, TreeBuiltByAppendingWritesTheSameBytes) {
  AnyRecord built = test::BuildFromJson(c_.json);
  std::string bytes = WriteStream(built);
  EXPECT_EQ(bytes.size(), c_.bin.size());
  EXPECT_TRUE(bytes == c_.bin);
}

TEST_P(ReferenceStream, OtherRootReadersRefuseIt) {
  std::string type = RootType();
  // Generic because each reader returns a different result type; a refusal needs an error that
  // mentions the root and a null record.
  auto expect_refused = [&](const auto& read, const char* reader) {
    EXPECT_FALSE(read) << reader;
    EXPECT_NE(read.error.find("root"), std::string::npos) << read.error;
    EXPECT_EQ(read.record, nullptr);
  };
  if (type != "ConstructionSave") expect_refused(ReadConstructionSave(c_.bin), "construction");
  if (type != "World") expect_refused(ReadWorld(c_.bin), "world");
  if (type != "GameDataSave") expect_refused(ReadGameDataSave(c_.bin), "player record");
}

TEST_P(ReferenceStream, EveryTruncationIsRefused) {
  // Small streams are cut at every byte; the large one at every 97th.
  std::size_t step = c_.bin.size() > 4096 ? 97 : 1;
  // The bound is exclusive, so the whole stream is not tried, while n = 0 covers empty input.
  for (std::size_t n = 0; n < c_.bin.size(); n += step) {
    ReadResult<AnyRecord> read = ReadAnyRecord(std::string_view(c_.bin).substr(0, n));
    ASSERT_FALSE(read) << "a stream cut to " << n << " bytes was read";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReferenceStream, ::testing::ValuesIn(test::ReferenceCaseNames()),
                         [](const auto& info) { return info.param; });
// With no cases the suite has no instances, which GoogleTest would report as a failure of its own;
// FolderHoldsTheCases already reports that and names the folder.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ReferenceStream);

}  // namespace
}  // namespace bm
