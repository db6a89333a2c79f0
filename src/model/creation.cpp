#include "model/creation.h"

#include <algorithm>

#include "model/obj_info.h"
#include "model/object_nebrhods.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/template.h"

namespace bm {

void creation::Awake() {
  // A creation starts with an empty record; its first child is its root block.
  if (!creation_data) creation_data = std::make_shared<ConstructionSave>();
  if (!root_cube_inst && object()->child_count() > 0) root_cube_inst = object()->child(0);
  if (creation_objects.empty() && root_cube_inst) creation_objects.push_back(root_cube_inst);
}

creation* creation::Of(Object* o) { return o ? o->GetComponentInParent<creation>() : nullptr; }

std::shared_ptr<ConstructionBlock> CaptureBlock(Object& block, const obj_info& info, const std::string& id) {
  auto color = std::make_shared<ObjectColor>(info.obj_color.r, info.obj_color.g, info.obj_color.b, 1.0f);
  auto trs = std::make_shared<TRS>(block.local_position(), block.rotation(), block.local_scale());
  return std::make_shared<ConstructionBlock>(NString(block.name()), NString(info.user_id), NString(id), color, trs);
}

void creation::AddCreationBlock(obj_info& info) {
  Object& block = *info.object();
  auto* ident = block.GetComponent<obj_id>();
  creation_data->blocks.Add(CaptureBlock(block, info, ident ? ident->id : std::string()));
}

void creation::RemoveCreationBlock(Object& g) {
  if (inited) return;
  // The whole creation is going: its record and lists go with it, so no upkeep per block.
  if (object()->destroy_pending()) return;
  auto* ident = g.GetComponent<obj_id>();
  if (!ident) return;
  const std::string& id = ident->id;
  auto& blocks = creation_data->blocks;
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i] && blocks[i]->id == id) {
      blocks.RemoveAt(i);
      break;
    }
  }
  for (auto& control : creation_data->custom_buttons) {
    if (!control) continue;
    auto& targets = control->targets;
    for (size_t i = 0; i < targets.size(); ++i) {
      if (targets[i] && targets[i]->obj_id == id) {
        targets.RemoveAt(i);
        break;
      }
    }
  }
  RemoveJointNebrhood(g);
  creation_objects.erase(std::remove_if(creation_objects.begin(), creation_objects.end(),
                                        [&](const Handle<Object>& h) { return h.Get() == &g || !h; }),
                         creation_objects.end());
}

void creation::RemoveJointNebrhood(Object& g) {
  if (inited) return;
  for (auto& h : creation_objects)
    if (Object* b = h.Get())
      if (auto* n = b->GetComponent<object_nebrhods>()) n->RemoveNebrhood(&g);
}

void creation::ClearBlocksAndButtons() {
  creation_data->custom_buttons.Clear();
  creation_data->blocks.Clear();
  Scene* s = scene();
  for (size_t i = object()->child_count(); i-- > 0;) {
    Object* child = object()->child(i);
    auto* info = child->GetComponent<obj_info>();
    if (info && info->deletable) s->Destroy(child);
  }
}

void creation::ClearCreation(bool cr) {
  inited = false;
  Scene* s = scene();
  for (size_t i = object()->child_count(); i-- > 0;) s->Destroy(object()->child(i));
  creation_objects.clear();
  creation_data = std::make_shared<ConstructionSave>();
  root_cube_inst = nullptr;
  Object* root_template = cr ? Prefab(root_cube) : nullptr;
  if (root_template) {
    Object* root = s->Instantiate(*root_template, object()->position(), object()->rotation(), object());
    root->set_name(root_template->name());
    creation_objects.push_back(root);
    root_cube_inst = root;
  }
}

BM_REGISTER(model_creation) {
  RegisterComponent<creation>("creation").Field("root_cube", &creation::root_cube).Field("inited", &creation::inited)
      .Operation("InitCreation", &creation::InitCreation);
}

}  // namespace bm
