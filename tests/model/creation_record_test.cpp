// The one edit path of a creation's record: each operation changes the record as it says, tells the
// observers once with what it did, and keeps the index of blocks by identity in step.

#include <cctype>
#include <functional>

#include "runtime/creation_fixture.h"

namespace bm::test {
namespace {

// One notification, kept by value so that a case can look at it after the operation has returned.
struct Heard {
  RecordEdit kind;
  RecordChange change;
};

// Every test starts from two cubes, `a` at record index 0 and `b` at index 1, and one control
// whose single target is `a`. The indexes and sizes expected below count from there.
class CreationRecordTest : public CreationTest {
 public:
  // The cases of the table below reach the fixture from outside.
  using CreationTest::cr;
  using CreationTest::Frames;
  using CreationTest::PlaceAt;
  using CreationTest::Root;
  using CreationTest::scene;
  using CreationTest::start;
  using CreationTest::store;

  void SetUp() override {
    CreationTest::SetUp();
    a = Place("cube", Root(), "anhor_py");
    b = Place("cube", Root(), "anhor_px");
    control = std::make_shared<CustomButtonData>();
    cr->AddControl(control);
    cr->SetControlTarget(control, IdOf(a), true);
    // Registered last, so the edits that build the starting state are not in `heard` and each test
    // begins with an empty log.
    observer = cr->AddRecordObserver([this](creation&, const RecordChange& ch) { heard.push_back({ch.kind, ch}); });
  }
  // The observer's lambda holds this fixture's address, so it must be gone before the fixture is.
  void TearDown() override { cr->RemoveRecordObserver(observer); }

  static std::string IdOf(Object* block) { return block->GetComponent<obj_id>()->id; }
  // The kinds in the order they were heard, so one comparison checks order, number and kind
  // together.
  std::vector<RecordEdit> Kinds() const {
    std::vector<RecordEdit> k;
    for (const Heard& h : heard) k.push_back(h.kind);
    return k;
  }
  // Walks the record itself instead of asking FindBlock, so the record and the index are checked
  // independently. With two blocks of one identity it returns the first; with none, null. The
  // pointer is borrowed from the record and must not outlive the entry there.
  const ConstructionBlock* RecordOf(Object* block) const {
    for (const auto& r : cr->record().blocks)
      if (r && r->id == IdOf(block)) return r.get();
    return nullptr;
  }

