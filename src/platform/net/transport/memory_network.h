// A deterministic in-process network: hosts, connections, a virtual clock and seeded link faults.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "platform/net/transport/memory_link.h"
#include "platform/net/transport/transport.h"

namespace zirh {

// Faults applied to every data frame (reliable, unreliable and acks) in each direction.
// Connection set-up and the final close travel exactly; that keeps the fault model on the data.
struct LinkConditions {
  double loss = 0;          // chance a frame is lost
  double duplicate = 0;     // chance a frame arrives twice
  double reorder = 0;       // chance a frame is held back by up to reorderMs
  uint64_t latencyMs = 0;   // every frame's delay
  uint64_t reorderMs = 20;
  uint64_t retransmitMs = 10;
};

// Nothing happens by itself: frames move when a host polls, time moves when the test calls
// Advance. Every transport made on a network must be destroyed before it.
class MemoryNetwork {
 public:
  explicit MemoryNetwork(LinkConditions conditions = {}, uint64_t seed = 1);
  ~MemoryNetwork();
  MemoryNetwork(const MemoryNetwork&) = delete;
  MemoryNetwork& operator=(const MemoryNetwork&) = delete;

  void Advance(uint64_t ms) { nowMs_ += ms; }
  uint64_t NowMs() const { return nowMs_; }
  // A host silent this long (no Poll) is timed out by the hosts connected to it.
  void SetPeerTimeout(uint64_t ms) { peerTimeoutMs_ = ms; }

  // The calls the in-memory transports make.
  using HostId = uint32_t;
  // `address` is what the server sees the host connect from; empty gives each host its own.
  HostId OpenHost(std::string address = {});
  void CloseHost(HostId host);  // the host vanishes: its peers time out later
  bool Listen(HostId host, uint16_t port);
  PeerId Connect(HostId client, uint16_t port);
  // False when the connection is gone or this side is closing it.
  bool Send(HostId host, PeerId conn, Channel channel, std::span<const uint8_t> data);
  void Disconnect(HostId host, PeerId conn, uint32_t code);
  // Closes at once, dropping the frames still queued; the other side hears `code`.
  void DisconnectNow(HostId host, PeerId conn, uint32_t code);
  bool Poll(HostId host, TransportEvent& out);
  // Reliable bytes this side sent on the connection that the other side has not acknowledged.
  std::size_t QueuedBytes(HostId host, PeerId conn) const;

 private:
  struct Side {
    HostId host = 0;
    MemoryLink link;
    std::multimap<std::pair<uint64_t, uint64_t>, MemoryFrame> inbox;  // frames on their way to this side
    bool closing = false;
    uint32_t closeCode = 0;
  };
  struct Connection {
    Side sides[2];  // 0 the client, 1 the server
    bool open = true;
  };
  struct Host {
    std::string address;
    bool alive = true;
    uint64_t lastPollMs = 0;
    std::deque<TransportEvent> events;
  };

  int SideOf(const Connection& c, HostId host) const { return c.sides[0].host == host ? 0 : 1; }
  void Transmit(Side& to, std::vector<MemoryFrame>& frames);
  void Service(PeerId id, Connection& c, int side);
  void Close(PeerId id, Connection& c, int side, LinkClosed why, uint32_t code, LinkClosed otherWhy);
  void Push(HostId host, TransportEvent ev);

  LinkConditions conditions_;
  std::mt19937_64 rng_;
  uint64_t nowMs_ = 0;
  uint64_t peerTimeoutMs_ = 5000;
  uint64_t order_ = 0;
  std::vector<Host> hosts_;
  std::map<uint16_t, HostId> listeners_;
  std::map<PeerId, Connection> connections_;
  PeerId nextConn_ = 1;
  std::vector<MemoryFrame> scratch_;
  std::vector<std::pair<Channel, std::vector<uint8_t>>> delivered_;
};

}  // namespace zirh
