#include "tools/edit_history.h"

#include <algorithm>

#include "editor/constructor.h"
#include "model/creation.h"
#include "platform/app/app.h"
#include "platform/input/input.h"
#include "platform/io/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "storage/stream.h"

namespace bm {

namespace {

std::vector<edit_history*>& Live() {
  static std::vector<edit_history*> live;
  return live;
}

bool Control() { return Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl); }
bool Shift() { return Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift); }

/// The editor's modes in which an undo may rebuild the creation: none has a preview or a half-made edit.
bool QuietMode(const std::string& state) {
  return state == "building" || state == "deleting" || state == "color_paint" || state == "focus";
}

}  // namespace

void edit_history::Start() {
  if (!cons && scene()) cons = scene()->FindObjectOfType<constructor>(true);
  if (!cons) cons = GetComponent<constructor>();
  Live().push_back(this);
  if (Object* o = object()->Find("constructor/building/undo")) undo_button_ = o;
  if (Object* o = object()->Find("constructor/building/redo")) redo_button_ = o;
}

void edit_history::OnDestroy() {
  auto& live = Live();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  for (auto& [key, h] : histories_)
    if (creation* c = h->cr.Get()) c->RemoveRecordObserver(h->observer);
  histories_.clear();
  open_.clear();
}

void edit_history::Track(creation* c) {
  if (!c || histories_.count(c)) return;
  auto h = std::make_unique<History>();
  h->cr = c;
  h->committed = WriteStream(c->record());
  History* raw = h.get();
  h->observer = c->AddRecordObserver([this, raw](creation&, const RecordChange& ch) { OnChange(*raw, ch); });
  histories_.emplace(c, std::move(h));
}

edit_history::History* edit_history::Current() {
  constructor* k = cons.Get();
  creation* c = k ? k->cur_creation.Get() : nullptr;
  if (!c) return nullptr;
  Track(c);
  return histories_[c].get();
}

const edit_history::History* edit_history::Current() const {
  constructor* k = cons.Get();
  creation* c = k ? k->cur_creation.Get() : nullptr;
  auto it = c ? histories_.find(c) : histories_.end();
  return it == histories_.end() ? nullptr : it->second.get();
}

void edit_history::OnChange(History& h, const RecordChange& change) {
  if (h.replaying) {
    // The rebuild of an undo or redo ends when the rebuilt record's controls are back.
    if (change.kind == RecordEdit::Rebuild) {
      h.replaying = false;
      if (creation* c = h.cr.Get()) h.committed = WriteStream(c->record());
      UpdateButtons();
    }
    return;
  }
  // A switch flipped while playing is not an edit of the creation.
  if (change.kind == RecordEdit::SwitchControl) return;
  creation* c = h.cr.Get();
  if (c && c->inited) return;
  // A rebuild (a load into the creation) empties the record, then makes its blocks again over the
  // next frames: one step from its start to the restored controls. Only a rebuild clears the record
  // with no block left in the creation (a delete-all keeps the root block).
  if (change.kind == RecordEdit::Clear && c && c->creation_objects.empty()) h.rebuilding = true;
  if (change.kind == RecordEdit::Rebuild) h.rebuilding = false;
  if (!h.open) {
    h.open = true;
    open_.push_back(&h);
  }
}

void edit_history::CloseFrame() {
  // The creation being edited is followed from before its first edit.
  if (constructor* k = cons.Get()) Track(k->cur_creation.Get());
  if (group_depth_ > 0 || open_.empty()) return;
  std::vector<History*> open = std::move(open_);
  open_.clear();
  for (History* h : open) {
    if (h->rebuilding) {
      open_.push_back(h);
      continue;
    }
    Close(*h);
  }
  UpdateButtons();
}

void edit_history::Close(History& h) {
  h.open = false;
  creation* c = h.cr.Get();
  if (!c) return;
  std::string now = WriteStream(c->record());
  if (now == h.committed) return;  // a cancelled tool, or an edit undone by hand: nothing to step back to
  h.undo.push_back({std::move(h.committed), now});
  h.redo.clear();
  while (h.undo.size() > static_cast<size_t>(std::max(max_steps, 1))) h.undo.pop_front();
  h.committed = std::move(now);
}