  Object* a = nullptr;
  Object* b = nullptr;
  std::shared_ptr<CustomButtonData> control;
  std::vector<Heard> heard;
  int observer = 0;
};

// One operation with the events it must cause and the state it must leave. The table is built
// before any fixture exists, so both functions receive the running fixture as an argument.
struct EditCase {
  const char* name;
  std::function<void(CreationRecordTest&)> act;
  std::vector<RecordEdit> heard;
  std::function<void(CreationRecordTest&)> check;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in a failure;
// without it the struct would be printed as raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

using E = RecordEdit;
using T = CreationRecordTest;

const EditCase kEdits[] = {
    {"a placed block is recorded last",
     [](T& t) {
       t.PlaceAt("cube", t.start + Vec3{4, 0, 0}, Quat());
     },
     {E::AddBlock},
     [](T& t) {
       ASSERT_EQ(t.cr->record().blocks.size(), 3u);
       EXPECT_EQ(t.heard[0].change.index, 2u);
       // The event refers to the very entry in the record, not to a copy of it.
       EXPECT_EQ(t.heard[0].change.block, t.cr->record().blocks[2]);
       EXPECT_EQ(t.cr->FindBlock(t.heard[0].change.block_id), t.cr->creation_objects.back().Get());
     }},
    {"a block put back where it was takes its old place",
     [](T& t) {
       Object* c = t.PlaceAt("cube", t.start + Vec3{4, 0, 0}, Quat());
       t.scene().Destroy(c);
       t.Frames(1);
       // Drops the events of placing and removing the block, so only the putting back is compared.
       t.heard.clear();
       Object* again = t.scene().Instantiate(*t.store.Find("cube"), t.start + Vec3{4, 0, 0}, Quat(), t.cr->object());
       again->AddComponent<obj_id>()->SetID("");
       // Index 0 is not where the block stood before, which was 2, nor where an append would land.
       // The check therefore proves that the argument decides the place, with `a` pushed from 0 to
       // 1.
       t.cr->AddCreationBlock(*again, 0);
     },
     {E::AddBlock},
     [](T& t) {
       ASSERT_EQ(t.cr->record().blocks.size(), 3u);
       EXPECT_EQ(t.heard[0].change.index, 0u);
       EXPECT_EQ(t.cr->record().blocks[0], t.heard[0].change.block);
       EXPECT_EQ(t.cr->record().blocks[1].get(), t.RecordOf(t.a));
     }},
    {"a painted block's record takes the colour, the copy before keeps the old one",
     [](T& t) {
       t.cr->SetBlockColor(*t.b, {0.2f, 0.4f, 0.6f, 0.5f});
     },
     {E::SetBlockColor},
     [](T& t) {
       const ConstructionBlock* r = t.RecordOf(t.b);
       ASSERT_TRUE(r && r->color);
       EXPECT_FLOAT_EQ(r->color->g, 0.4f);
       // The colour was given with alpha 0.5, but the record holds 1: transparency is not taken
       // over.
       EXPECT_FLOAT_EQ(r->color->a, 1.0f);
       EXPECT_FLOAT_EQ(t.b->GetComponent<obj_info>()->obj_color.b, 0.6f);
       ASSERT_TRUE(t.heard[0].change.block_before && t.heard[0].change.block_before->color);
       EXPECT_NE(t.heard[0].change.block_before->color->g, 0.4f);
       EXPECT_EQ(t.heard[0].change.index, 1u);
       // Painting `b` must leave the entry of `a` agreeing with its own obj_info.
       EXPECT_FLOAT_EQ(t.RecordOf(t.a)->color->g, t.a->GetComponent<obj_info>()->obj_color.g) << "a is unpainted";
     }},
    {"a moved block's pose is recorded",
     [](T& t) {
       t.b->SetLocalPosition(t.b->local_position() + Vec3{0, 0, 3});
       // The call records the pose the block has now, so the move has to come first.
       t.cr->UpdateBlockPose(*t.b);
     },
     {E::SetBlockPose},
     [](T& t) {
       EXPECT_FLOAT_EQ(t.RecordOf(t.b)->trs->zp, t.b->local_position().z);
       // The copy from before the edit must still hold the old height: old z + 3 is the new z.
       EXPECT_FLOAT_EQ(t.heard[0].change.block_before->trs->zp + 3, t.b->local_position().z);
     }},
    {"a removed block takes its record and its control targets",
     [](T& t) {
       // No record operation is called here: destroying the object is enough, once a frame has
       // run. The block's removal is heard first, then the edit of the control that had it as a
       // target.
       t.scene().Destroy(t.a);
       t.Frames(1);
     },
     {E::RemoveBlock, E::EditControl},
     [](T& t) {
       ASSERT_EQ(t.cr->record().blocks.size(), 1u);
       // With `a` gone from index 0, `b` moves up from 1 to 0.
       EXPECT_EQ(t.RecordOf(t.b), t.cr->record().blocks[0].get());
       EXPECT_EQ(t.heard[0].change.index, 0u);
       EXPECT_TRUE(t.control->targets.empty());
       EXPECT_EQ(t.heard[1].change.control_before->targets.size(), 1u);
       EXPECT_EQ(t.cr->FindBlock(t.heard[0].change.block_id), nullptr);
     }},
    {"a control gains a target once, with direction 1",
     [](T& t) {
       t.cr->SetControlTarget(t.control, T::IdOf(t.b), true);
       // The repeated call adds no second entry, so the targets stay at two, `a` and `b`, yet it
       // is still heard as an edit.
       t.cr->SetControlTarget(t.control, T::IdOf(t.b), true);
     },
     {E::EditControl, E::EditControl},
     [](T& t) {
       ASSERT_EQ(t.control->targets.size(), 2u);
       EXPECT_EQ(t.control->targets[1]->obj_id, T::IdOf(t.b));
       EXPECT_EQ(t.control->targets[1]->direction, 1);
       EXPECT_EQ(t.heard[0].change.control_before->targets.size(), 1u);
     }},
    {"a control lets a target go",
     [](T& t) { t.cr->SetControlTarget(t.control, T::IdOf(t.a), false); },
     {E::EditControl},
     [](T& t) { EXPECT_TRUE(t.control->targets.empty()); }},
    {"a target's direction turns; the copy before keeps the old one",
     [](T& t) { t.cr->SetTargetDirection(t.control, T::IdOf(t.a), -1); },
     {E::EditControl},
     [](T& t) {
       EXPECT_EQ(t.control->targets[0]->direction, -1);
       // The copy before must own its targets too; if it shared them with the live control, it
       // would show -1 here.
       EXPECT_EQ(t.heard[0].change.control_before->targets[0]->direction, 1);
       EXPECT_EQ(t.heard[0].change.block_id, T::IdOf(t.a));
     }},
    {"place, key, kind and icon of a control",
     [](T& t) {
       t.cr->SetControlPlace(t.control, -20, 35);
       t.cr->SetControlKey(t.control, KeyCode::W);
       t.cr->SetControlSwitch(t.control, true);
       t.cr->SetControlIcon(t.control, 3);
     },
     {E::EditControl, E::EditControl, E::EditControl, E::EditControl},
     [](T& t) {
       EXPECT_FLOAT_EQ(t.control->pos_x, -20);
       EXPECT_FLOAT_EQ(t.control->pos_y, 35);
       EXPECT_EQ(t.control->keyboard_button, KeyCode::W);
       EXPECT_TRUE(t.control->is_swith);
       EXPECT_EQ(t.control->ico_index, 3);
       // Event 2 is the third call, the one that made the control a switch, so its copy before
       // must still say false.
       EXPECT_FALSE(t.heard[2].change.control_before->is_swith);
     }},
    {"a switch turned on while playing is heard apart from edits",
     [](T& t) { t.cr->SetControlOn(t.control, true); },
     {E::SwitchControl},
     [](T& t) { EXPECT_TRUE(t.control->is_on); }},
    {"a control being made changes unheard until it is added",
     [](T& t) {
       auto draft = std::make_shared<CustomButtonData>();
       // The draft is not in the record yet, so these two calls change it without telling anyone.
       t.cr->SetControlPlace(draft, 5, 6);
       t.cr->SetControlTarget(draft, T::IdOf(t.b), true);
       t.cr->AddControl(draft);
       // Adding the same control again does nothing: one event, and two controls in all with the
       // fixture's own.
       t.cr->AddControl(draft);
     },
     {E::AddControl},
     [](T& t) {
       ASSERT_EQ(t.cr->record().custom_buttons.size(), 2u);
       EXPECT_EQ(t.heard[0].change.index, 1u);
       EXPECT_EQ(t.cr->record().custom_buttons[1]->targets.size(), 1u);
     }},
    {"a control put back at its place",
     [](T& t) {
       auto first = std::make_shared<CustomButtonData>();
       t.cr->AddControl(first, 0);
       // An index past the end appends: after the insertion at 0 there are two controls, so 99
       // becomes 2, and the event tells the index really used.
       t.cr->AddControl(std::make_shared<CustomButtonData>(), 99);
     },
     {E::AddControl, E::AddControl},
     [](T& t) {
       ASSERT_EQ(t.cr->record().custom_buttons.size(), 3u);
       EXPECT_EQ(t.heard[0].change.index, 0u);
       EXPECT_EQ(t.cr->record().custom_buttons[1], t.control);
       EXPECT_EQ(t.heard[1].change.index, 2u);
     }},
    {"a removed control is that very record",
     [](T& t) {
       // Removal goes by the object's address, not its values, so the copy removes nothing and
       // causes no event.
       CustomButtonData same_values = *t.control;
       t.cr->RemoveControl(same_values);  // an equal copy is not the control
       t.cr->RemoveControl(*t.control);
     },
     {E::RemoveControl},
     [](T& t) {
       EXPECT_TRUE(t.cr->record().custom_buttons.empty());
       EXPECT_EQ(t.heard[0].change.control, t.control);
     }},
    {"name and kind",
     [](T& t) { t.cr->SetName("Tank"), t.cr->SetStatic(true); },
     {E::SetName, E::SetStatic},
     [](T& t) {
       EXPECT_EQ(t.cr->record().name, "Tank");
       EXPECT_TRUE(t.cr->record().is_static);
     }},
    {"clearing blocks and controls keeps the name; the whole record before is told",
     [](T& t) {
       t.cr->SetName("Kept");
       // Clearing is heard as a single event. Though both blocks go, no RemoveBlock follows for
       // them, even after the frame below.
       t.cr->ClearBlocksAndButtons();
       t.Frames(1);
     },
     {E::SetName, E::Clear},
     [](T& t) {
       EXPECT_TRUE(t.cr->record().blocks.empty());
       EXPECT_TRUE(t.cr->record().custom_buttons.empty());
       EXPECT_EQ(t.cr->record().name, "Kept");
       // The copy of the whole record still lists both blocks, although the live one is empty by
       // now.
       EXPECT_EQ(t.heard[1].change.before->blocks.size(), 2u);
       EXPECT_EQ(t.cr->FindBlock(t.heard[1].change.before->blocks[0]->id.str()), nullptr) << "its blocks went";
     }},
    {"a rebuilt record takes the controls switched off, the name and the kind",
     [](T& t) {
       ConstructionSave from;
       from.name = NString("Again");
       from.is_static = true;
       auto lit = std::make_shared<CustomButtonData>();
       // Switched on in the source so that the check can tell a reset from a value that was off
       // all along.
       lit->is_on = true;
       from.custom_buttons.Add(lit);
       t.cr->RestoreFrom(from);
     },
     {E::Rebuild},
     [](T& t) {
       ASSERT_EQ(t.cr->record().custom_buttons.size(), 1u);
       EXPECT_FALSE(t.cr->record().custom_buttons[0]->is_on);
       EXPECT_EQ(t.cr->record().name, "Again");
       EXPECT_TRUE(t.cr->record().is_static);
       // `from` holds no blocks, yet two remain: RestoreFrom leaves the block records alone and
       // replaces the rest.
       EXPECT_EQ(t.cr->record().blocks.size(), 2u) << "the blocks were made again before";
     }},
};

// The parameter is added in a subclass so that the plain TEST_F tests below can use the same
// fixture without one.
class EditPath : public CreationRecordTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditPath, ChangesTheRecordAndIsHeardOnce) {
  const EditCase& c = GetParam();
  GetParam().act(*this);
  // Must stop the test on a mismatch, because the checks index into `heard` without looking at its
  // size.
  ASSERT_EQ(Kinds(), c.heard);
  c.check(*this);
}

INSTANTIATE_TEST_SUITE_P(Operations, EditPath, ::testing::ValuesIn(kEdits), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  // Spaces and punctuation are dropped, not replaced, so case names must differ in their letters
  // and digits.
  return name;
});

TEST_F(CreationRecordTest, BlocksAreFoundByIdentityAndFollowANewOne) {
  std::string old = IdOf(b);
  EXPECT_EQ(cr->FindBlock(IdOf(a)), a);
  EXPECT_EQ(cr->FindBlock(old), b);
  EXPECT_EQ(cr->FindBlock("NoSuchBlk0"), nullptr);
  // Changing the identity moves the index entry at once: the new one finds the block and the old
  // one finds nothing.
  b->GetComponent<obj_id>()->SetID("Renamed001");
  EXPECT_EQ(cr->FindBlock("Renamed001"), b);
  EXPECT_EQ(cr->FindBlock(old), nullptr);
  // Its record is still the one removed with it.
  scene().Destroy(b);
  Frames(1);
  EXPECT_EQ(cr->record().blocks.size(), 1u);
  EXPECT_EQ(cr->FindBlock("Renamed001"), nullptr);
}

TEST_F(CreationRecordTest, TwoBlocksOfOneIdentityKeepTheirOwnRecords) {
  // A file may give two blocks one identity; removing one leaves the other's record and index entry.
  Object* twin = PlaceAt("cube", start + Vec3{6, 0, 0}, Quat());
  twin->GetComponent<obj_id>()->SetID(IdOf(a));
  // Both blocks answer to the same identity here, so the colour can only reach the right entry if
  // the record is tied to the block itself.
  cr->SetBlockColor(*twin, {0, 0, 1, 1});
  EXPECT_EQ(cr->FindBlock(IdOf(a)), a) << "the first placed";
  scene().Destroy(a);
  Frames(1);
  // When the first holder goes, the identity passes to the twin instead of vanishing from the
  // index.
  EXPECT_EQ(cr->FindBlock(IdOf(twin)), twin);
  ASSERT_EQ(cr->record().blocks.size(), 2u);
  // The entries were `a`, `b`, twin; without `a` the twin's is at index 1.
  EXPECT_FLOAT_EQ(cr->record().blocks[1]->color->b, 1) << "the twin's own record stays";
}

TEST_F(CreationRecordTest, AnAssembledCreationKeepsItsRecordButForgetsGoneBlocks) {
  Assemble();
  // Leaves out whatever assembling itself reported, so the log covers the loss of the block alone.
  heard.clear();
  // Read before the block is destroyed, since its component cannot be asked afterwards.
  std::string id = IdOf(a);
  scene().Destroy(a);
  Frames(1);
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(cr->record().blocks.size(), 2u);
  EXPECT_EQ(control->targets.size(), 1u);
  EXPECT_EQ(cr->FindBlock(id), nullptr);
}

TEST_F(CreationRecordTest, ARemovedObserverHearsNothing) {
  int second = 0;
  int id = cr->AddRecordObserver([&](creation&, const RecordChange&) { ++second; });
  cr->SetName("One");
  cr->RemoveRecordObserver(id);
  cr->SetName("Two");
  EXPECT_EQ(second, 1);
  // The fixture's own observer heard both names, so removing one observer does not disturb the
  // other.
  EXPECT_EQ(heard.size(), 2u);
}

}  // namespace
}  // namespace bm::test
