// The benchmark's load: one ENet host with a peer per simulated client, all on one thread.
#include "load_generator.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/net/wire/wire_codec.h"

namespace zirh::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Written with snprintf: g++ 12 warns falsely (-Wrestrict) on "r" + std::to_string(...).
std::string Name(const char* prefix, int n) {
  // The buffer holds a short prefix and a 32-bit int, which needs at most 11 characters; snprintf
  // would cut a longer name rather than overrun.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%d", prefix, n);
  return buf;
}

// Message stamps and receive times both come from this steady clock, and sender and receiver share
// one process, so subtracting them gives a true latency in microseconds.
int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// Progress of one simulated client. With the room protocol it goes connected, welcomed, joinSent,
// ready; for the bare relay, connected leads straight to ready. The ENet peer's data pointer
// refers back to this object, so it must not move while the host lives.
struct SimClient {
  ENetPeer* peer = nullptr;
  int index = 0;
  bool connected = false;
  bool welcomed = false;
  bool joinSent = false;
  bool ready = false;
  // Taken from Joined and used to derive the view id in each message; it stays 0 for the bare
  // relay.
  int32_t actor = 0;
  int64_t nextSyncUs = 0;
  int64_t nextRpcUs = 0;
};

// Reliable messages take channel 0 and the rest channel 1, so a lost reliable packet does not hold
// up transform updates. enet_packet_create copies the bytes, so callers can reuse one buffer.
void Send(ENetPeer* peer, bool reliable, const std::vector<uint8_t>& bytes) {
  ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(),
                                     reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
  enet_peer_send(peer, reliable ? 0 : 1, p);
}

// The send time a relayed load message carries, or -1.
int64_t StampOf(const uint8_t* data, size_t size, wire::Message& scratch) {
  wire::MessageType type;
  // The type is peeked first, so messages that carry no stamp skip the full decode.
  if (!wire::PeekType({data, size}, type)) return -1;
  if (type != wire::MessageType::TransformSync && type != wire::MessageType::Rpc) return -1;
  if (wire::Decode({data, size}, scratch) != wire::DecodeStatus::Ok) return -1;
  // The stamp travels as a double, which is exact for whole numbers up to 2^53, far beyond a
  // steady clock's microseconds.
  if (const auto* s = std::get_if<wire::TransformSync>(&scratch)) return static_cast<int64_t>(s->timestamp);
  const auto& rpc = std::get<wire::Rpc>(scratch);
  if (rpc.args.size() != 2) return -1;
  // Joins the two halves that RunLoad split. The low half goes through uint32_t so that its sign
  // does not spread into the high bits: 6442450944 is sent as 1 and -2147483648, and comes back as
  // 4294967296 + 2147483648.
  return (static_cast<int64_t>(std::get<int32_t>(rpc.args[0])) << 32) |
         static_cast<uint32_t>(std::get<int32_t>(rpc.args[1]));
}

}  // namespace

