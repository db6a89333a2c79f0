/*
 * Gives a block its identity: SetID keeps a stored id, or draws new ones until CheckID finds no
 * other holder.
 */
#include "editor/obj_info.h"

#include "platform/scene/object.h"
#include "platform/scene/scene.h"
#include "storage/ids.h"

namespace bm {

std::string obj_id::GenerateID() { return NewBlockId(); }

bool obj_id::CheckID(const std::string& candidate) const {
  Scene* s = scene();
  // Without a scene no id counts as taken, so SetID accepts its first candidate.
  if (!s) return false;
  for (obj_id* other : s->FindObjectsOfType<obj_id>())
    if (other != this && other->id == candidate) return true;
  return false;
}

void obj_id::SetID(const std::string& i) {
  if (!i.empty()) {
    id = i;  // a rebuilt block keeps its stored identity, used or not
    return;
  }
  std::string candidate;
  do candidate = GenerateID();
  while (CheckID(candidate));
  id = candidate;
}

}  // namespace bm
