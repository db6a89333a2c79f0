/*
 * Keeps a creation's saved record in step with its live block objects and tells observers of each
 * recorded change. The index ties a block's id to its object and to the same record object that
 * sits in the block list, so an edit found through the index alters the saved list in place. Block
 * methods change the record and then call Changed; control edits run through EditControlRecord,
 * which does the same. Once `inited` is set, removing a block updates only the index and leaves
 * the record whole.
 */
#include "model/creation.h"

#include <algorithm>

#include "model/obj_info.h"
#include "model/object_nebrhods.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/template.h"

namespace bm {

namespace {

// Compares addresses, not contents, so an equal copy is not found. A result equal to the list's
// size means the item is absent.
template <class T>
std::size_t IndexOf(const List<T>& list, const T* item) {
  for (std::size_t i = list.size(); i-- > 0;)  // from the end: the last made is the likeliest
    if (list[i].get() == item) return i;
  return list.size();
}

RecordChange WholeChange(RecordEdit kind, std::shared_ptr<const ConstructionSave> before = nullptr) {
  RecordChange c;
  c.kind = kind;
  c.before = std::move(before);
  return c;
}

// `block` is the live record itself and goes on changing with later edits; `before` is a separate
// copy of its state ahead of this one.
RecordChange BlockChange(RecordEdit kind, const std::string& id, std::shared_ptr<ConstructionBlock> block,
                         std::size_t index, std::shared_ptr<const ConstructionBlock> before = nullptr) {
  RecordChange c;
  c.kind = kind;
  c.block_id = id;
  c.block = std::move(block);
  c.index = index;
  c.block_before = std::move(before);
  return c;
}

RecordChange ControlChange(RecordEdit kind, std::shared_ptr<CustomButtonData> control, std::size_t index,
                           const std::string& target_id = {},
                           std::shared_ptr<const CustomButtonData> before = nullptr) {
  RecordChange c;
  c.kind = kind;
  c.block_id = target_id;
  c.control = std::move(control);
  c.index = index;
  c.control_before = std::move(before);
  return c;
}

}  // namespace

void creation::Awake() {
  // A creation starts with an empty record; its first child is its root block.
  if (!root_cube_inst && object()->child_count() > 0) root_cube_inst = object()->child(0);
  // The root enters the live list only. It does not pass through AddCreationBlock here, so it gets
  // no record and no index entry.
  if (creation_objects.empty() && root_cube_inst) creation_objects.push_back(root_cube_inst);
}

creation* creation::Of(Object* o) { return o ? o->GetComponentInParent<creation>() : nullptr; }

std::shared_ptr<ConstructionBlock> CaptureBlock(Object& block, const obj_info& info, const std::string& id) {
  // Alpha is always written as 1, whatever the block's colour holds; SetBlockColor does the same.
  auto color = std::make_shared<ObjectColor>(info.obj_color.r, info.obj_color.g, info.obj_color.b, 1.0f);
  auto trs = std::make_shared<TRS>(block.local_position(), block.rotation(), block.local_scale());
  return std::make_shared<ConstructionBlock>(NString(block.name()), NString(info.user_id), NString(id), color, trs);
}

// ---- reading ----

const creation::IndexEntry* creation::Entry(const std::string& id, const Object* block) const {
  // Several blocks may stand under one id, for instance the empty id of blocks without obj_id.
  // Given a block, only its own entry matches; given nullptr, the first entry whose object is
  // still alive does. The returned pointer leads into the index and is good only until that entry
  // is erased.
  auto [from, to] = index_.equal_range(id);
  for (auto it = from; it != to; ++it)
    if (block ? it->second.block.Get() == block : it->second.block.Get() != nullptr) return &it->second;
  return nullptr;
}

Object* creation::FindBlock(const std::string& id) const {
  const IndexEntry* e = Entry(id, nullptr);
  return e ? e->block.Get() : nullptr;
}

std::shared_ptr<const ConstructionBlock> creation::BlockRecord(const std::string& id) const {
  const IndexEntry* e = Entry(id, nullptr);
  return e ? e->record : nullptr;
}

bool creation::HasControl(const CustomButtonData& control) const {
  // Membership goes by identity: a copy of a recorded control with the same contents does not
  // count.
  return IndexOf(record_->custom_buttons, &control) < record_->custom_buttons.size();
}

// ---- the one place every change passes ----

void creation::Changed(RecordChange change) {
  if (observers_.empty()) return;
  // A copy: an observer may add or remove observers.
  auto observers = observers_;
  // Because the copy is walked, an observer removed during this round is still called in it if its
  // turn had not come, and one added waits for the next change.
  for (auto& [id, fn] : observers)
    if (fn) fn(*this, change);
}

int creation::AddRecordObserver(RecordObserver fn) {
  // The number stored beside the function is the one returned, and RemoveRecordObserver finds the
  // observer by it.
  observers_.emplace_back(next_observer_, std::move(fn));
  return next_observer_++;
}

void creation::RemoveRecordObserver(int id) {
  observers_.erase(std::remove_if(observers_.begin(), observers_.end(), [id](const auto& o) { return o.first == id; }),
                   observers_.end());
}

// ---- blocks ----

void creation::AddCreationBlock(Object& block, std::size_t at) {
  creation_objects.push_back(&block);
  auto* info = block.GetComponent<obj_info>();
  // A block without obj_info stays in the live list but is neither recorded nor indexed, and
  // observers hear nothing of it.
  if (!info) return;
  auto* ident = block.GetComponent<obj_id>();
  std::string id = ident ? ident->id : std::string();
  auto record = CaptureBlock(block, *info, id);
  // Any position past the end means append: with 3 blocks, 7 becomes 3 and the record is added
  // last, while 1 puts it before the second block.
  at = std::min(at, record_->blocks.size());
  if (at == record_->blocks.size()) record_->blocks.Add(record);
  else record_->blocks.Insert(at, record);
  // The index shares the record with the list instead of copying it. SetBlockColor and
  // UpdateBlockPose rely on this to change what is saved.
  index_.emplace(id, IndexEntry{record, &block});
  Changed(BlockChange(RecordEdit::AddBlock, id, record, at));
}

void creation::DropTargetsOf(const std::string& id) {
  for (const auto& control : record_->custom_buttons) {
    if (!control) continue;
    bool drives = std::any_of(control->targets.begin(), control->targets.end(),
                              [&](const auto& t) { return t && t->obj_id == id; });
    // EditControlRecord reports a change even if its edit does nothing, so controls that do not
    // drive the block are passed over here.
    if (!drives) continue;
    // The first target of the block goes, as a control holds each block once.
    EditControlRecord(
        control,
        [&](CustomButtonData& d) {
          auto& targets = d.targets;
          for (std::size_t i = 0; i < targets.size(); ++i)
            if (targets[i] && targets[i]->obj_id == id) {
              targets.RemoveAt(i);
              break;
            }
        },
        RecordEdit::EditControl, id);
  }
}

void creation::RemoveCreationBlock(Object& g) {
  auto* ident = g.GetComponent<obj_id>();
  // The whole creation is going: its record and lists go with it, so no upkeep per block.
  if (object()->destroy_pending()) return;
  if (ident) {
    // The live index always follows the blocks; the record only until the creation is assembled.
    auto [from, to] = index_.equal_range(ident->id);
    std::shared_ptr<ConstructionBlock> record;
    for (auto it = from; it != to; ++it)
      if (it->second.block.Get() == &g) {
        // Taken out before the erase, which destroys the entry. The object is compared as well as
        // the id, so another block with the same id keeps its entry.
        record = it->second.record;
        index_.erase(it);
        break;
      }
    if (!inited && record) {
      // The position is found before the removal so that the change can carry it, which lets an
      // observer put the block back in the same place.
      std::size_t at = IndexOf(record_->blocks, record.get());
      // If ClearBlocksAndButtons has already emptied the list, the search gives its size and no
      // second removal is reported.
      if (at < record_->blocks.size()) {
        record_->blocks.RemoveAt(at);
        Changed(BlockChange(RecordEdit::RemoveBlock, ident->id, record, at));
      }
    }
    // Follows the block's own removal, so observers receive RemoveBlock first and then one
    // EditControl for each control that drove it.
    if (!inited) DropTargetsOf(ident->id);
  }
  if (inited) return;
  RemoveJointNebrhood(g);
  // Besides the block itself, this sweeps out handles whose objects no longer exist.
  creation_objects.erase(std::remove_if(creation_objects.begin(), creation_objects.end(),
                                        [&](const Handle<Object>& h) { return h.Get() == &g || !h; }),
                         creation_objects.end());
}

void creation::SetBlockColor(Object& block, Color c) {
  auto* info = block.GetComponent<obj_info>();
  if (info) info->obj_color = c;
  auto* ident = block.GetComponent<obj_id>();
  // Looked up by id and object together, so a block sharing the id is not recoloured in the
  // record. A block without a record still has its obj_info colour set above.
  const IndexEntry* e = ident ? Entry(ident->id, &block) : nullptr;
  if (!e || !e->record) return;
  std::shared_ptr<const ConstructionBlock> before;
  if (Observed()) before = std::make_shared<ConstructionBlock>(*e->record);
  // A new colour object: a copy taken before keeps the old one.
  e->record->color = std::make_shared<ObjectColor>(c.r, c.g, c.b, 1.0f);
  // The position is searched for only when Observed(); otherwise 0 is passed.
  Changed(BlockChange(RecordEdit::SetBlockColor, ident->id, e->record,
                      Observed() ? IndexOf(record_->blocks, e->record.get()) : 0, before));
}

void creation::UpdateBlockPose(Object& block) {
  auto* ident = block.GetComponent<obj_id>();
  const IndexEntry* e = ident ? Entry(ident->id, &block) : nullptr;
  if (!e || !e->record) return;
  std::shared_ptr<const ConstructionBlock> before;
  if (Observed()) before = std::make_shared<ConstructionBlock>(*e->record);
  // A fresh TRS replaces the old one instead of being written into, since the copy in `before`
  // still points to the old pose.
  e->record->trs = std::make_shared<TRS>(block.local_position(), block.rotation(), block.local_scale());
  Changed(BlockChange(RecordEdit::SetBlockPose, ident->id, e->record,
                      Observed() ? IndexOf(record_->blocks, e->record.get()) : 0, before));
}

void creation::ReindexBlock(Object& block, const std::string& old_id) {
  auto* ident = block.GetComponent<obj_id>();
  // The block must already carry its new id when this is called; with the old one still in place
  // there is nothing to move.
  if (!ident || ident->id == old_id) return;
  auto [from, to] = index_.equal_range(old_id);
  for (auto it = from; it != to; ++it)
    if (it->second.block.Get() == &block) {
      // Copied first because the erase destroys the entry. Only the index key moves: the record is
      // not touched and no change is reported.
      IndexEntry moved = it->second;
      index_.erase(it);
      index_.emplace(ident->id, std::move(moved));
      return;
    }
}

// Asks each live block that has object_nebrhods to forget `g`, as the block itself does not say
// who lists it as a neighbour.
void creation::RemoveJointNebrhood(Object& g) {
  if (inited) return;
  for (auto& h : creation_objects)
    if (Object* b = h.Get())
      if (auto* n = b->GetComponent<object_nebrhods>()) n->RemoveNebrhood(&g);
}

// ---- controls ----

void creation::AddControl(std::shared_ptr<CustomButtonData> control, std::size_t at) {
  // Refusing a control already in the list keeps each one there once, which lets RemoveControl
  // stop at its first match.
  if (!control || HasControl(*control)) return;
  auto& list = record_->custom_buttons;
  at = std::min(at, list.size());
  if (at == list.size()) list.Add(control);
  else list.Insert(at, control);
  Changed(ControlChange(RecordEdit::AddControl, control, at));
}

void creation::RemoveControl(const CustomButtonData& control) {
  auto& list = record_->custom_buttons;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() != &control) continue;
    // This pointer keeps the control alive after it leaves the list; without it the `control`
    // reference could dangle before observers are told.
    std::shared_ptr<CustomButtonData> gone = list[i];
    list.RemoveAt(i);
    Changed(ControlChange(RecordEdit::RemoveControl, gone, i));
    return;
  }
}