void edit_history::Replay(History& h, const std::string& bytes) {
  creation* c = h.cr.Get();
  constructor* k = cons.Get();
  if (!c || !k) return;
  ReadResult<ConstructionSave> r = ReadConstructionSave(bytes);
  if (!r) {
    Log("undo: a kept record does not read back (" + r.error + "); the history of this creation is dropped");
    Clear(c);
    return;
  }
  h.replaying = true;
  k->CreateCreation(c, r.record);
}

void edit_history::Undo() {
  History* h = Current();
  if (!h || h->replaying) return;
  if (h->open) Close(*h);
  if (h->undo.empty()) return;
  Step s = std::move(h->undo.back());
  h->undo.pop_back();
  const std::string before = s.before;
  h->redo.push_back(std::move(s));
  Replay(*h, before);
  UpdateButtons();
}

void edit_history::Redo() {
  History* h = Current();
  if (!h || h->replaying) return;
  if (h->open) Close(*h);
  if (h->redo.empty()) return;
  Step s = std::move(h->redo.back());
  h->redo.pop_back();
  const std::string after = s.after;
  h->undo.push_back(std::move(s));
  Replay(*h, after);
  UpdateButtons();
}

bool edit_history::CanUndo() const {
  const History* h = Current();
  return h && !h->replaying && (!h->undo.empty() || h->open);
}
bool edit_history::CanRedo() const {
  const History* h = Current();
  return h && !h->replaying && !h->redo.empty();
}
size_t edit_history::undo_count() const {
  const History* h = Current();
  return h ? h->undo.size() : 0;
}
size_t edit_history::redo_count() const {
  const History* h = Current();
  return h ? h->redo.size() : 0;
}

void edit_history::BeginGroup() { ++group_depth_; }

void edit_history::EndGroup() {
  if (group_depth_ > 0) --group_depth_;
}

void edit_history::Clear(creation* c) {
  auto it = histories_.find(c);
  if (it == histories_.end()) return;
  History& h = *it->second;
  open_.erase(std::remove(open_.begin(), open_.end(), &h), open_.end());
  h.undo.clear();
  h.redo.clear();
  h.open = false;
  h.replaying = false;
  h.rebuilding = false;
  if (creation* live = h.cr.Get()) h.committed = WriteStream(live->record());
  UpdateButtons();
}

void edit_history::Update(float) {
  constructor* k = cons.Get();
  if (!k || !k->is_pc_input || !Control() || !QuietMode(k->state)) return;
  if (Input::GetKeyDown(KeyCode::Z)) Shift() ? Redo() : Undo();
  if (Input::GetKeyDown(KeyCode::Y)) Redo();
}

void edit_history::LateUpdate(float) {
  // Histories of creations that are gone go with them.
  for (auto it = histories_.begin(); it != histories_.end();) {
    if (!it->second->cr.Get()) {
      open_.erase(std::remove(open_.begin(), open_.end(), it->second.get()), open_.end());
      it = histories_.erase(it);
    } else {
      ++it;
    }
  }
  UpdateButtons();
}

void edit_history::UpdateButtons() {
  if (Object* u = undo_button_.Get()) u->SetActive(CanUndo());
  if (Object* r = redo_button_.Get()) r->SetActive(CanRedo());
}

BM_REGISTER(tools_edit_history) {
  RegisterComponent<edit_history>("edit_history")
      .Field("max_steps", &edit_history::max_steps)
      .Operation("Undo", &edit_history::Undo)
      .Operation("Redo", &edit_history::Redo);
  App::InstallHooks().push_back([](App& app) {
    app.before_render.push_back([](Scene& scene) {
      for (edit_history* h : Live())
        if (h->scene() == &scene) h->CloseFrame();
    });
  });
}

}  // namespace bm
