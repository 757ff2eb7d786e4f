// The in-memory link's reliability layer.
#include "platform/net/transport/memory_link.h"

namespace zirh {

// Gives one side of a connection ordered reliable data and sequenced unreliable data over frames
// that may be lost, copied or reordered. The send methods append frames to the caller's wire list,
// and reliable payloads are also kept in unacked_ until an ack covers them. Tick has to be called
// regularly, because acks and retransmissions leave only from there.
void MemoryLink::SendReliable(std::span<const uint8_t> data, uint64_t nowMs, std::vector<MemoryFrame>& wire) {
  const uint32_t seq = nextSendSeq_++;
  Pending& p = unacked_[seq];
  p.data.assign(data.begin(), data.end());
  p.sentMs = nowMs;
  unackedBytes_ += p.data.size();
  wire.push_back({MemoryFrame::Kind::Reliable, seq, p.data});
}

void MemoryLink::SendUnreliable(std::span<const uint8_t> data, std::vector<MemoryFrame>& wire) {
  // Numbers start at 1, since Receive drops anything not above lastUnreliable_, which starts at 0.
  wire.push_back({MemoryFrame::Kind::Unreliable, nextUnreliableSeq_++, {data.begin(), data.end()}});
}

void MemoryLink::Receive(MemoryFrame frame, std::vector<std::pair<Channel, std::vector<uint8_t>>>& delivered) {
  switch (frame.kind) {
    case MemoryFrame::Kind::Ack: {
      // With 3, 4 and 5 unacked, an ack of 5 releases 3 and 4 and keeps 5. An older ack arriving
      // late finds nothing below it and changes nothing.
      const auto acked = unacked_.lower_bound(frame.seq);
      for (auto it = unacked_.begin(); it != acked; ++it) unackedBytes_ -= it->second.data.size();
      unacked_.erase(unacked_.begin(), acked);
      return;
    }
    case MemoryFrame::Kind::Unreliable:
      if (frame.seq <= lastUnreliable_) return;  // late or a copy: sequenced, so dropped
      lastUnreliable_ = frame.seq;
      delivered.emplace_back(Channel::Unreliable, std::move(frame.data));
      return;
    case MemoryFrame::Kind::Reliable:
      ackDue_ = true;  // copies are acked again: the first ack may have been lost
      if (frame.seq < nextExpected_) return;
      if (frame.seq > nextExpected_) {
        early_.try_emplace(frame.seq, std::move(frame.data));
        return;
      }
      delivered.emplace_back(Channel::Reliable, std::move(frame.data));
      ++nextExpected_;
      // Closes the gap: if 2 was expected and 3, 4 and 6 were held, the arrival of 2 delivers 2, 3
      // and 4, and 6 waits for 5.
      for (auto it = early_.begin(); it != early_.end() && it->first == nextExpected_; it = early_.erase(it)) {
        delivered.emplace_back(Channel::Reliable, std::move(it->second));
        ++nextExpected_;
      }
      return;
  }
}

void MemoryLink::Tick(uint64_t nowMs, uint64_t retransmitMs, std::vector<MemoryFrame>& wire) {
  if (ackDue_) {
    // One cumulative ack answers all reliable frames received since the last tick.
    wire.push_back({MemoryFrame::Kind::Ack, nextExpected_, {}});
    ackDue_ = false;
  }
  for (auto& [seq, p] : unacked_) {
    if (nowMs - p.sentMs < retransmitMs) continue;
    p.sentMs = nowMs;
    wire.push_back({MemoryFrame::Kind::Reliable, seq, p.data});
  }
}

}  // namespace zirh
