#pragma once
// Undo and redo of every edit of a creation's record made in the editor. The history listens to the
// record's one edit path: the record as it stood before the first change of a frame and after the last
// change of that frame make one step (a tap that places, paints or deletes; a delete-all; a load). A
// tool whose edit spans frames (group correction) holds the step open between BeginGroup and EndGroup.
// A step undone rebuilds the creation from the record it had before; redo rebuilds the one after.
// Records are kept as their stream bytes, so a step restores its record byte for byte, identities and
// control bindings included. Each creation has its own history, bounded, and it is never saved.

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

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
  struct Step {
    std::string before, after;  ///< the record's stream, before and after
  };
  struct History {
    Handle<creation> cr;
    int observer = 0;
    std::string committed;    ///< the record as the last closed step left it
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
  void UpdateButtons();

  std::unordered_map<const creation*, std::unique_ptr<History>> histories_;
  std::vector<History*> open_;
  int group_depth_ = 0;
  Handle<Object> undo_button_, redo_button_;
};

}  // namespace bm