void creation::EditControlRecord(const std::shared_ptr<CustomButtonData>& control,
                                 const std::function<void(CustomButtonData&)>& edit, RecordEdit kind,
                                 const std::string& block_id) {
  if (!control) return;
  // A control outside the record is still edited, but silently, so it can be filled in before
  // AddControl reports it whole.
  bool in_record = HasControl(*control);
  std::shared_ptr<const CustomButtonData> before;
  // The copy has its own list of targets but shares the target objects, so an edit must replace a
  // target rather than alter it, or the earlier state changes too.
  if (in_record && Observed()) before = std::make_shared<CustomButtonData>(*control);
  edit(*control);
  if (in_record)
    Changed(ControlChange(kind, control, IndexOf(record_->custom_buttons, control.get()), block_id, before));
}

void creation::SetControlTarget(const std::shared_ptr<CustomButtonData>& control, const std::string& block_id,
                                bool driven) {
  EditControlRecord(
      control,
      [&](CustomButtonData& d) {
        auto& targets = d.targets;
        bool present =
            std::any_of(targets.begin(), targets.end(), [&](const auto& t) { return t && t->obj_id == block_id; });
        // A target already present is left alone, direction included, so asking twice neither
        // doubles it nor turns it back to 1.
        if (driven && !present) {
          auto t = std::make_shared<CustomButtonTarget>();
          t->obj_id = NString(block_id);
          t->direction = 1;
          targets.Add(t);
        } else if (!driven) {
          // Going from the end, a removal shifts only entries already looked at: clearing A from
          // [A, B, A] removes index 2, keeps B and removes index 0.
          for (std::size_t i = targets.size(); i-- > 0;)
            if (targets[i] && targets[i]->obj_id == block_id) targets.RemoveAt(i);
        }
      },
      RecordEdit::EditControl, block_id);
}

