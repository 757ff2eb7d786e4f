// Runs the timed sequences of one world: starts them, resumes those that are due once per frame,
// and ends them with their object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/scene/ref.h"
#include "platform/scene/sequence.h"

namespace zirh {

class Component;

struct SequenceState {
  enum class WaitKind { None, Time, Frame, Condition };
  World* world = nullptr;
  uint64_t id = 0;
  std::shared_ptr<LifeToken> owner;
  const Component* ownerComponent = nullptr;
  Sequence root;
  std::coroutine_handle<> leaf;  // the innermost running sequence of the chain
  WaitKind kind = WaitKind::None;
  double until = 0;
  int64_t suspendFrame = 0;
  std::function<bool()> condition;
  bool done = false;
  bool stopped = false;
  bool released = false;  // frames destroyed and out of the owner's list; the entry goes at the next sweep
};

class SequenceScheduler {
 public:
  explicit SequenceScheduler(World& world) : world_(world) {}
  ~SequenceScheduler();

  // Runs the sequence at once up to its first wait.
  SequenceHandle Start(Sequence sequence, const Component& owner);
  void Stop(SequenceHandle handle);
  void StopOwnedBy(const Component& owner);
  void StopAll();
  // The frame's sequence step: resumes every sequence whose wait is over.
  void ResumeDue();
  size_t running() const;

 private:
  static bool Ended(const SequenceState& s) { return s.done || s.stopped || !s.owner->alive; }
  // Destroys the ended sequence's frames now and forgets it by id and by owner.
  void Release(SequenceState& s);
  // Releases what ended since the last sweep, and drops released entries once they are many.
  void Sweep();
  // Files a suspended sequence where the next ResumeDue looks for it: the time heap, or the
  // given every-frame list.
  void Park(SequenceState& s, std::vector<SequenceState*>& perFrame);
  // A sequence waiting for a time, keyed by that time; ties go in start order.
  struct TimedWait {
    double until;
    uint64_t id;
    SequenceState* state;
  };
  static bool LaterWake(const TimedWait& a, const TimedWait& b) {
    return a.until != b.until ? a.until > b.until : a.id > b.id;
  }
  World& world_;
  std::vector<std::unique_ptr<SequenceState>> states_;  // start order, which is the resume order
  std::unordered_map<uint64_t, SequenceState*> byId_;
  std::unordered_map<const Component*, std::vector<SequenceState*>> byOwner_;  // each in start order
  std::vector<TimedWait> timed_;         // min-heap by wake time, so frames skip the sleeping
  std::vector<SequenceState*> perFrame_;  // waiting for a frame or a condition, in start order
  std::vector<SequenceState*> due_;       // scratch of ResumeDue, kept for its capacity
  std::vector<SequenceState*> ending_;  // ended while frames ran, to release at the next sweep
  size_t released_ = 0;                 // released entries still in states_
  uint64_t nextId_ = 1;
  int resuming_ = 0;
};

}  // namespace zirh
