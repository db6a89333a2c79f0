// The writer's stream shapes that the game relies on, and records that come back as they went in.

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "storage/internal/parser.h"
#include "storage/stream.h"

namespace bm {
namespace {

// Builds small records in code, writes them with WriteStream and checks the result in one of three
// ways: by searching the raw bytes, by walking the structure that nrbf::Parse returns, or by
// reading the stream back and comparing fields. The builders at the top supply blocks,
// constructions and controls, and RoundTrip joins the writer to the construction reader. The last
// test rebuilds a record with fresh strings and runs ShareIds on it before writing.
std::shared_ptr<ConstructionBlock> Block(NString user_id, std::string id) {
  return std::make_shared<ConstructionBlock>("cube", std::move(user_id), std::move(id),
                                             std::make_shared<ObjectColor>(0.5f, 0.25f, 1.0f, 1.0f),
                                             std::make_shared<TRS>(Vec3{1, 2, 3}, Quat{0, 0, 0, 1}, Vec3::One()));
}

// All blocks get copies of one NString, so they share a single owner string object, whereas each
// id is a string of its own: count = 3 gives block0, block1 and block2. The sharing tests depend
// on this.
ConstructionSave WithBlocks(int count) {
  ConstructionSave s;
  s.name = "car";
  NString owner = "u7Kq2mZp9XcR4tLw8NbV";
  for (int i = 0; i < count; ++i) s.blocks.Add(Block(owner, "block" + std::to_string(i)));
  return s;
}

std::shared_ptr<CustomButtonData> Control(KeyCode key) {
  auto c = std::make_shared<CustomButtonData>();
  c->keyboard_button = key;
  return c;
}

// Gives the four bytes of v, lowest first, as integers stand in the stream. Shifting the unsigned
// value keeps negative ids well defined: -2 becomes fe ff ff ff.
std::string Le(std::int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * i));
  return s;
}

/// The list objects of a stream whose class is the list of `element`.
std::vector<const nrbf::ParsedObject*> ListsOf(const nrbf::ParsedStream& stream, const std::string& element) {
  // The pointers refer into stream.objects, so the parsed stream must outlive the returned vector.
  std::vector<const nrbf::ParsedObject*> lists;
  for (const auto& o : stream.objects) {
    if (o.kind == nrbf::ParsedObject::kClass && o.info->name == nrbf::ListTypeName(element)) lists.push_back(&o);
  }
  return lists;
}

// A failed read is reported without ending the test, because ASSERT macros need a function
// returning void; callers therefore check the returned pointer before using it.
std::shared_ptr<ConstructionSave> RoundTrip(const ConstructionSave& s) {
  ReadResult<ConstructionSave> read = ReadConstructionSave(WriteStream(s));
  EXPECT_TRUE(read) << read.error;
  return read.record;
}

TEST(StreamShape, EmptyConstructionWritesTwoEmptyListsAndReadsBackEqual) {
  ConstructionSave empty;
  std::string bytes = WriteStream(empty);
  nrbf::ParsedStream stream = nrbf::Parse(bytes);
  for (const char* element : {"ConstructionBlock", "CustomButtonData"}) {
    auto lists = ListsOf(stream, element);
    ASSERT_EQ(lists.size(), 1u) << element;
    // first indexes the object's first member in stream.values, which for a list is its _items
    // reference; ref in turn indexes stream.objects, where the array and its length are found.
    const nrbf::Value& items = stream.values[lists[0]->first];
    ASSERT_EQ(items.kind, nrbf::Value::kRef);
    EXPECT_EQ(stream.objects[items.ref].length, 0) << element;
  }
  auto back = ReadConstructionSave(bytes).record;
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->is_static);
  EXPECT_TRUE(back->name.is_null());
  EXPECT_TRUE(back->blocks.empty());
  EXPECT_TRUE(back->custom_buttons.empty());
  EXPECT_EQ(WriteStream(*back), bytes);
}