void creation::SetTargetDirection(const std::shared_ptr<CustomButtonData>& control, const std::string& block_id,
                                  int direction) {
  EditControlRecord(
      control,
      [&](CustomButtonData& d) {
        // New target records: a copy of the control taken before keeps the old ones.
        for (std::size_t i = 0; i < d.targets.size(); ++i) {
          const auto& t = d.targets.items[i];
          if (!t || t->obj_id != block_id) continue;
          auto turned = std::make_shared<CustomButtonTarget>(*t);
          turned->direction = direction;
          // Only the slot's pointer is swapped, so the order of the targets stays the same.
          d.targets.items[i] = turned;
        }
      },
      RecordEdit::EditControl, block_id);
}

void creation::SetControlPlace(const std::shared_ptr<CustomButtonData>& control, float x, float y) {
  EditControlRecord(control, [&](CustomButtonData& d) { d.pos_x = x, d.pos_y = y; });
}

void creation::SetControlKey(const std::shared_ptr<CustomButtonData>& control, KeyCode key) {
  EditControlRecord(control, [&](CustomButtonData& d) { d.keyboard_button = key; });
}

void creation::SetControlSwitch(const std::shared_ptr<CustomButtonData>& control, bool is_swith) {
  EditControlRecord(control, [&](CustomButtonData& d) { d.is_swith = is_swith; });
}

