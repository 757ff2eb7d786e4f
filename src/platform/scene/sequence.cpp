// Timed sequences and the scheduler that resumes them.
#include "platform/scene/sequence.h"

#include <algorithm>
#include <iterator>

#include "platform/scene/component.h"
#include "platform/scene/sequence_scheduler.h"
#include "platform/scene/world.h"

namespace zirh {

// The rethrow lets the catch clauses see the active exception. The handler then returns normally
// and control goes on to final_suspend, so a parent awaiting this sequence resumes as if it had
// finished, and a root is marked done.
void Sequence::promise_type::unhandled_exception() {
  if (!state || !state->world) return;
  try {
    throw;
  } catch (const std::exception& e) {
    state->world->log().Error("timed sequence failed: {}", e.what());
  } catch (...) {
    state->world->log().Error("timed sequence failed with an unknown exception");
  }
}

// A nested sequence makes its parent the leaf again and hands control straight to it. A root has
// no continuation, so it sets done, and the noop handle returns control to whoever resumed it.
std::coroutine_handle<> Sequence::FinalAwaiter::await_suspend(Handle h) noexcept {
  auto& p = h.promise();
  if (p.continuation) {
    if (p.state) {
      p.state->leaf = p.continuation;
      p.state->kind = SequenceState::WaitKind::None;
    }
    return p.continuation;
  }
  if (p.state) p.state->done = true;
  return std::noop_coroutine();
}

// The child joins the parent's state and becomes the leaf, so a wait inside it holds up the whole
// chain and the scheduler resumes the child, not the parent. Returning its handle starts the body,
// which initial_suspend had held back.
std::coroutine_handle<> Sequence::await_suspend(Handle parent) noexcept {
  auto& child = handle_.promise();
  child.state = parent.promise().state;
  child.continuation = parent;
  if (child.state) child.state->leaf = handle_;
  return handle_;
}

void Wait::await_suspend(Sequence::Handle h) const noexcept {
  SequenceState* s = h.promise().state;
  if (!s) return;
  s->kind = SequenceState::WaitKind::Time;
  // An absolute time, fixed at the suspension: Wait(0.5) at time 2.0 is over at 2.5.
  s->until = s->world->clock().time() + seconds;
  s->suspendFrame = s->world->clock().frameCount();
}

void NextFrame::await_suspend(Sequence::Handle h) const noexcept {
  SequenceState* s = h.promise().state;
  if (!s) return;
  s->kind = SequenceState::WaitKind::Frame;
  // ResumeDue asks for a greater frame number, so a suspension in frame 10 resumes in frame 11 at
  // the earliest.
  s->suspendFrame = s->world->clock().frameCount();
}

void Until::await_suspend(Sequence::Handle h) noexcept {
  SequenceState* s = h.promise().state;
  if (!s) return;
  s->kind = SequenceState::WaitKind::Condition;
  s->condition = std::move(condition);
  s->suspendFrame = s->world->clock().frameCount();
}

SequenceScheduler::~SequenceScheduler() {
  StopAll();
  for (auto& s : states_) Release(*s);
}

SequenceHandle SequenceScheduler::Start(Sequence sequence, const Component& owner) {
  if (!sequence.valid() || sequence.done()) return {};
  auto state = std::make_unique<SequenceState>();
  SequenceState* s = state.get();
  s->world = &world_;
  s->id = nextId_++;
  s->owner = owner.gameObject().token();
  s->ownerComponent = &owner;
  s->root = std::move(sequence);
  s->root.handle_.promise().state = s;
  s->leaf = s->root.handle_;
  // Registered before the first resume, so that a body which stops its owner's sequences at once
  // also finds itself.
  states_.push_back(std::move(state));
  byId_.emplace(s->id, s);
  byOwner_[&owner].push_back(s);
  SequenceHandle handle{s->id};
  // While this count is above zero, Stop and StopOwnedBy only mark and queue, so a body that stops
  // itself does not destroy the frame it runs in.
  ++resuming_;
  s->leaf.resume();
  --resuming_;
  if (s->done) ending_.push_back(s);
  else Park(*s, perFrame_);
  return handle;
}

void SequenceScheduler::Stop(SequenceHandle handle) {
  auto it = byId_.find(handle.id);
  if (it == byId_.end()) return;
  SequenceState& s = *it->second;
  s.stopped = true;
  if (resuming_ == 0) Release(s);
  else ending_.push_back(&s);  // frames are never destroyed while one of them runs
}

void SequenceScheduler::StopOwnedBy(const Component& owner) {
  auto it = byOwner_.find(&owner);
  if (it == byOwner_.end()) return;
  for (SequenceState* s : it->second) s->stopped = true;
  if (resuming_ > 0) {  // the sweep after the resumes releases them
    ending_.insert(ending_.end(), it->second.begin(), it->second.end());
    return;
  }
  // Release edits the owner's list, so the loop runs over a list moved out of the map first.
  std::vector<SequenceState*> owned = std::move(it->second);
  byOwner_.erase(it);
  for (SequenceState* s : owned) Release(*s);
}

// Repeated calls do nothing, since a sequence can be queued in ending_ more than once. The entry
// stays in states_ because timed_ and perFrame_ may still point to it.
void SequenceScheduler::Release(SequenceState& s) {
  if (s.released) return;
  s.released = true;
  ++released_;
  byId_.erase(s.id);
  if (auto it = byOwner_.find(s.ownerComponent); it != byOwner_.end()) {
    std::erase(it->second, &s);
    if (it->second.empty()) byOwner_.erase(it);
  }
  s.condition = nullptr;
  s.root = Sequence();  // destroys the coroutine frames, nested ones with them
}

// Only marks and queues; the frames go at the next Sweep or in the destructor.
void SequenceScheduler::StopAll() {
  for (auto& s : states_) {
    s->stopped = true;
    ending_.push_back(s.get());
  }
}

void SequenceScheduler::Park(SequenceState& s, std::vector<SequenceState*>& perFrame) {
  if (s.kind == SequenceState::WaitKind::Time) {
    timed_.push_back({s.until, s.id, &s});
    std::push_heap(timed_.begin(), timed_.end(), LaterWake);
  } else {
    perFrame.push_back(&s);
  }
}

void SequenceScheduler::ResumeDue() {
  const int64_t frame = world_.clock().frameCount();
  const double now = world_.clock().time();
  // The candidates are the every-frame list and the timed waits that are over, resumed in start
  // order as if every sequence were checked; those started meanwhile wait for the next frame.
  due_.clear();
  while (!timed_.empty() && now >= timed_.front().until - 1e-5) {  // frame times add up in float steps
    std::pop_heap(timed_.begin(), timed_.end(), LaterWake);
    SequenceState* s = timed_.back().state;
    timed_.pop_back();
    if (!Ended(*s)) due_.push_back(s);
  }
  // The heap yields wake order: id 7 due at 1.0 comes out before id 3 due at 1.2, yet 3 must
  // resume first.
  std::sort(due_.begin(), due_.end(), [](const SequenceState* a, const SequenceState* b) { return a->id < b->id; });
  std::vector<SequenceState*> candidates;
  candidates.reserve(perFrame_.size() + due_.size());
  std::merge(perFrame_.begin(), perFrame_.end(), due_.begin(), due_.end(), std::back_inserter(candidates),
             [](const SequenceState* a, const SequenceState* b) { return a->id < b->id; });
  perFrame_.clear();  // from here it gathers the sequences started during the resumes
  std::vector<SequenceState*> waiting;
  waiting.reserve(candidates.size());
  ++resuming_;
  for (SequenceState* s : candidates) {
    // Checked again for each one, because a sequence resumed earlier in this loop may have stopped
    // it.
    if (Ended(*s)) continue;
    bool due = false;
    // A Wait(0) begun earlier in this frame is already off the heap, but is not due yet and gets
    // parked again.
    if (frame > s->suspendFrame) {
      switch (s->kind) {
        case SequenceState::WaitKind::None: due = true; break;
        case SequenceState::WaitKind::Frame: due = true; break;
        case SequenceState::WaitKind::Time: due = true; break;  // popped from the heap as over
        case SequenceState::WaitKind::Condition: due = !s->condition || s->condition(); break;
      }
    }
    if (due) {
      // Cleared before the resume, because the body may set its next wait while it runs, and
      // clearing afterwards would wipe that out.
      s->kind = SequenceState::WaitKind::None;
      s->condition = nullptr;
      s->leaf.resume();
      if (s->done) {
        ending_.push_back(s);
        continue;
      }
    }
    Park(*s, waiting);
  }
  --resuming_;
  // Those started during the resumes came after every candidate.
  waiting.insert(waiting.end(), perFrame_.begin(), perFrame_.end());
  perFrame_.swap(waiting);
  Sweep();
}

void SequenceScheduler::Sweep() {
  if (resuming_ > 0) return;  // frames are never destroyed while one of them runs
  // In start order, as they sit in states_.
  std::vector<SequenceState*> ending;
  ending.swap(ending_);
  std::sort(ending.begin(), ending.end(), [](const SequenceState* a, const SequenceState* b) { return a->id < b->id; });
  for (SequenceState* s : ending) Release(*s);
  // Compacts once more than a quarter of the entries are released: of 8 states, 2 released return
  // here (8 <= 8), 3 go on (12 > 8).
  if (released_ * 4 <= states_.size()) return;
  // The heap and the list must not keep entries whose state is about to go.
  std::erase_if(timed_, [](const TimedWait& w) { return w.state->released; });
  std::make_heap(timed_.begin(), timed_.end(), LaterWake);
  std::erase_if(perFrame_, [](const SequenceState* s) { return s->released; });
  std::erase_if(states_, [](const std::unique_ptr<SequenceState>& s) { return s->released; });
  released_ = 0;
}

size_t SequenceScheduler::running() const {
  size_t n = 0;
  // The size of states_ would count too many, as ended entries stay there until a sweep drops
  // them.
  for (auto& s : states_) n += !Ended(*s);
  return n;
}

}  // namespace zirh