TEST(StreamShape, EmptyTargetListsShareOneZeroLengthArray) {
  ConstructionSave s = WithBlocks(1);
  s.custom_buttons.Add(Control(KeyCode::None));
  s.custom_buttons.Add(Control(KeyCode::None));
  std::string bytes = WriteStream(s);
  nrbf::ParsedStream stream = nrbf::Parse(bytes);
  auto lists = ListsOf(stream, "CustomButtonTarget");
  ASSERT_EQ(lists.size(), 2u);
  const nrbf::Value& first_items = stream.values[lists[0]->first];
  EXPECT_EQ(first_items.ref, stream.values[lists[1]->first].ref);
  EXPECT_EQ(stream.objects[first_items.ref].length, 0);

  auto back = ReadConstructionSave(bytes).record;
  ASSERT_TRUE(back);
  ASSERT_EQ(back->custom_buttons.size(), 2u);
  EXPECT_TRUE(back->custom_buttons[0]->targets.empty());
  EXPECT_TRUE(back->custom_buttons[1]->targets.empty());
  EXPECT_EQ(WriteStream(*back), bytes);
}

TEST(StreamShape, FiveBlocksFillAnArrayOfEightWithANullRunOfThree) {
  ConstructionSave s = WithBlocks(5);
  EXPECT_EQ(s.blocks.capacity, 8);
  std::string bytes = WriteStream(s);
  // The element type as the array record states it: length byte 0x11 for 17 characters, the name,
  // then library id 2. The length byte is a separate literal because the C of the name is a hex
  // digit and would otherwise join the escape.
  std::string array_head =
      "\x11"
      "ConstructionBlock" +
      Le(2);
  std::size_t at = bytes.find(std::string("\x07", 1));
  at = bytes.find(array_head, at);
  ASSERT_NE(at, std::string::npos);
  std::string length = bytes.substr(at - 5, 4);
  EXPECT_EQ(length, Le(8));
  std::size_t elements = at + array_head.size();
  // A reference takes five bytes, a 0x09 tag and a four-byte id, so element i starts at 5 * i and
  // the null run follows the fifth at offset 25: tag 0x0d, count 3.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(bytes[elements + 5 * i], '\x09') << i;
  EXPECT_EQ(bytes.substr(elements + 25, 2), "\x0d\x03");

  auto back = RoundTrip(s);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->blocks.size(), 5u);
  EXPECT_EQ(back->blocks.capacity, 8);
}

struct NullRunCase {
  std::int32_t capacity;
  int blocks;
  std::string tail;  // what follows the last element reference
};

class TrailingNulls : public ::testing::TestWithParam<NullRunCase> {};

TEST_P(TrailingNulls, TakeTheShortestFormAndReadBack) {
  const NullRunCase& c = GetParam();
  ConstructionSave s;
  // Presizing fixes the array length, since none of the cases adds more blocks than the capacity;
  // capacity minus blocks is the length of the null run.
  s.blocks = List<ConstructionBlock>::WithCapacity(c.capacity);
  for (int i = 0; i < c.blocks; ++i) s.blocks.Add(Block("owner", "b" + std::to_string(i)));
  std::string bytes = WriteStream(s);
  std::string array_head =
      "\x11"
      "ConstructionBlock" +
      Le(2);
  std::size_t elements = bytes.find(array_head) + array_head.size() + 5 * c.blocks;
  EXPECT_EQ(bytes.substr(elements, c.tail.size()), c.tail);
  auto back = RoundTrip(s);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->blocks.capacity, c.capacity);
  EXPECT_EQ(back->blocks.size(), static_cast<std::size_t>(c.blocks));
  EXPECT_EQ(WriteStream(*back), bytes);
}

// The runs are 1, 0, 255, 256 and 997 nulls. One null has its own tag, up to 255 fit a one-byte
// count, and from 256 the count takes four bytes: 997 is 0x3e5, written e5 03 00 00. Tails holding
// zero bytes need the explicit size 5 to avoid being cut short.
INSTANTIATE_TEST_SUITE_P(Forms, TrailingNulls,
                         ::testing::Values(NullRunCase{4, 3, "\x0a"},
                                           NullRunCase{4, 4, "\x07"},  // no nulls: the next array follows
                                           NullRunCase{257, 2, "\x0d\xff"},
                                           NullRunCase{259, 3, std::string("\x0e\x00\x01\x00\x00", 5)},
                                           NullRunCase{1000, 3, std::string("\x0e\xe5\x03\x00\x00", 5)}));

// Nulls that were added count towards size, unlike the unused slots at the end of the array, so
// all four elements must come back.
TEST(StreamShape, NullElementsInsideAListKeepTheirPlaces) {
  ConstructionSave s = WithBlocks(1);
  s.blocks.Add(nullptr);
  s.blocks.Add(nullptr);
  s.blocks.Add(Block("owner", "last"));
  auto back = RoundTrip(s);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->blocks.size(), 4u);
  EXPECT_TRUE(back->blocks[0] && !back->blocks[1] && !back->blocks[2] && back->blocks[3]);
  EXPECT_EQ(back->blocks[3]->id, "last");
}

