#include "model/obj_info.h"

#include <unordered_map>

#include "model/creation.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "storage/ids.h"

namespace bm {

namespace {

// How many enabled blocks of a scene carry each identity.
struct BlockIds : SceneService {
  std::unordered_map<std::string, int> count;
};

}  // namespace

std::string obj_id::GenerateID() { return NewBlockId(); }

void obj_id::Register() {
  Scene* s = scene();
  if (!s || is_registered_) return;
  registered_ = id;
  ++s->Service<BlockIds>().count[registered_];
  is_registered_ = true;
}

void obj_id::Unregister() {
  Scene* s = scene();
  if (!s || !is_registered_) return;
  auto& count = s->Service<BlockIds>().count;
  if (auto it = count.find(registered_); it != count.end() && --it->second <= 0) count.erase(it);
  is_registered_ = false;
}

void obj_id::OnEnable() { Register(); }
void obj_id::OnDisable() { Unregister(); }

bool obj_id::CheckID(const std::string& candidate) const {
  Scene* s = scene();
  if (!s) return false;
  auto& count = s->Service<BlockIds>().count;
  auto it = count.find(candidate);
  int others = it == count.end() ? 0 : it->second;
  if (is_registered_ && registered_ == candidate) --others;  // this block itself does not count
  return others > 0;
}

void obj_id::SetID(const std::string& i) {
  std::string next = i;
  if (next.empty()) {
    // A new identity, unused by the blocks present.
    do next = GenerateID();
    while (CheckID(next));
  }
  // A rebuilt block keeps its stored identity, used or not.
  bool was = is_registered_;
  Unregister();
  std::string old = std::move(id);
  id = next;
  if (was) Register();
  // The creation finds its blocks by identity.
  if (old != id)
    if (creation* c = creation::Of(object()->parent())) c->ReindexBlock(*object(), old);
}

BM_REGISTER(model_obj_info) {
  RegisterComponent<obj_info>("obj_info")
      .Field("hiden", &obj_info::hiden)
      .Field("name_index", &obj_info::name_index)
      .Field("category_index", &obj_info::category_index)
      .Field("user_id", &obj_info::user_id)
      .Field("obj_color", &obj_info::obj_color)
      .Field("deletable", &obj_info::deletable)
      .Field("colorable", &obj_info::colorable)
      .Field("corectable", &obj_info::corectable);
  RegisterComponent<obj_id>("obj_id").Field("id", &obj_id::id).Operation("SetID", &obj_id::SetID);
}

}  // namespace bm
