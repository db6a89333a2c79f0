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
  h->committed = HeadOf(c->record());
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
      if (creation* c = h.cr.Get()) h.committed = HeadOf(c->record());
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
    h.pending = Step{};
    open_.push_back(&h);
  }
  Step& s = h.pending;
  if (s.whole) return;  // the stream after is taken when the step closes
  auto copy_block = [](const std::shared_ptr<ConstructionBlock>& b) {
    return b ? std::make_shared<ConstructionBlock>(*b) : nullptr;
  };
  auto copy_control = [](const std::shared_ptr<CustomButtonData>& d) {
    return d ? std::make_shared<CustomButtonData>(*d) : nullptr;
  };
  // The copies are the values at this moment: the live records change on with later edits.
  Edit e;
  e.index = change.index;
  switch (change.kind) {
    case RecordEdit::AddBlock: e.block_after = copy_block(change.block); break;
    case RecordEdit::RemoveBlock: e.block_before = copy_block(change.block); break;
    case RecordEdit::SetBlockColor:
    case RecordEdit::SetBlockPose:
      e.block_before = std::const_pointer_cast<ConstructionBlock>(change.block_before);
      e.block_after = copy_block(change.block);
      break;
    case RecordEdit::AddControl:
      e.control = true;
      e.control_after = copy_control(change.control);
      break;
    case RecordEdit::RemoveControl:
      e.control = true;
      e.control_before = copy_control(change.control);
      break;
    case RecordEdit::EditControl:
      e.control = true;
      e.control_before = std::const_pointer_cast<CustomButtonData>(change.control_before);
      e.control_after = copy_control(change.control);
      break;
    case RecordEdit::SetName:
    case RecordEdit::SetStatic: return;  // the head of the record is compared when the step closes
    case RecordEdit::Clear:
    case RecordEdit::Rebuild: {
      // The record starts anew: the step keeps its whole stream from before its first edit.
      ConstructionSave start = change.before ? *change.before : (c ? c->record() : ConstructionSave{});
      if (!ApplyEdits(start, s.edits, true))
        Log("undo: the record before a rebuild does not match its edits; the step keeps it as it was");
      PutHead(start, h.committed);
      s.before = WriteStream(start);
      s.whole = true;
      s.edits.clear();
      return;
    }
    case RecordEdit::SwitchControl: return;
  }
  // An addition has only a record after, a removal only one before, a change in place both.
  const bool in_place = change.kind == RecordEdit::SetBlockColor || change.kind == RecordEdit::SetBlockPose ||
                        change.kind == RecordEdit::EditControl;
  const bool had = e.control ? e.control_before != nullptr : e.block_before != nullptr;
  const bool has = e.control ? e.control_after != nullptr : e.block_after != nullptr;
  const bool complete = in_place ? had && has : had != has;
  if (!complete) {
    Log("undo: an edit came without its record; the history of this creation is dropped");
    if (c) Clear(c);
    return;
  }
  s.edits.push_back(std::move(e));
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

edit_history::Head edit_history::HeadOf(const ConstructionSave& r) {
  Head f;
  f.blocks_capacity = r.blocks.capacity;
  f.blocks_version = r.blocks.version;
  f.controls_capacity = r.custom_buttons.capacity;
  f.controls_version = r.custom_buttons.version;
  f.name = r.name;
  f.is_static = r.is_static;
  return f;
}

void edit_history::PutHead(ConstructionSave& r, const Head& f) {
  r.blocks.capacity = f.blocks_capacity;
  r.blocks.version = f.blocks_version;
  r.custom_buttons.capacity = f.controls_capacity;
  r.custom_buttons.version = f.controls_version;
  r.name = f.name;
  r.is_static = f.is_static;
}

namespace {

/// Puts `to` where `from` is at `index` of `items`: an insertion (no `from`), a removal (no `to`) or a
/// replacement. The list's bookkeeping is left alone (the step's head sets it).
template <class T>
bool Swap(std::vector<std::shared_ptr<T>>& items, std::size_t index, const std::shared_ptr<T>& from,
          const std::shared_ptr<T>& to) {
  if (!from) {
    if (index > items.size()) return false;
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(index), to);
  } else if (!to) {
    if (index >= items.size()) return false;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
  } else {
    if (index >= items.size()) return false;
    items[index] = to;
  }
  return true;
}

}  // namespace