TEST(StreamShape, TwoKeyCodesAreAFullRecordThenARecordPointingAtIt) {
  ConstructionSave s = WithBlocks(1);
  s.custom_buttons.Add(Control(KeyCode::None));
  s.custom_buttons.Add(Control(KeyCode::A));
  std::string bytes = WriteStream(s);

  // The inline records have negative ids: the first describes the class, the second points at it.
  std::string first_head = "\x13UnityEngine.KeyCode" + Le(1);
  // 0x13 is the 19-character length of the class name, and the 1 after it is the member count. The
  // id fills the four bytes before the length byte, and the 0x05 tag stands at first - 5.
  std::size_t first = bytes.find(first_head);
  ASSERT_NE(first, std::string::npos);
  ASSERT_EQ(bytes[first - 5], '\x05');
  std::int32_t first_id;
  std::memcpy(&first_id, bytes.data() + first - 4, 4);
  EXPECT_LT(first_id, 0);
  EXPECT_EQ(bytes.find(first_head, first + 1), std::string::npos);
  // The short record is tag 0x01, its own id and the id of the describing record, nine bytes in
  // all, so the value starts at second + 9. Its own id is expected to be two below the first.
  std::size_t second = bytes.find("\x01" + Le(first_id - 2) + Le(first_id));
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(bytes.substr(second + 9, 4), Le(97));

  auto back = ReadConstructionSave(bytes).record;
  ASSERT_TRUE(back);
  EXPECT_EQ(back->custom_buttons[0]->keyboard_button, KeyCode::None);
  EXPECT_EQ(back->custom_buttons[1]->keyboard_button, KeyCode::A);
}

TEST(Records, ColourConstructorsKeepAlphaAtOne) {
  // The fourth argument does not set alpha: 0.125 goes in and 1.0 comes out.
  ObjectColor four(0.25f, 0.5f, 0.75f, 0.125f);
  EXPECT_EQ(four.r, 0.25f);
  EXPECT_EQ(four.g, 0.5f);
  EXPECT_EQ(four.b, 0.75f);
  EXPECT_EQ(four.a, 1.0f);
  ObjectColor empty;
  EXPECT_EQ(empty.r + empty.g + empty.b, 0.0f);
  EXPECT_EQ(empty.a, 1.0f);

  ConstructionSave s;
  s.blocks.Add(std::make_shared<ConstructionBlock>("cube", "u", "i", std::make_shared<ObjectColor>(four), nullptr));
  auto back = RoundTrip(s);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->blocks[0]->color->a, 1.0f);
  EXPECT_EQ(back->blocks[0]->trs, nullptr);
}

TEST(StreamRoots, EachReaderRefusesTheOtherRoots) {
  World world;
  auto creation = std::make_shared<WorldCreation>();
  creation->construction = std::make_shared<ConstructionSave>(WithBlocks(2));
  world.w_creation.Add(creation);
  std::string world_bytes = WriteStream(world);

  ReadResult<ConstructionSave> as_construction = ReadConstructionSave(world_bytes);
  EXPECT_FALSE(as_construction);
  EXPECT_NE(as_construction.error.find("root is World"), std::string::npos) << as_construction.error;
  EXPECT_TRUE(ReadWorld(world_bytes));
  EXPECT_FALSE(ReadGameDataSave(world_bytes));
  EXPECT_FALSE(ReadWorld(WriteStream(WithBlocks(1))));
}

TEST(StreamSharing, OwnerIdOfManyBlocksIsWrittenOnceAndReadBackShared) {
  ConstructionSave shared = WithBlocks(3);
  ConstructionSave distinct = WithBlocks(3);
  for (auto& b : distinct.blocks) b->user_id = NString(b->user_id.str());  // equal text, own objects

  std::string shared_bytes = WriteStream(shared), distinct_bytes = WriteStream(distinct);
  // The owner text has 20 characters, so its full record takes 1 + 4 + 1 + 20 = 26 bytes and a
  // reference 1 + 4 = 5. Two of the three blocks save 21 bytes each, 42 in total.
  EXPECT_EQ(distinct_bytes.size() - shared_bytes.size(), 2 * (26 - 5u));  // two strings become references

  auto a = ReadConstructionSave(shared_bytes).record;
  auto b = ReadConstructionSave(distinct_bytes).record;
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->blocks[0]->user_id.SameObject(a->blocks[2]->user_id));
  EXPECT_FALSE(b->blocks[0]->user_id.SameObject(b->blocks[2]->user_id));
  EXPECT_EQ(b->blocks[0]->user_id, b->blocks[2]->user_id);
}

