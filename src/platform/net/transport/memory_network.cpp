// The in-process network: moves frames between hosts' links under the configured faults.
#include "platform/net/transport/memory_network.h"

namespace zirh {

// Simulates a network inside one process. Transmit draws faults from a seeded generator and files
// each surviving frame in the receiving side's inbox under its arrival time; Poll services the
// host's connections, turning arrived frames into events, and then hands out one event. The same
// seed and the same calls give the same faults, so adding or reordering a random draw changes
// later outcomes. Host ids index hosts_, so a closed host is marked dead and not erased.
MemoryNetwork::MemoryNetwork(LinkConditions conditions, uint64_t seed) : conditions_(conditions), rng_(seed) {}
MemoryNetwork::~MemoryNetwork() = default;

MemoryNetwork::HostId MemoryNetwork::OpenHost(std::string address) {
  const auto id = static_cast<HostId>(hosts_.size());
  hosts_.push_back({});
  Host& h = hosts_.back();
  // The last two parts spell the id in base 256: id 300 ends in 1 and 44.
  h.address = address.empty() ? "10.0." + std::to_string(id / 256) + "." + std::to_string(id % 256) : std::move(address);
  // Counted as just polled, or a host opened late in the test would at once look silent to its
  // peers.
  h.lastPollMs = nowMs_;
  return id;
}

void MemoryNetwork::CloseHost(HostId host) {
  hosts_[host].alive = false;
  hosts_[host].events.clear();
  // Frees the host's ports for a new listener.
  for (auto it = listeners_.begin(); it != listeners_.end();)
    it = it->second == host ? listeners_.erase(it) : std::next(it);
}

bool MemoryNetwork::Listen(HostId host, uint16_t port) {
  // A port already taken keeps its first listener, and the call returns false.
  return listeners_.try_emplace(port, host).second;
}

PeerId MemoryNetwork::Connect(HostId client, uint16_t port) {
  // A refused attempt uses up an id too, so the caller can match the Disconnected event to it.
  const PeerId id = nextConn_++;
  TransportEvent ev;
  ev.peer = id;
  auto listener = listeners_.find(port);
  if (listener == listeners_.end()) {
    ev.kind = TransportEvent::Kind::Disconnected;
    ev.closed = LinkClosed::Refused;
    Push(client, std::move(ev));
    return id;
  }
  Connection& c = connections_[id];
  c.sides[0].host = client;
  c.sides[1].host = listener->second;
  ev.kind = TransportEvent::Kind::Connected;
  // Each end is told the other's address: the client gets the listener's, the listener the
  // client's.
  ev.address = hosts_[listener->second].address;
  Push(client, ev);
  ev.address = hosts_[client].address;
  Push(listener->second, std::move(ev));
  return id;
}

void MemoryNetwork::Push(HostId host, TransportEvent ev) {
  if (hosts_[host].alive) hosts_[host].events.push_back(std::move(ev));
}

void MemoryNetwork::Transmit(Side& to, std::vector<MemoryFrame>& frames) {
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  for (MemoryFrame& frame : frames) {
    // Loss is drawn once per frame, before duplication, so a lost frame loses all its copies.
    if (chance(rng_) < conditions_.loss) continue;
    const int copies = chance(rng_) < conditions_.duplicate ? 2 : 1;
    for (int i = 0; i < copies; ++i) {
      uint64_t delay = conditions_.latencyMs;
      if (chance(rng_) < conditions_.reorder)
        delay += std::uniform_int_distribution<uint64_t>(1, conditions_.reorderMs)(rng_);
      // The running order_ keeps frames with equal arrival times in sending order. Sent at 100
      // with latency 5, two frames get 105 and arrive in order; if the first is held back 10 more,
      // it gets 115 and arrives second.
      to.inbox.emplace(std::make_pair(nowMs_ + delay, order_++), i + 1 < copies ? frame : std::move(frame));
    }
  }
  frames.clear();
}

bool MemoryNetwork::Send(HostId host, PeerId conn, Channel channel, std::span<const uint8_t> data) {
  auto it = connections_.find(conn);
  if (it == connections_.end() || !it->second.open) return false;
  Connection& c = it->second;
  const int side = SideOf(c, host);
  // A closing side takes no new data, so its unacked frames can run out and let the close finish.
  if (c.sides[side].closing) return false;
  if (channel == Channel::Reliable)
    c.sides[side].link.SendReliable(data, nowMs_, scratch_);
  else
    c.sides[side].link.SendUnreliable(data, scratch_);
  Transmit(c.sides[1 - side], scratch_);
  return true;
}

// Only marks this side as closing. Service completes the close once this side's reliable frames
// are acknowledged, so both hosts must keep polling.
void MemoryNetwork::Disconnect(HostId host, PeerId conn, uint32_t code) {
  auto it = connections_.find(conn);
  if (it == connections_.end() || !it->second.open) return;
  Side& side = it->second.sides[SideOf(it->second, host)];
  side.closing = true;
  side.closeCode = code;
}

// Does not wait for acks: both hosts get their Disconnected event now, behind events already in
// their queues.
void MemoryNetwork::DisconnectNow(HostId host, PeerId conn, uint32_t code) {
  auto it = connections_.find(conn);
  if (it == connections_.end() || !it->second.open) return;
  Connection& c = it->second;
  const int side = SideOf(c, host);
  c.sides[1 - side].inbox.clear();
  Close(conn, c, side, LinkClosed::ByLocal, code, LinkClosed::ByRemote);
}

std::size_t MemoryNetwork::QueuedBytes(HostId host, PeerId conn) const {
  auto it = connections_.find(conn);
  if (it == connections_.end() || !it->second.open) return 0;
  return it->second.sides[SideOf(it->second, host)].link.UnackedBytes();
}

void MemoryNetwork::Close(PeerId id, Connection& c, int side, LinkClosed why, uint32_t code, LinkClosed otherWhy) {
  // The map entry stays for Poll to erase, because Service and Poll still hold references into it.
  c.open = false;
  TransportEvent ev;
  ev.kind = TransportEvent::Kind::Disconnected;
  ev.code = code;
  ev.peer = id;
  ev.closed = why;
  Push(c.sides[side].host, ev);
  ev.closed = otherWhy;
  Push(c.sides[1 - side].host, std::move(ev));
}

// One side's share of a poll: take arrived frames, answer with acks and retransmissions,
// finish a pending close, and notice a silent peer.
void MemoryNetwork::Service(PeerId id, Connection& c, int side) {
  Side& me = c.sides[side];
  Side& other = c.sides[1 - side];
  // The largest second key makes the bound take in each frame due at or before now, whatever its
  // order number.
  const auto due = me.inbox.upper_bound({nowMs_, UINT64_MAX});
  for (auto it = me.inbox.begin(); it != due; it = me.inbox.erase(it)) me.link.Receive(std::move(it->second), delivered_);
  for (auto& [channel, data] : delivered_) {
    TransportEvent ev;
    ev.kind = TransportEvent::Kind::Received;
    ev.peer = id;
    ev.channel = channel;
    ev.data = std::move(data);
    Push(me.host, std::move(ev));
  }
  delivered_.clear();

  // Runs after the inbox is read, so new acks leave in this same poll and frames just acknowledged
  // are not sent again.
  me.link.Tick(nowMs_, conditions_.retransmitMs, scratch_);
  Transmit(other, scratch_);

  if (me.closing && me.link.AllAcked()) {
    Close(id, c, side, LinkClosed::ByLocal, me.closeCode, LinkClosed::ByRemote);
    return;
  }
  const Host& peerHost = hosts_[other.host];
  // Silence must exceed the limit: at the default 5000, a gap of 5000 is still fine and 5001
  // closes both ends.
  if (nowMs_ - peerHost.lastPollMs > peerTimeoutMs_) Close(id, c, side, LinkClosed::TimedOut, 0, LinkClosed::TimedOut);
}

bool MemoryNetwork::Poll(HostId host, TransportEvent& out) {
  Host& h = hosts_[host];
  h.lastPollMs = nowMs_;
  for (auto it = connections_.begin(); it != connections_.end();) {
    Connection& c = it->second;
    if (c.open && (c.sides[0].host == host || c.sides[1].host == host)) Service(it->first, c, SideOf(c, host));
    // A closed connection is forgotten once neither side can still hear from it.
    it = c.open ? std::next(it) : connections_.erase(it);
  }
  if (h.events.empty()) return false;
  // An event without payload would replace the caller's buffer with an empty one; handing the old
  // buffer back, cleared, keeps its capacity for the next poll.
  std::vector<uint8_t> keep = std::move(out.data);
  out = std::move(h.events.front());
  h.events.pop_front();
  if (out.data.empty()) {
    keep.clear();
    out.data = std::move(keep);
  }
  return true;
}

}  // namespace zirh