bool edit_history::ApplyEdits(ConstructionSave& r, const std::vector<Edit>& edits, bool back) {
  auto apply = [&](const Edit& e) {
    if (e.control)
      return back ? Swap(r.custom_buttons.items, e.index, e.control_after, e.control_before)
                  : Swap(r.custom_buttons.items, e.index, e.control_before, e.control_after);
    return back ? Swap(r.blocks.items, e.index, e.block_after, e.block_before)
                : Swap(r.blocks.items, e.index, e.block_before, e.block_after);
  };
  if (back) {
    for (auto it = edits.rbegin(); it != edits.rend(); ++it)
      if (!apply(*it)) return false;
  } else {
    for (const Edit& e : edits)
      if (!apply(e)) return false;
  }
  return true;
}

bool edit_history::Unchanged(const Step& s, const Head& was, const ConstructionSave& now, const Head& head) {
  // Every insertion and removal counts in a list's version, so equal versions leave only changes in place.
  if (head.blocks_version != was.blocks_version || head.controls_version != was.controls_version ||
      head.blocks_capacity != was.blocks_capacity || head.controls_capacity != was.controls_capacity ||
      head.is_static != was.is_static || !(head.name == was.name))
    return false;
  // The blocks and controls changed in place, as they were at the start and as they are now.
  ConstructionSave before, after;
  std::vector<std::size_t> seen_blocks, seen_controls;
  for (const Edit& e : s.edits) {
    auto& seen = e.control ? seen_controls : seen_blocks;
    if (std::find(seen.begin(), seen.end(), e.index) != seen.end()) continue;
    seen.push_back(e.index);
    if (e.control) {
      if (e.index >= now.custom_buttons.size()) return false;
      before.custom_buttons.items.push_back(e.control_before);
      after.custom_buttons.items.push_back(now.custom_buttons[e.index]);
    } else {
      if (e.index >= now.blocks.size()) return false;
      before.blocks.items.push_back(e.block_before);
      after.blocks.items.push_back(now.blocks[e.index]);
    }
  }
  return WriteStream(before) == WriteStream(after);
}

void edit_history::Close(History& h) {
  h.open = false;
  Step s = std::move(h.pending);
  h.pending = Step{};
  creation* c = h.cr.Get();
  if (!c) return;
  const Head now = HeadOf(c->record());
  if (s.whole) {
    s.after = WriteStream(c->record());
    // A cancelled tool, or an edit undone by hand: nothing to step back to.
    if (s.after == s.before) {
      h.committed = now;
      return;
    }
  } else if (Unchanged(s, h.committed, c->record(), now)) {
    return;
  }
  s.head_before = h.committed;
  s.head_after = now;
  h.undo.push_back(std::move(s));
  h.redo.clear();
  while (h.undo.size() > static_cast<size_t>(std::max(max_steps, 1))) h.undo.pop_front();
  h.committed = now;
}

std::string edit_history::StepRecord(History& h, const Step& s, bool back) {
  if (s.whole) return back ? s.before : s.after;
  creation* c = h.cr.Get();
  if (!c) return {};
  ConstructionSave r = c->record();
  if (!ApplyEdits(r, s.edits, back)) return {};
  PutHead(r, back ? s.head_before : s.head_after);
  return WriteStream(r);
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

void edit_history::Undo() { Walk(true); }
void edit_history::Redo() { Walk(false); }

void edit_history::Walk(bool back) {
  History* h = Current();
  if (!h || h->replaying) return;
  if (h->open) Close(*h);
  std::deque<Step>& from = back ? h->undo : h->redo;
  std::deque<Step>& to = back ? h->redo : h->undo;
  if (from.empty()) return;
  std::string bytes = StepRecord(*h, from.back(), back);
  if (bytes.empty()) {
    Log(std::string(back ? "undo" : "redo") +
        ": the step does not fit the creation's record; the history of this creation is dropped");
    Clear(h->cr.Get());
    return;
  }
  to.push_back(std::move(from.back()));
  from.pop_back();
  Replay(*h, bytes);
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
  h.pending = Step{};
  if (creation* live = h.cr.Get()) h.committed = HeadOf(live->record());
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