void creation::SetControlIcon(const std::shared_ptr<CustomButtonData>& control, int ico_index) {
  EditControlRecord(control, [&](CustomButtonData& d) { d.ico_index = ico_index; });
}

void creation::SetControlOn(const std::shared_ptr<CustomButtonData>& control, bool on) {
  // Has a kind of its own, so observers can tell a control being switched from one being edited.
  EditControlRecord(
      control, [&](CustomButtonData& d) { d.is_on = on; }, RecordEdit::SwitchControl);
}

// ---- the record as a whole ----

void creation::SetName(const std::string& name) {
  record_->name = NString(name);
  // No earlier state is passed along, so an observer that needs the old name must have kept it.
  Changed(WholeChange(RecordEdit::SetName));
}

void creation::SetStatic(bool is_static) {
  record_->is_static = is_static;
  Changed(WholeChange(RecordEdit::SetStatic));
}

void creation::StartRecordAnew() {
  // The old record is swapped out whole and not altered here, so it serves as the earlier state
  // without a copy.
  std::shared_ptr<const ConstructionSave> before = record_;
  record_ = std::make_shared<ConstructionSave>();
  // The entries refer to records of the old list and would lead later edits to blocks that are no
  // longer saved.
  index_.clear();
  Changed(WholeChange(RecordEdit::Clear, before));
}