TEST(StreamSharing, OneConstructionInTwoWorldEntriesStaysOne) {
  World world;
  auto construction = std::make_shared<ConstructionSave>(WithBlocks(2));
  for (float x : {1.0f, 2.0f}) {
    auto entry = std::make_shared<WorldCreation>();
    entry->x_pos = x;
    entry->construction = construction;
    world.w_creation.Add(entry);
  }
  std::string bytes = WriteStream(world);
  int records = 0;
  for (const auto& o : nrbf::Parse(bytes).objects)
    records += o.kind == nrbf::ParsedObject::kClass && o.info->name == "ConstructionSave";
  EXPECT_EQ(records, 1);

  auto back = ReadWorld(bytes).record;
  ASSERT_TRUE(back);
  EXPECT_EQ(back->w_creation[0]->construction, back->w_creation[1]->construction);
  EXPECT_EQ(back->w_creation[1]->x_pos, 2.0f);
  EXPECT_EQ(WriteStream(*back), bytes);
}

class Strings : public ::testing::TestWithParam<NString> {};

TEST_P(Strings, ComeBackWithTheirBytesAndAbsenceKept) {
  ConstructionSave s;
  s.name = GetParam();
  auto back = RoundTrip(s);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name.is_null(), GetParam().is_null());
  EXPECT_EQ(back->name.str(), GetParam().str());
}

// The lengths probe where the length prefix grows: at seven bits per byte, 127 needs one byte, 128
// two and 16384 three. The last value needs its explicit size because of the zero byte inside it.
INSTANTIATE_TEST_SUITE_P(Texts, Strings,
                         ::testing::Values(NString(), NString(""), NString(std::string(127, 'x')),
                                           NString(std::string(128, 'x')), NString(std::string(16384, 'y')),
                                           NString([] {
                                             std::string s;
                                             for (int i = 0; i < 64; ++i) s += "\xd0\xb6";
                                             return s;
                                           }()),
                                           NString("\xf0\x9f\x9a\x97 car"), NString(std::string("a\0b", 3))));

TEST(StreamValues, FloatsKeepTheirBits) {
  const float values[] = {-0.0f,
                          std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::max(),
                          -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN(),
                          6.02e23f,
                          0.1f,
                          -3.75f,
                          123456.79f,
                          1e-7f};
  ConstructionSave s;
  auto trs = std::make_shared<TRS>();
  float* fields[] = {&trs->xp, &trs->yp, &trs->zp, &trs->xa, &trs->ya,
                     &trs->za, &trs->wa, &trs->xs, &trs->ys, &trs->zs};
  for (int i = 0; i < 10; ++i) *fields[i] = values[i];
  s.blocks.Add(std::make_shared<ConstructionBlock>("cube", "u", "i", nullptr, trs));
  auto back = RoundTrip(s);
  ASSERT_TRUE(back);
  const TRS& t = *back->blocks[0]->trs;
  const float read[] = {t.xp, t.yp, t.zp, t.xa, t.ya, t.za, t.wa, t.xs, t.ys, t.zs};
  // Compares bits because NaN is unequal to itself and -0.0 equals 0.0, so == would fail on the
  // one and miss a lost sign on the other.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(std::memcmp(&read[i], &values[i], 4), 0) << i;
}

// Capacity is 4 after the first Add and doubles when a full list gets another element, so it
// changes at the 5th, 9th and 17th Add, which are indexes 4, 8 and 16.
TEST(Lists, GrowLikeTheFilesExpect) {
  List<Vote> list;
  std::vector<std::int32_t> capacities;
  for (int i = 0; i < 17; ++i) {
    list.Add(std::make_shared<Vote>());
    capacities.push_back(list.capacity);
  }
  EXPECT_EQ(capacities[0], 4);
  EXPECT_EQ(capacities[3], 4);
  EXPECT_EQ(capacities[4], 8);
  EXPECT_EQ(capacities[8], 16);
  EXPECT_EQ(capacities[16], 32);
  EXPECT_EQ(list.version, 17);

  List<Vote> sized = List<Vote>::WithCapacity(1000);
  // The 1001st Add doubles 1000 to 2000. The 1001 adds, one RemoveAt and one Clear each raise
  // version by one, which makes 1003, and Clear keeps the capacity.
  for (int i = 0; i < 1001; ++i) sized.Add(nullptr);
  EXPECT_EQ(sized.capacity, 2000);
  sized.RemoveAt(0);
  sized.Clear();
  EXPECT_EQ(sized.version, 1003);
  EXPECT_EQ(sized.capacity, 2000);
}

}  // namespace
}  // namespace bm

