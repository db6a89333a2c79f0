#pragma once
// The enabled render components of every scene, kept by their OnEnable/OnDisable hooks so that a frame
// never walks the scene tree. Callers filter by scene (objects can move between scenes). Game thread only.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace bm::render_internal {

template <class T>
std::vector<T*>& Live() {
  static std::vector<T*> list;
  return list;
}

/// The scene pairs every OnEnable with one OnDisable, so a component is never added twice: no search
/// (a creation of thousands of blocks adds renderers one tap at a time).
template <class T>
void AddLive(T* c) {
  Live<T>().push_back(c);
}

/// Keeps the order (cameras and lights: the first enabled one wins).
template <class T>
void RemoveLive(T* c) {
  auto& list = Live<T>();
  list.erase(std::remove(list.begin(), list.end(), c), list.end());
}

/// Order does not matter (renderers are sorted per frame): swap with the last.
template <class T>
void RemoveLiveUnordered(T* c) {
  auto& list = Live<T>();
  auto it = std::find(list.begin(), list.end(), c);
  if (it == list.end()) return;
  *it = list.back();
  list.pop_back();
}

/// For lists of thousands whose members go in bulk (a creation's blocks): each member keeps its
/// place in the list (`live_slot`), so going is a swap with the last and no search.
template <class T>
void AddLiveSlotted(T* c) {
  auto& list = Live<T>();
  c->live_slot = list.size();
  list.push_back(c);
}

template <class T>
void RemoveLiveSlotted(T* c) {
  auto& list = Live<T>();
  size_t at = c->live_slot;
  if (at >= list.size() || list[at] != c) return;  // not listed
  list[at] = list.back();
  list[at]->live_slot = at;
  list.pop_back();
  c->live_slot = SIZE_MAX;
}

}  // namespace bm::render_internal