// Runs in phases on the calling thread: connect and join until all clients are ready or setup
// times out, settle, send load through warm-up and the measured window, drain late copies, then
// compute percentiles and disconnect.
LoadResult RunLoad(const LoadConfig& cfg) {
  LoadResult result;
  ENetHost* host = enet_host_create(nullptr, static_cast<size_t>(cfg.clients), 2, 0, 0);
  if (host == nullptr) {
    result.error = "cannot create the client ENet host";
    return result;
  }
  ENetAddress address{};
  enet_address_set_host_ip(&address, "127.0.0.1");
  address.port = cfg.port;
  // Sized once and never resized, because each peer's data pointer refers to an element.
  std::vector<SimClient> clients(static_cast<size_t>(cfg.clients));
  // Connections go out a batch at a time (a burst of thousands of handshakes on a busy machine
  // loses some), and a handshake that fails is tried again.
  constexpr int kConnectBatch = 100;
  // Clients below this index have had their first connect. The setup loop keeps it at most
  // kConnectBatch ahead of the connected count: with 250 connected, it stops at 350.
  int nextToConnect = 0;
  auto connect = [&](SimClient& c) {
    c.peer = enet_host_connect(host, &address, 2, 0);
    if (c.peer == nullptr) return;
    c.peer->data = &c;
    // With the minimum and maximum both at 3000 ms, a silent peer is given up after about 3 s, and
    // the resulting disconnect event triggers the retry in handleSetup.
    enet_peer_timeout(c.peer, ENET_PEER_TIMEOUT_LIMIT, 3000, 3000);
  };
  for (int i = 0; i < cfg.clients; ++i) clients[i].index = i;

  std::vector<uint8_t> bytes;
  wire::Message scratch;
  // The extra entry covers a last group that is not full: 10 clients need indices 0 to 2, and 10 /
  // 4 + 1 is 3.
  std::vector<bool> groupOpen(static_cast<size_t>(cfg.clients / 4 + 1), false);
  const auto setupStart = Clock::now();
  const auto setupEnd = setupStart + std::chrono::duration<double>(cfg.setupTimeoutSeconds);

  // Moves one client a step further for each event. It also owns a received packet and destroys it
  // at the end; the other event types carry none and return early.
  auto handleSetup = [&](ENetEvent& ev) {
    auto* c = static_cast<SimClient*>(ev.peer->data);
    if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
      // A handshake that fails also ends in a disconnect event, so only a client that had been
      // counted is taken off.
      if (c->connected) --result.connected;
      *c = SimClient{nullptr, c->index};
      connect(*c);
      return;
    }
    if (ev.type == ENET_EVENT_TYPE_CONNECT) {
      c->connected = true;
      ++result.connected;
      // With a deceleration of 0, ENet does not lower the throttle when round trips grow, so it
      // does not start dropping unreliable packets at the sender and skewing the delivered count.
      enet_peer_throttle_configure(ev.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
      if (!cfg.roomProtocol) {
        c->ready = true;
        return;
      }
      wire::Encode(wire::Message{wire::Hello{wire::kProtocolVersion, "", Name("bot", c->index)}}, bytes);
      Send(ev.peer, true, bytes);
      return;
    }
    if (ev.type != ENET_EVENT_TYPE_RECEIVE) return;
    if (wire::Decode({ev.packet->data, ev.packet->dataLength}, scratch) == wire::DecodeStatus::Ok) {
      const std::string room = Name("r", c->index / 4);
      if (std::holds_alternative<wire::Welcome>(scratch)) {
        c->welcomed = true;
        // The first client of each four creates the room and the other three wait for groupOpen:
        // client 4 creates r1, and clients 5 to 7 join it.
        if (c->index % 4 == 0) {
          wire::Encode(wire::Message{wire::CreateRoom{room, 4, true}}, bytes);
          Send(ev.peer, true, bytes);
          c->joinSent = true;
        }
      } else if (const auto* joined = std::get_if<wire::Joined>(&scratch)) {
        c->actor = joined->actor;
        c->ready = true;
        if (c->index % 4 == 0) groupOpen[c->index / 4] = true;
        // The view id spawned here is the one the load messages name later, so both expressions
        // must stay the same.
        wire::Encode(wire::Message{wire::Spawn{"Tank", c->actor * wire::kActorViewRange + 1, 0, {}, 0, {}}}, bytes);
        Send(ev.peer, true, bytes);
      }
    }
    enet_packet_destroy(ev.packet);
  };

  ENetEvent ev;
  while (Clock::now() < setupEnd) {
    result.ready = static_cast<int>(std::count_if(clients.begin(), clients.end(), [](auto& c) { return c.ready; }));
    if (result.ready == cfg.clients) break;
    while (nextToConnect < cfg.clients && nextToConnect < result.connected + kConnectBatch) connect(clients[nextToConnect++]);
    for (auto& c : clients) {
      // A join waits until the room's creator has its own Joined reply; joinSent keeps it to one
      // request per client.
      if (cfg.roomProtocol && c.welcomed && !c.joinSent && groupOpen[c.index / 4]) {
        if (c.peer == nullptr) continue;
        wire::Encode(wire::Message{wire::JoinRoom{Name("r", c.index / 4)}}, bytes);
        Send(c.peer, true, bytes);
        c.joinSent = true;
      }
    }
    if (enet_host_service(host, &ev, 1) > 0) {
      // The service call returns one event; the loop then takes those already queued without
      // touching the socket again.
      do handleSetup(ev);
      while (enet_host_check_events(host, &ev) > 0);
    }
  }
  result.setupSeconds = std::chrono::duration<double>(Clock::now() - setupStart).count();
  // Let the spawns and the last joins settle before the load starts.
  for (auto t = Clock::now() + std::chrono::milliseconds(300); Clock::now() < t;)
    while (enet_host_service(host, &ev, 1) > 0) handleSetup(ev);

  // Microseconds between sends: 20 Hz gives 50,000 and 5 Hz gives 200,000. Both rates must be
  // above zero.
  const int64_t syncPeriod = 1'000'000 / cfg.syncHz;
  const int64_t rpcPeriod = 1'000'000 / cfg.rpcHz;
  const int64_t start = NowUs();
  const int64_t windowStart = start + static_cast<int64_t>(cfg.warmupSeconds * 1e6);
  const int64_t windowEnd = windowStart + static_cast<int64_t>(cfg.seconds * 1e6);
  // Sending stops at windowEnd; another 300 ms lets copies still under way arrive and be counted.
  const int64_t drainEnd = windowEnd + 300'000;
  for (auto& c : clients) {
    // Spread the clients over a period so that they do not all send at once.
    c.nextSyncUs = start + syncPeriod * c.index / std::max(1, cfg.clients);
    // With 400 clients and a 200,000 us period, neighbours start 500 us apart.
    c.nextRpcUs = start + rpcPeriod * c.index / std::max(1, cfg.clients);
  }
  std::vector<int64_t> latencies;
  // At the default rates each client receives (20 + 5) * 3 = 75 copies a second, so 80 avoids
  // regrowing the vector during the measurement.
  latencies.reserve(static_cast<size_t>(cfg.clients) * 80 * static_cast<size_t>(cfg.seconds + 1));

  for (int64_t now = NowUs(); now < drainEnd; now = NowUs()) {
    int64_t nextDue = now + 1000;
    if (now < windowEnd) {
      for (auto& c : clients) {
        if (!c.ready) continue;
        nextDue = std::min({nextDue, c.nextSyncUs, c.nextRpcUs});
        const int32_t view = c.actor * wire::kActorViewRange + 1;
        if (now >= c.nextSyncUs) {
          // The deadline advances by a whole period rather than from now, so a late pass is caught
          // up and the average rate holds.
          c.nextSyncUs += syncPeriod;
          wire::Encode(wire::TransformSync{view, {1, 2, 0}, 90, {0.5f, 0, 0}, static_cast<double>(now)}, bytes);
          Send(c.peer, false, bytes);
          // The test uses the same value as the stamp, so sent and delivered cover the same
          // messages.
          if (now >= windowStart) ++result.sent;
        }
        if (now >= c.nextRpcUs) {
          c.nextRpcUs += rpcPeriod;
          wire::Encode(wire::Rpc{view, "RPC_TakeDamage", wire::RpcTarget::Others, 0,
                                 {static_cast<int32_t>(now >> 32), static_cast<int32_t>(now & 0xFFFFFFFF)}},
                       bytes);
          Send(c.peer, true, bytes);
          if (now >= windowStart) ++result.sent;
        }
      }
    }
    // Sleep in the socket until the next send is due, so that the generator leaves the CPU to
    // the server; an arriving packet ends the wait at once, so receive times stay exact.
    const int64_t waitUs = std::max<int64_t>(0, nextDue - NowUs());
    int got = enet_host_service(host, &ev, static_cast<enet_uint32>(waitUs / 1000));
    while (got > 0) {
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        const int64_t stamp = StampOf(ev.packet->data, ev.packet->dataLength, scratch);
        // Messages without a stamp give -1 and fail the lower bound; warm-up traffic that arrives
        // late is left out the same way.
        if (stamp >= windowStart && stamp < windowEnd) {
          ++result.delivered;
          latencies.push_back(NowUs() - stamp);
        }
        enet_packet_destroy(ev.packet);
      }
      got = enet_host_check_events(host, &ev);
    }
  }
  result.seconds = cfg.seconds;
  if (!latencies.empty()) {
    // Picks the sample at rank q * (n - 1), rounded down: of 1001 samples, 0.5 takes index 500 and
    // 0.99 index 990. Each call partly reorders the vector, which does not affect the next
    // selection.
    auto at = [&](double q) {
      auto it = latencies.begin() + static_cast<std::ptrdiff_t>(q * (latencies.size() - 1));
      std::nth_element(latencies.begin(), it, latencies.end());
      return static_cast<double>(*it);
    };
    result.p50Us = at(0.5);
    result.p99Us = at(0.99);
  }
  // Disconnecting at once tells the server without waiting for a reply and raises no local event.
  for (auto& c : clients)
    if (c.peer != nullptr) enet_peer_disconnect_now(c.peer, 0);
  enet_host_flush(host);
  enet_host_destroy(host);
  return result;
}

}  // namespace zirh::bench