void creation::ClearBlocksAndButtons() {
  // The record keeps its name and kind; its lists start empty.
  std::shared_ptr<const ConstructionSave> before;
  // Unlike StartRecordAnew, this empties the record in place, so the earlier state has to be
  // copied before the lists are cleared.
  if (Observed()) before = std::make_shared<ConstructionSave>(*record_);
  record_->custom_buttons.Clear();
  record_->blocks.Clear();
  Changed(WholeChange(RecordEdit::Clear, before));
  Scene* s = scene();
  // Counting down keeps the remaining positions right even if Destroy takes the child out at once.
  for (size_t i = object()->child_count(); i-- > 0;) {
    Object* child = object()->child(i);
    auto* info = child->GetComponent<obj_info>();
    // Children without obj_info, or marked as not deletable, stay where they are.
    if (info && info->deletable) s->Destroy(child);
  }
}

void creation::ClearCreation(bool cr) {
  inited = false;
  Scene* s = scene();
  for (size_t i = object()->child_count(); i-- > 0;) s->Destroy(object()->child(i));
  creation_objects.clear();
  // Observers hear of the clearing here, with the live list already empty and before a new root
  // exists.
  StartRecordAnew();
  root_cube_inst = nullptr;
  // Without `cr`, or if the prefab is not found, the creation is left with no root at all.
  Object* root_template = cr ? Prefab(root_cube) : nullptr;
  if (root_template) {
    Object* root = s->Instantiate(*root_template, object()->position(), object()->rotation(), object());
    root->set_name(root_template->name());
    // As in Awake, the root is listed as a live block without being recorded.
    creation_objects.push_back(root);
    root_cube_inst = root;
  }
}

void creation::RestoreFrom(const ConstructionSave& from) {
  std::shared_ptr<const ConstructionSave> before;
  if (Observed()) before = std::make_shared<ConstructionSave>(*record_);
  // Copying the list copies pointers, so the control objects are shared with `from`, and switching
  // them off below shows there too.
  record_->custom_buttons = from.custom_buttons;
  // The block list was filled anew one block at a time; it takes the size it had in the record it was
  // made from, so that the rebuilt record writes the same stream (a load saved again, an undo).
  record_->blocks.capacity = from.blocks.capacity;
  record_->blocks.version = from.blocks.version;
  // Controls come back switched off, whatever state they were saved in.
  for (const auto& control : record_->custom_buttons)
    if (control) control->is_on = false;
  record_->name = from.name;
  record_->is_static = from.is_static;
  // Sent last, so that observers find the name, kind and controls already in place.
  Changed(WholeChange(RecordEdit::Rebuild, before));
}

BM_REGISTER(model_creation) {
  RegisterComponent<creation>("creation")
      .Field("root_cube", &creation::root_cube)
      .Field("inited", &creation::inited)
      .Operation("InitCreation", &creation::InitCreation);
}

}  // namespace bm
