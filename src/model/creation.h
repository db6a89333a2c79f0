#pragma once
// A creation: one machine in the world. Its children are the blocks the player placed, beginning with
// its root block; while it is edited it keeps its construction record in step with them.
//
// The record is changed only through the operations below (blocks, colours, poses, controls and their
// targets, name and kind, clearing and rebuilding). Each change passes through one place, which tells
// the observers what was done, so that an undo history, a dirty mark or an autosave can sit on it:
//
//   int id = cr->AddRecordObserver([](creation& c, const RecordChange& ch) { ... });
//   cr->SetBlockColor(*block, {1, 0, 0, 1});  // observers hear RecordEdit::SetBlockColor
//   cr->RemoveRecordObserver(id);
//
// Blocks are found by identity through an index kept with the record (no search of the record or of
// the object tree).

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "storage/records.h"

namespace bm {

class creation;
class obj_info;

/// What an operation did to a creation's record.
enum class RecordEdit {
  AddBlock,       ///< `block` put at `index` (the end, unless an index was asked for)
  RemoveBlock,    ///< `block` taken from `index`
  SetBlockColor,  ///< `block` recoloured; `block_before` holds its values before
  SetBlockPose,   ///< `block` moved; `block_before` holds its values before
  AddControl,     ///< `control` put at `index` (the end, unless an index was asked for)
  RemoveControl,  ///< `control` taken from `index`
  EditControl,    ///< `control` changed (place, key, kind, icon, targets); `control_before` as it was
  SwitchControl,  ///< a switch's on/off state changed while playing
  SetName,
  SetStatic,
  Clear,    ///< the record started anew (everything in `before`)
  Rebuild,  ///< the controls, name and kind of a rebuilt record were restored
};

/// One change of a record, as the observers hear it (after it was made).
struct RecordChange {
  RecordEdit kind = RecordEdit::Clear;
  std::string block_id;                                    ///< the block concerned (for a control: the target)
  std::shared_ptr<ConstructionBlock> block;                ///< the block's record
  std::shared_ptr<CustomButtonData> control;               ///< the control's record
  std::size_t index = 0;                                   ///< its place in its list (before a removal)
  std::shared_ptr<const ConstructionBlock> block_before;   ///< a copy of the block before the change
  std::shared_ptr<const CustomButtonData> control_before;  ///< a copy of the control before the change
  std::shared_ptr<const ConstructionSave> before;          ///< the whole record before Clear or Rebuild
};

using RecordObserver = std::function<void(creation&, const RecordChange&)>;

class creation : public Component {
 public:
  static constexpr std::size_t kAtEnd = static_cast<std::size_t>(-1);

  std::vector<Handle<Object>> creation_objects;  ///< the blocks, in the order they were placed
  std::string root_cube = "root_cube";           ///< prefab of the root block (given by the scene)
  Handle<Object> root_cube_inst;                 ///< this creation's root block
  bool inited = false;
  /// Blocks of the record it was last rebuilt from that the catalogue does not know (their templates
  /// are missing): such a creation is never saved over its file automatically.
  int skipped_blocks = 0;

  void Awake() override;

  // ---- reading ----
  const ConstructionSave& record() const { return *record_; }
  /// The record itself, shared (a world save holds the record of each of its creations).
  std::shared_ptr<const ConstructionSave> shared_record() const { return record_; }
  /// The live block with identity `id` (the first placed, if a file gave two blocks one identity).
  Object* FindBlock(const std::string& id) const;
  /// The record of the live block with identity `id`; null if there is none.
  std::shared_ptr<const ConstructionBlock> BlockRecord(const std::string& id) const;
  /// True if `control` is one of the record's controls (that very record).
  bool HasControl(const CustomButtonData& control) const;

