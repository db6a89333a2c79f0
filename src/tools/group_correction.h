#pragma once
// Group correction: the player picks several blocks of the creation being built, then moves and turns
// them together under the gizmo, duplicates them or mirrors them across a side of the selection, and
// confirms or cancels. Picked blocks are replaced for the time of the move by previews hung under the
// gizmo; on confirmation real blocks are made again from the previews' poses. Moved blocks keep their
// identities and control bindings; copies are new blocks with new identities and no bindings.
//
// The tool lives beside the editor controller on its object and owns the controller's modes
// "correcting_select_obj" (picking) and "correction_move" (moving the previews).

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/math.h"
#include "storage/records.h"

namespace bm {

class constructor;
class creation;
class edit_history;
class manipulator;
class Material;
class MeshRenderer;

/// One picked block.
struct CorrectionObject {
  std::shared_ptr<ConstructionBlock> block;                   ///< the block as it was when picked
  bool save_id = false;                                       ///< being moved: keeps its identity and bindings
  std::vector<std::shared_ptr<CustomButtonData>> my_buttons;  ///< controls that drive it, one per binding
  std::vector<CustomButtonTarget> target;                     ///< the bindings; target[i] belongs to my_buttons[i]
  Handle<Object> obj;                                         ///< the picked block, then its preview
};

class group_correction : public Component {
 public:
  Handle<constructor> cons;
  std::vector<CorrectionObject> correcting_objects;
  Vec3 correction_move_vector;
  float correction_speed_multipler = 0;
  float correction_move_speed = 1;  ///< units per second while a move button is held
  bool shifting = true;             ///< copies start one unit up and along x and z
  bool duplicate = false;           ///< the running operation keeps the source blocks
  std::string gizmo_template = "gizmo";
  // The screens: "correcting" and its three panels.
  Handle<Object> correcting_gui, correcting_select_objs, correcting_select_reslect_axis, correcting_manipulation;

  void Start() override;
  void Update(float dt) override;

  // Operations of the screens.
  void OpenCorrecting();
  void SetDuplicateShifting(bool b) { shifting = b; }
  void CorrectSelectAll();
  void CorrectObjects();
  void CorrectDuplicateObjects();
  void CorrectingReflect();
  void CorrectReflectXPluse() { Reflect({1, 0, 0}); }
  void CorrectReflectXMinuse() { Reflect({-1, 0, 0}); }
  void CorrectReflectYPluse() { Reflect({0, 1, 0}); }
  void CorrectReflectYMinuse() { Reflect({0, -1, 0}); }
  void CorrectReflectZPluse() { Reflect({0, 0, 1}); }
  void CorrectReflectZMinuse() { Reflect({0, 0, -1}); }
  void CorrectingCancelReflect();
  void SwichManipulatorToRotation();
  void SwichManipulatorToMove();
  void SetSnapping(bool on);
  void EditMove(bool moving);
  bool GizmoMoved() const;
  void GetCorrectionDir(Vec3 vector, float speed);
  void CorrectingRotatePreview(Vec3 direction, float angle);
  void CorrectingEnd();
  void CloseCorrecting(bool manipulate);

  // The steps, for the screens' buttons and for tests.
  /// Picks or unpicks the block under a screen point.
  void PickAt(Vec3 screen);
  /// Picks the block if it is not picked, else unpicks it. False if it cannot be picked.
  bool Toggle(Object& block);
  /// The centre of the selection's box face on the side `dir` (a unit axis, either sign).
  Vec3 GetReflectPos(Vec3 dir) const;
  void CorrectingMakePreviewsFormObjects(bool remove_sources, bool shift, bool mirror, Vec3 dir);
  void CorrectingApplyObjects(bool cancel);
  manipulator* gizmo() const;

 private:
  struct PaintedRenderer {
    Handle<Component> renderer;
    std::shared_ptr<Material> material;
  };
  struct PaintedBlock {
    Handle<Object> block;
    std::vector<PaintedRenderer> renderers;
  };
  constructor* Cons() const { return cons.Get(); }
  creation* Current() const;
  void Reflect(Vec3 dir);
  void StartMove(bool remove_sources, bool shift, bool mirror, Vec3 dir);
  void PickedLook(Object& block);
  void OwnLook(Object& block);
  void ReturnTargetsToButtons(const CorrectionObject& entry, const std::string& id);
  void ShowPanels(bool select, bool reflect, bool manipulate);
  void BackToBuilding();
  edit_history* History() const;

  std::vector<PaintedBlock> painted_;
  std::string record_at_start_;  ///< the record's stream when the move began (an exact cancel)
  bool grouped_ = false;
};

/// A screen arrow that slides the selection while it is held.
class correction_manipulator : public Component {
 public:
  Vec3 move_vector;
  void Press();
  void Release();
};

/// A screen button that turns the selection by a fixed angle about one axis per click.
class correcting_rotator : public Component {
 public:
  Vec3 direction;
  float angle = 90;
  void Click();
};

}  // namespace bm
