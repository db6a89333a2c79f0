#pragma once
// Undo and redo of every edit of a creation's record made in the editor. The history listens to the
// record's one edit path: the record as it stood before the first change of a frame and after the last
// change of that frame make one step (a tap that places, paints or deletes; a delete-all; a load). A
// tool whose edit spans frames (group correction) holds the step open between BeginGroup and EndGroup.
// A step undone rebuilds the creation from the record it had before; redo rebuilds the one after.
// A step keeps only what its edits changed (the blocks and controls added, removed or changed, with
// copies of them before and after, and the lists' sizes and change counters), so an edit costs the
// same however big the creation is; the record a step goes back to is made from the live record when
// it is undone and restores it byte for byte, identities and control bindings included. A step that
// starts the record anew (a delete-all, a load) keeps the whole record's bytes before and after.
// Each creation has its own history, bounded, and it is never saved.

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "storage/records.h"

namespace bm {

class constructor;
class creation;
struct RecordChange;

class edit_history : public Component {
 public:
  int max_steps = 256;  ///< the oldest steps are forgotten beyond this
  Handle<constructor> cons;

  void Start() override;
  void Update(float dt) override;
  void LateUpdate(float dt) override;
  void OnDestroy() override;

  /// The steps of the creation being edited.
  void Undo();
  void Redo();
  bool CanUndo() const;
  bool CanRedo() const;
  size_t undo_count() const;
  size_t redo_count() const;

  /// Holds the open step until EndGroup, whatever frames pass (nested calls count).
  void BeginGroup();
  void EndGroup();
  /// Forgets the creation's history (a creation rebuilt from another file, say).
  void Clear(creation* c);

  /// The one place a creation's history is followed from; `c` need not be edited now.
  void Track(creation* c);
  /// Closes the open step once the frame's destruction has run (called before every render).
  void CloseFrame();

 private:
  /// One block or control put in, taken out or changed, at its place in its list at that moment.
  struct Edit {
    bool control = false;  ///< a control, not a block
    std::size_t index = 0;
    std::shared_ptr<ConstructionBlock> block_before, block_after;  ///< null where there is none
    std::shared_ptr<CustomButtonData> control_before, control_after;
  };
  /// The record's head: what lies outside its list items (the lists' bookkeeping, the name and kind).
  struct Head {
    std::int32_t blocks_capacity = 0, blocks_version = 0;
    std::int32_t controls_capacity = 0, controls_version = 0;
    NString name;
    bool is_static = false;
  };
  struct Step {
    bool whole = false;         ///< the record started anew: `before` and `after` hold its streams
    std::string before, after;  ///< the record's stream, before and after (whole steps)
    std::vector<Edit> edits;    ///< in the order they were made (the other steps)
    Head head_before, head_after;
  };
  struct History {
    Handle<creation> cr;
    int observer = 0;
    Head committed;           ///< the record's head as the last closed step left it
    Step pending;             ///< what the open step has done so far
    bool open = false;        ///< changes seen since the last step closed
    bool replaying = false;   ///< an undo or redo is rebuilding the creation: its changes are not edits
    bool rebuilding = false;  ///< a load is rebuilding it: the step stays open until the rebuild ends
    std::deque<Step> undo, redo;
  };

  History* Current();
  const History* Current() const;
  void OnChange(History& h, const RecordChange& change);
  void Close(History& h);
  void Replay(History& h, const std::string& bytes);
  /// Undoes the last step (`back`) or redoes the next one.
  void Walk(bool back);
  /// The stream of the record a step goes back to (`back`) or forward to, made from the live record
  /// (which stands where the step ends, or begins). Empty if the step does not fit the record.
  std::string StepRecord(History& h, const Step& s, bool back);
  static Head HeadOf(const ConstructionSave& r);
  static void PutHead(ConstructionSave& r, const Head& f);
  /// Makes the edits on `r`'s lists (undoes them, last first, with `back`); false if one does not fit.
  static bool ApplyEdits(ConstructionSave& r, const std::vector<Edit>& edits, bool back);
  /// True if step `s`, closing, left the record as it was at `was` (a colour painted over itself, say).
  static bool Unchanged(const Step& s, const Head& was, const ConstructionSave& now, const Head& head);
  void UpdateButtons();

  std::unordered_map<const creation*, std::unique_ptr<History>> histories_;
  std::vector<History*> open_;
  int group_depth_ = 0;
  Handle<Object> undo_button_, redo_button_;
};

}  // namespace bm
