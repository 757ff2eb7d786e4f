// One side's reliability layer over a lossy in-memory link: ordered exact reliable data, sequenced unreliable data.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "platform/net/transport/transport.h"

namespace zirh {

struct MemoryFrame {
  enum class Kind : uint8_t { Reliable, Unreliable, Ack };
  Kind kind = Kind::Reliable;
  uint32_t seq = 0;  // Ack: the next reliable seq the receiver expects (everything below arrived)
  std::vector<uint8_t> data;
};

// Reliable frames carry sequence numbers and stay queued until a cumulative ack covers them;
// they are sent again every `retransmitMs`. The receiver delivers them in order, holds early
// ones and drops copies. Unreliable frames are delivered only if newer than the last one.
class MemoryLink {
 public:
  void SendReliable(std::span<const uint8_t> data, uint64_t nowMs, std::vector<MemoryFrame>& wire);
  void SendUnreliable(std::span<const uint8_t> data, std::vector<MemoryFrame>& wire);
  // Takes an arriving frame; payloads now deliverable are appended to `delivered` in order.
  void Receive(MemoryFrame frame, std::vector<std::pair<Channel, std::vector<uint8_t>>>& delivered);
  // Sends the pending ack and whatever is due for retransmission.
  void Tick(uint64_t nowMs, uint64_t retransmitMs, std::vector<MemoryFrame>& wire);
  bool AllAcked() const { return unacked_.empty(); }
  std::size_t UnackedBytes() const { return unackedBytes_; }

 private:
  struct Pending {
    std::vector<uint8_t> data;
    uint64_t sentMs = 0;
  };
  uint32_t nextSendSeq_ = 0;
  uint32_t nextUnreliableSeq_ = 1;
  std::map<uint32_t, Pending> unacked_;
  std::size_t unackedBytes_ = 0;
  uint32_t nextExpected_ = 0;
  uint32_t lastUnreliable_ = 0;
  std::map<uint32_t, std::vector<uint8_t>> early_;
  bool ackDue_ = false;
};

}  // namespace zirh
