// The reader takes any conforming stream of the record classes, in forms our writer never uses, and
// refuses broken or hostile streams as a whole.

#include <gtest/gtest.h>

#include "storage/stream.h"
#include "stream_bytes.h"

namespace bm {
namespace {

using namespace nrbf;
using test::Bytes;
using test::ClassMember;
using test::ConstructionSaveMembers;
using test::PrimMember;
using test::StringMember;

// The tests spell out streams record by record with Bytes and hand them to the public readers. The
// accepting tests check the values read and, where records are shared, that the results are the
// same objects. The refusing ones come from the BrokenStreams table, which a parameterized test
// runs through two readers, looking for a word of the reason. Values carry no member names, so
// those written after a class record must follow the order of its member list; for a block that is
// name, user_id, id, color, trs.
std::vector<test::MemberType> BlockMembers() {
  return {StringMember("name"), StringMember("user_id"), StringMember("id"), ClassMember("color", "ObjectColor"),
          ClassMember("trs", "TRS")};
}

TEST(ReaderAccepts, ClassRecordsWithoutTypesAndBoxedValues) {
  Bytes b;
  b.Header().Library(2);
  // This class record names its members without their types, so the reader cannot expect a bare
  // byte for is_static: it comes as a boxed value, and the others as records too.
  b.UntypedClass(1, "ConstructionSave", {"is_static", "name", "blocks", "custom_buttons"});
  b.BoxedBool(true).String(3, "free").Null().Null().End();
  ReadResult<ConstructionSave> read = ReadConstructionSave(b);
  ASSERT_TRUE(read) << read.error;
  EXPECT_TRUE(read.record->is_static);
  EXPECT_EQ(read.record->name, "free");
  EXPECT_TRUE(read.record->blocks.empty());  // an absent list reads as empty
}

TEST(ReaderAccepts, MembersInAnyOrderAndUnknownOnesIgnored) {
  Bytes b;
  b.Header().Library(2);
  b.Class(1, "ConstructionSave",
          {StringMember("name"), PrimMember("added_later", kInt32), PrimMember("is_static", kBoolean)});
  // The values follow the order declared above. The four bytes of added_later must be consumed
  // though nothing takes them, or is_static would be read from the wrong place.
  b.String(3, "x").I32(5).U8(1).End();
  ReadResult<ConstructionSave> read = ReadConstructionSave(b);
  ASSERT_TRUE(read) << read.error;
  EXPECT_EQ(read.record->name, "x");
  EXPECT_TRUE(read.record->is_static);
}

TEST(ReaderAccepts, InlineRecordsForwardReferencesAndEveryNullForm) {
  Bytes b;
  b.Header(7).Library(2);
  b.Class(7, "ConstructionSave", ConstructionSaveMembers());
  // The name (30) and the blocks list (10) are both referred to before they are defined, so
  // references can be resolved only once their targets have been read.
  b.U8(0).Ref(30).Ref(10).Null();
  b.ListClass(10, "ConstructionBlock");
  {
    // _items: an object array written in place, its blocks in place too.
    b.U8(kArraySingleObject).I32(11).I32(6);
    // A library record may stand before an element and fills no slot of the array.
    b.Library(40, kKeyCodeLibrary);
    b.Class(12, "ConstructionBlock", BlockMembers()).Ref(30).String(13, "owner").Null().Null().Null();
    b.Nulls(2);  // a long-form run for two slots
    b.ClassWithId(14, 12).Ref(13).Ref(13).String(15, "id2").Null().Null();
    // The six slots are now full: block 12, two nulls, block 14, a short-form run of one and a
    // single null.
    b.Nulls256(1).Null();
  }
  // The size of 4 ends the list after block 14; the last two slots count towards the capacity of 6
  // alone.
  b.I32(4).I32(12345);
  b.String(30, "named");  // a string defined after its references
  b.End();

  ReadResult<ConstructionSave> read = ReadConstructionSave(b);
  ASSERT_TRUE(read) << read.error;
  const ConstructionSave& s = *read.record;
  EXPECT_EQ(s.name, "named");
  ASSERT_EQ(s.blocks.size(), 4u);
  EXPECT_EQ(s.blocks.capacity, 6);
  EXPECT_EQ(s.blocks.version, 12345);
  ASSERT_TRUE(s.blocks[0] && !s.blocks[1] && !s.blocks[2] && s.blocks[3]);
  // SameObject asks for identity, which equal text would not prove: both names came from
  // references to string 30, and the two below from string 13.
  EXPECT_TRUE(s.blocks[0]->name.SameObject(s.name));
  EXPECT_TRUE(s.blocks[3]->name.SameObject(s.blocks[0]->user_id));
  EXPECT_TRUE(s.blocks[3]->user_id.SameObject(s.blocks[0]->user_id));
  EXPECT_EQ(s.blocks[3]->id, "id2");
  EXPECT_TRUE(s.custom_buttons.empty());
}

TEST(ReaderAccepts, KeyCodesBoxedOrAsRecordsElsewhere) {
  Bytes b;
  b.Header().Library(2).Library(3, kKeyCodeLibrary);
  b.Class(1, "ConstructionSave", ConstructionSaveMembers()).U8(0).Null().Ref(4).Ref(5);
  b.ListClass(4, "ConstructionBlock").Ref(6).I32(0).I32(0);
  b.ListClass(5, "CustomButtonData").Ref(7).I32(2).I32(2);
  b.Array(6, 0, "ConstructionBlock");
  b.Array(7, 2, "CustomButtonData").Ref(8).Ref(9);
  // Key 282 comes as a boxed integer where the next button has an enum record; both forms must
  // give a KeyCode.
  b.UntypedClass(8, "CustomButtonData", {"keyboard_button", "is_swith"}).BoxedInt(282).BoxedBool(true);
  // Sharing the metadata of 8 means sharing its lack of types, so this button's values are records
  // as well. Its key is a forward reference to a negative id, which is as valid as a positive one.
  b.ClassWithId(9, 8).Ref(-20).BoxedBool(false);
  b.Class(-20, "UnityEngine.KeyCode", {PrimMember("value__", kInt32)}, 3).I32(97);
  b.End();
  ReadResult<ConstructionSave> read = ReadConstructionSave(b);
  ASSERT_TRUE(read) << read.error;
  ASSERT_EQ(read.record->custom_buttons.size(), 2u);
  EXPECT_EQ(read.record->custom_buttons[0]->keyboard_button, KeyCode::F1);
  EXPECT_TRUE(read.record->custom_buttons[0]->is_swith);
  EXPECT_EQ(read.record->custom_buttons[1]->keyboard_button, KeyCode::A);
  EXPECT_TRUE(read.record->custom_buttons[1]->targets.empty());
}

/// A world of two creations whose constructions have lists of blocks that are one list record, or two
/// list records of one array: each is built anew where it is met, and its blocks stay the same objects.
TEST(ReaderAccepts, ListsAndArraysMetTwiceShareTheirElements) {
  for (bool one_list : {true, false}) {
    SCOPED_TRACE(one_list ? "one list record" : "two list records of one array");
    Bytes b;
    b.Header().Library(2);
    b.Class(1, "World", {{"w_creation", kSystemClass, 0, ListTypeName("WorldCreation"), 0}}).Ref(2);
    // Object 2 and library 2 live side by side: the two kinds of id are numbered apart.
    b.ListClass(2, "WorldCreation").Ref(3).I32(2).I32(2);
    b.Array(3, 2, "WorldCreation").Ref(4).Ref(5);
    std::vector<test::MemberType> creation = {PrimMember("x_pos", kSingle), PrimMember("y_pos", kSingle),
                                              PrimMember("z_pos", kSingle),
                                              ClassMember("construction", "ConstructionSave")};
    b.Class(4, "WorldCreation", creation).F32(1).F32(2).F32(3).Ref(6);
    b.ClassWithId(5, 4).F32(4).F32(5).F32(6).Ref(7);
    b.Class(6, "ConstructionSave", ConstructionSaveMembers()).U8(0).Null().Ref(8).Null();
    // With one list, both constructions refer to list 8. Otherwise the second refers to list 11,
    // which has array 9 in common with list 8 but a size and version of its own.
    b.ClassWithId(7, 6).U8(1).Null().Ref(one_list ? 8 : 11).Null();
    b.ListClass(8, "ConstructionBlock").Ref(9).I32(2).I32(1);
    b.Array(9, 2, "ConstructionBlock").Ref(10).Ref(12);
    b.Class(10, "ConstructionBlock", BlockMembers()).String(13, "cube").Null().Null().Null().Null();
    b.ClassWithId(12, 10).String(14, "wheel").Null().Null().Null().Null();
    if (!one_list) b.ClassWithId(11, 8).Ref(9).I32(1).I32(7);
    b.End();

    ReadResult<World> read = ReadWorld(b);
    ASSERT_TRUE(read) << read.error;
    ASSERT_EQ(read.record->w_creation.size(), 2u);
    const ConstructionSave& first = *read.record->w_creation[0]->construction;
    const ConstructionSave& second = *read.record->w_creation[1]->construction;
    ASSERT_EQ(first.blocks.size(), 2u);
    // List 11 says size 1 over the array of two, so the second construction sees the first block
    // alone: the size belongs to the list record, not to the array.
    ASSERT_EQ(second.blocks.size(), one_list ? 2u : 1u);
    EXPECT_EQ(first.blocks[0].get(), second.blocks[0].get());
    if (one_list) {
      EXPECT_EQ(first.blocks[1].get(), second.blocks[1].get());
    }
    EXPECT_EQ(first.blocks[1]->name, "wheel");
    EXPECT_EQ(second.blocks.version, one_list ? 1 : 7);
  }
}

// ---- refused streams ----

/// A construction whose blocks list (id 3) has the array 4 that the caller writes.
Bytes WithBlockArray() {
  Bytes b;
  b.Header().Library(2);
  // The values are not static, no name, blocks at 3 and no buttons. The stream is left open: the
  // caller must define 3 and write the end.
  b.Class(1, "ConstructionSave", ConstructionSaveMembers()).U8(0).Null().Ref(3).Null();
  return b;
}

struct Broken {
  const char* name;
  std::string bytes;
  const char* reason;  // a word the error must hold
};

std::vector<Broken> BrokenStreams() {
  std::vector<Broken> cases;
  auto add = [&](const char* name, const Bytes& b, const char* reason) { cases.push_back({name, b.str(), reason}); };
  add("empty", Bytes(), "truncated");
  add("header only", Bytes().Header(), "truncated");
  // The header is written by hand to carry major version 2: record type 0, root id 1, header id
  // -1, then the two version numbers.
  add("other version", Bytes().U8(0).I32(1).I32(-1).I32(2).I32(0).End(), "version");
  // The root is complete and could be used, yet a missing end record must still refuse the stream.
  add("no message end",
      Bytes().Header().Library(2).Class(1, "ConstructionSave", ConstructionSaveMembers()).U8(0).Null().Null().Null(),
      "truncated");
  // The root is no ConstructionSave either, but the expected reason is the stray byte: the
  // stream's form is judged before the root's class.
  add("bytes after the end", Bytes().Header().Library(2).Class(1, "Vote", {}).End().U8(0), "after the end");
  add("unknown record", Bytes().Header().U8(0x30), "record type");
  add("method call record", Bytes().Header().U8(21), "record type");
  // Since references may point forward, the lack of object 99 can be known only when the stream
  // has ended.
  add("reference to nothing",
      Bytes()
          .Header()
          .Library(2)
          .Class(1, "ConstructionSave", ConstructionSaveMembers())
          .U8(0)
          .Null()
          .Ref(99)
          .Null()
          .End(),
      "missing object");
  add("id defined twice",
      Bytes()
          .Header()
          .Library(2)
          .Class(1, "ConstructionSave", ConstructionSaveMembers())
          .U8(0)
          .String(1, "x")
          .Null()
          .Null()
          .End(),
      "twice");
  // Without the members of class 5 there is no telling how many bytes the record's values take.
  add("class of unknown metadata", Bytes().Header().ClassWithId(1, 5).End(), "unknown class");
  add("unknown library", Bytes().Header().Class(1, "Vote", {}, 9).End(), "library");
  // The length bytes hold seven bits each, lowest first: ff ff ff 07 makes 16777215, with three
  // bytes of text behind it.
  add("string past the end",
      Bytes()
          .Header()
          .Library(2)
          .Class(1, "ConstructionSave", ConstructionSaveMembers())
          .U8(0)
          .U8(6)
          .I32(3)
          .Raw("\xff\xff\xff\x07")
          .Raw("abc"),
      "truncated");
  // Five groups of seven bits already cover a 32-bit length, so a fifth byte that announces a
  // sixth is refused.
  add("string length of six bytes", Bytes().Header().Library(2).U8(6).I32(1).Raw("\xff\xff\xff\xff\xff\x01").End(),
      "string length");
  // The reason must be the count itself, not "truncated", although no member name follows.
  add("huge member count", Bytes().Header().Library(2).U8(5).I32(1).Text("ConstructionSave").I32(0x7fffffff),
      "member count");
  add("member named twice",
      Bytes().Header().Library(2).Class(1, "Vote", {StringMember("id"), StringMember("id")}).Null().Null().End(),
      "twice");
  add("bad primitive type", Bytes().Header().Library(2).Class(1, "Vote", {PrimMember("vote", 17)}).End(), "primitive");
  add("negative array length", Bytes().Header().U8(kBinaryArray).I32(1).U8(0).I32(1).I32(-1).U8(kObject).End(),
      "length");
  // A run of nulls takes the same few bytes whatever its count, so a tiny stream can claim
  // 2147483647 slots; the limit has to come from the stream's size.
  add("list of two billion nulls",
      WithBlockArray()
          .ListClass(3, "ConstructionBlock")
          .Ref(4)
          .I32(0x7fffffff)
          .I32(0)
          .Array(4, 0x7fffffff, "ConstructionBlock")
          .Nulls(0x7fffffff)
          .End(),
      "larger than the stream");
  add("null run past the array",
      WithBlockArray()
          .ListClass(3, "ConstructionBlock")
          .Ref(4)
          .I32(0)
          .I32(0)
          .Array(4, 3, "ConstructionBlock")
          .Nulls(5)
          .End(),
      "nulls");
  // A run of two and one null would fill the three remaining members exactly, so the count adds
  // up; it is refused because runs belong in arrays.
  add("null run in a member",
      Bytes()
          .Header()
          .Library(2)
          .Class(1, "ConstructionSave", ConstructionSaveMembers())
          .U8(0)
          .Nulls256(2)
          .Null()
          .End(),
      "record type");
  // The four bytes are read correctly as the declared integer; the clash is with the boolean that
  // the record class has for is_static.
  add("member of the wrong type",
      Bytes().Header().Library(2).Class(1, "ConstructionSave", {PrimMember("is_static", kInt32)}).I32(1).End(),
      "wrong type");
  add("list size beyond its array",
      WithBlockArray()
          .ListClass(3, "ConstructionBlock")
          .Ref(4)
          .I32(5)
          .I32(0)
          .Array(4, 4, "ConstructionBlock")
          .Nulls256(4)
          .End(),
      "outside its array");
  // The reference makes a cycle through the root, which the check of the element's class stops.
  add("block that is the construction itself",
      WithBlockArray()
          .ListClass(3, "ConstructionBlock")
          .Ref(4)
          .I32(1)
          .I32(1)
          .Array(4, 1, "ConstructionBlock")
          .Ref(1)
          .End(),
      "expected a ConstructionBlock");
  add("list whose items are the list", WithBlockArray().ListClass(3, "ConstructionBlock").Ref(3).I32(0).I32(0).End(),
      "not an array");
  add("list that is a string", WithBlockArray().String(3, "blocks").End(), "expected a list");
  add("root that is a string", Bytes().Header().String(1, "x").End(), "root");
  add("root missing", Bytes().Header(5).Library(2).Class(1, "ConstructionSave", {}).End(), "root");
  {
    // Each record holds the next in place, far deeper than any record tree goes.
    Bytes deep;
    deep.Header().Library(2).Class(1, "Deep", {test::ObjectMember("next")});
    // Each record is the value of "next" in the one before it, so nothing closes until the null at
    // the end. A reader that recursed without a limit would run out of stack here.
    for (int i = 2; i < 100000; ++i) deep.ClassWithId(i, 1);
    deep.Null().End();
    add("records nested 100000 deep", deep, "nested too deep");
  }
  return cases;
}

class ReaderRefuses : public ::testing::TestWithParam<Broken> {};

TEST_P(ReaderRefuses, TheWholeStreamWithAReason) {
  const Broken& c = GetParam();
  ReadResult<ConstructionSave> read = ReadConstructionSave(c.bytes);
  EXPECT_FALSE(read);
  EXPECT_EQ(read.record, nullptr);
  EXPECT_NE(read.error.find(c.reason), std::string::npos) << read.error;
  // Reading without a wanted class must fail too, so a new case needs a fault of its own; a sound
  // stream with merely another root class does not belong in the table.
  EXPECT_FALSE(ReadAnyRecord(c.bytes));
}

INSTANTIATE_TEST_SUITE_P(Streams, ReaderRefuses, ::testing::ValuesIn(BrokenStreams()), [](const auto& info) {
  std::string name;
  // GoogleTest allows letters, digits and underscores in these names: "no message end" becomes
  // no_message_end. Case names must still differ after the replacement.
  for (char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
});

}  // namespace
}  // namespace bm