namespace bm {
namespace {

// Counts plain byte matches, so a text inside a longer one counts as well; block1 would also be
// found in block10.
std::size_t Occurrences(const std::string& bytes, const std::string& text) {
  std::size_t n = 0;
  for (std::size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) ++n;
  return n;
}

/// A record captured the way live blocks are captured: every text a string object of its own.
ConstructionSave CapturedAnew(const ConstructionSave& from) {
  ConstructionSave s;
  s.name = NString(from.name.str());
  // Elements must be non-null. The new blocks share color and trs with the source; only their
  // strings are new objects.
  for (const auto& b : from.blocks) {
    s.blocks.Add(std::make_shared<ConstructionBlock>(NString(b->name.str()), NString(b->user_id.str()),
                                                     NString(b->id.str()), b->color, b->trs));
  }
  for (const auto& c : from.custom_buttons) {
    auto control = std::make_shared<CustomButtonData>(*c);
    // The copied control still holds the source's targets; resetting the list lets new ones be
    // added and starts its capacity and version afresh.
    control->targets = {};
    control->sensor_obj_id = c->sensor_obj_id.is_null() ? NString() : NString(c->sensor_obj_id.str());
    for (const auto& t : c->targets) {
      auto target = std::make_shared<CustomButtonTarget>();
      target->obj_id = NString(t->obj_id.str());
      target->direction = t->direction;
      control->targets.Add(target);
    }
    s.custom_buttons.Add(control);
  }
  return s;
}

TEST(StreamSharing, IdsSharedByBlocksAndControlsAreWrittenOnceAlsoAfterARebuildFromTheFile) {
  ConstructionSave s = WithBlocks(4);
  auto control = Control(KeyCode::None);
  for (const char* id : {"block1", "block3", "elsewhere"}) {
    auto target = std::make_shared<CustomButtonTarget>();
    target->obj_id = id;
    control->targets.Add(target);
  }
  control->is_sensor = true;
  control->sensor_obj_id = "block2";
  s.custom_buttons.Add(control);

  ConstructionSave captured = CapturedAnew(s);
  // Must run before writing: it makes equal ids one string object, and the writer emits one record
  // per object. Without it block1 would occur twice, as a block id and as a target.
  ShareIds(captured);
  std::string bytes = WriteStream(captured);
  struct Text {
    const char* text;
    std::size_t times;  // in the stream
  };
  for (const Text& t : std::vector<Text>{{"u7Kq2mZp9XcR4tLw8NbV", 1},
                                         {"block1", 1},
                                         {"block2", 1},
                                         {"block3", 1},
                                         {"elsewhere", 1},
                                         {"cube", 4}})  // names keep their own objects
    EXPECT_EQ(Occurrences(bytes, t.text), t.times) << t.text;

  auto read = ReadConstructionSave(bytes).record;
  ASSERT_TRUE(read);
  const CustomButtonData& c = *read->custom_buttons[0];
  EXPECT_TRUE(c.targets[0]->obj_id.SameObject(read->blocks[1]->id));
  EXPECT_TRUE(c.targets[1]->obj_id.SameObject(read->blocks[3]->id));
  EXPECT_TRUE(c.sensor_obj_id.SameObject(read->blocks[2]->id));
  EXPECT_TRUE(read->blocks[0]->user_id.SameObject(read->blocks[3]->user_id));

  // Rebuilt from the file as the editor does (every text captured anew), it writes the same bytes.
  ConstructionSave rebuilt = CapturedAnew(*read);
  ShareIds(rebuilt);
  // Equal bytes also need equal list capacities and versions, which hold because both captures add
  // the same number of elements to new lists.
  EXPECT_TRUE(WriteStream(rebuilt) == bytes);
}

}  // namespace
}  // namespace bm