  // ---- blocks ----
  /// A block just made below this creation joins it: its entry in creation_objects, its record (name,
  /// owner, identity, colour, pose) and the index. The block carries obj_info and, normally, obj_id.
  /// The record goes last, or at `at` (a block put back where it was, as an undo does).
  void AddCreationBlock(Object& block, std::size_t at = kAtEnd);
  /// A block of this creation is going: its record, its control targets, its neighbour links and its
  /// entry go with it. The record is left alone once assembled, or for an object without an identity.
  void RemoveCreationBlock(Object& block);
  /// Paints a block: its obj_info colour and its record's colour (alpha 1).
  void SetBlockColor(Object& block, Color c);
  /// Records the block's current pose (after a tool moved it).
  void UpdateBlockPose(Object& block);
  /// The block's identity changed from `old_id` (obj_id::SetID): the index follows.
  void ReindexBlock(Object& block, const std::string& old_id);
  /// The moving part of a joint block is going: only neighbour links are dropped.
  void RemoveJointNebrhood(Object& g);

  // ---- controls ----
  /// Adds a control to the record, last or at `at` (nothing if it is there already).
  void AddControl(std::shared_ptr<CustomButtonData> control, std::size_t at = kAtEnd);
  /// Removes the first occurrence of that very control from the record.
  void RemoveControl(const CustomButtonData& control);
  // These change a control, in the record or one still being made (then no observer hears it).
  /// With `driven`, block `block_id` becomes a target (direction +1) unless it is one; without, every
  /// target of that block goes.
  void SetControlTarget(const std::shared_ptr<CustomButtonData>& control, const std::string& block_id, bool driven);
  /// Sets the direction of every target of block `block_id`.
  void SetTargetDirection(const std::shared_ptr<CustomButtonData>& control, const std::string& block_id, int direction);
  void SetControlPlace(const std::shared_ptr<CustomButtonData>& control, float x, float y);
  void SetControlKey(const std::shared_ptr<CustomButtonData>& control, KeyCode key);
  void SetControlSwitch(const std::shared_ptr<CustomButtonData>& control, bool is_swith);
  void SetControlIcon(const std::shared_ptr<CustomButtonData>& control, int ico_index);
  /// A switch turned on or off while playing.
  void SetControlOn(const std::shared_ptr<CustomButtonData>& control, bool on);

  // ---- the record as a whole ----
  void SetName(const std::string& name);
  void SetStatic(bool is_static);
  /// Empties the record and removes every deletable block (last to first).
  void ClearBlocksAndButtons();
  /// Removes every block; with `cr`, a new root block is made. The record starts anew.
  void ClearCreation(bool cr);
  /// Once the blocks of `from` were made again: its controls (switched off), name and kind.
  void RestoreFrom(const ConstructionSave& from);

  // ---- observers ----
  /// Calls `fn` after every change of the record; returns an id for RemoveRecordObserver.
  int AddRecordObserver(RecordObserver fn);
  void RemoveRecordObserver(int id);

  /// The assembly, once per play entry: groups the blocks into rigid bodies, joins them at the joint
  /// blocks, removes the anchors, wakes the bodies and marks the creation assembled (`inited`).
  /// Does nothing if it is already assembled.
  void InitCreation();
  /// The nearest creation at or above an object.
  static creation* Of(Object* o);

 private:
  struct IndexEntry {
    std::shared_ptr<ConstructionBlock> record;
    Handle<Object> block;
  };
  // Every change of the record ends here.
  void Changed(RecordChange change);
  bool Observed() const { return !observers_.empty(); }
  const IndexEntry* Entry(const std::string& id, const Object* block) const;
  void EditControlRecord(const std::shared_ptr<CustomButtonData>& control,
                         const std::function<void(CustomButtonData&)>& edit, RecordEdit kind = RecordEdit::EditControl,
                         const std::string& block_id = {});
  void DropTargetsOf(const std::string& id);
  void StartRecordAnew();

  std::shared_ptr<ConstructionSave> record_ = std::make_shared<ConstructionSave>();
  std::unordered_multimap<std::string, IndexEntry> index_;
  std::vector<std::pair<int, RecordObserver>> observers_;
  int next_observer_ = 1;
};

/// The record of a block as the creation keeps it: name, owner, identity, colour (alpha 1) and pose.
std::shared_ptr<ConstructionBlock> CaptureBlock(Object& block, const obj_info& info, const std::string& id);

}  // namespace bm
