// The ENet server transport. Peer ids are indexes into ENet's peer table plus one.
#include "platform/net/transport/enet_server_transport.h"

#include <chrono>
#include <vector>

#include "platform/net/transport/enet_detail.h"

namespace zirh {

// Runs a server's ENet host and reports its traffic as TransportEvents. A peer id is the peer's
// slot in ENet's table plus one, which leaves 0 free to mean no peer. Listen creates the host and
// sizes the per-peer vectors; packets in flight point into queued, so it must not be resized while
// the host lives. Disconnect and Drop mark the peer in closingByUs, and Poll reads that mark when
// the disconnect event arrives to tell who ended the link.
struct EnetServerTransport::State {
  std::size_t maxPeers;
  std::size_t maxPacketBytes;
  int timeoutMs = 10000;
  ENetHost* host = nullptr;
  std::vector<bool> closingByUs;
  // Bytes ENet still holds for each peer slot; sized once, as ENet's packets point into it.
  std::vector<std::size_t> queued;

  // Gives null for id 0, an id past the table, a missing host or a disconnected slot. Slots are
  // reused, so an id names a slot and not one client for good.
  ENetPeer* Peer(PeerId id) const {
    if (host == nullptr || id == 0 || id > host->peerCount) return nullptr;
    ENetPeer* p = &host->peers[id - 1];
    return p->state == ENET_PEER_STATE_DISCONNECTED ? nullptr : p;
  }
  PeerId Id(const ENetPeer* p) const { return static_cast<PeerId>(p - host->peers) + 1; }
};

EnetServerTransport::EnetServerTransport(std::size_t maxPeers, std::size_t maxPacketBytes)
    : state_(std::make_unique<State>()) {
  state_->maxPeers = maxPeers;
  state_->maxPacketBytes = maxPacketBytes;
}

EnetServerTransport::~EnetServerTransport() {
  // Destroying the host frees its remaining packets, whose callbacks still write into queued, so
  // this must happen before state_ goes.
  if (state_->host != nullptr) enet_host_destroy(state_->host);
}

bool EnetServerTransport::Listen(const std::string& host, uint16_t port, std::string& error) {
  if (!enet_detail::EnsureInitialized()) {
    error = "ENet could not be initialised";
    return false;
  }
  ENetAddress address{};
  // A literal IP address is tried first; only if that fails is the name looked up.
  if (enet_address_set_host_ip(&address, host.c_str()) != 0 && enet_address_set_host(&address, host.c_str()) != 0) {
    error = "cannot resolve bind address '" + host + "'; set --room-host to an IP address of this machine";
    return false;
  }
  address.port = port;
  // enet_host_create fails above this limit, so the count is lowered to it.
  if (state_->maxPeers > ENET_PROTOCOL_MAXIMUM_PEER_ID) state_->maxPeers = ENET_PROTOCOL_MAXIMUM_PEER_ID;
  state_->host = enet_host_create(&address, state_->maxPeers, enet_detail::kChannelCount, 0, 0);
  if (state_->host == nullptr) {
    error = "cannot bind UDP " + host + ":" + std::to_string(port) +
            " (in use, or not an address of this machine); choose another --room-port";
    return false;
  }
  state_->host->maximumPacketSize = state_->maxPacketBytes;
  state_->host->maximumWaitingData = 4 * state_->maxPacketBytes;
  // One entry more than there are peers, as ids start at 1: 32 peers use entries 1 to 32 of 33.
  state_->closingByUs.assign(state_->host->peerCount + 1, false);
  state_->queued.assign(state_->host->peerCount + 1, 0);
  return true;
}

bool EnetServerTransport::Send(PeerId peer, Channel channel, std::span<const uint8_t> data) {
  ENetPeer* p = state_->Peer(peer);
  // Stricter than Peer(): a peer still connecting or already closing is refused as well.
  if (p == nullptr || p->state != ENET_PEER_STATE_CONNECTED) return false;
  return enet_detail::SendPacket(p, channel, data, &state_->queued[peer]);
}

bool EnetServerTransport::Poll(TransportEvent& out, int timeoutMs) {
  if (state_->host == nullptr) return false;
  ENetEvent ev;
  // Events already queued are taken first, without waiting; the socket is serviced, for up to
  // timeoutMs, only when there are none.
  int got = enet_host_check_events(state_->host, &ev);
  if (got <= 0) got = enet_host_service(state_->host, &ev, static_cast<enet_uint32>(timeoutMs < 0 ? 0 : timeoutMs));
  if (got <= 0) return false;
  const PeerId id = state_->Id(ev.peer);
  enet_detail::Translate(ev, out, id);
  if (out.kind == TransportEvent::Kind::Connected) {
    // The timeout is applied on connecting, so a SetPeerTimeout call reaches only peers that
    // connect after it.
    enet_detail::ConfigurePeer(ev.peer, state_->timeoutMs);
    // The slot may have served an earlier peer, whose mark must not colour this one's end.
    state_->closingByUs[id] = false;
    out.address = enet_detail::AddressText(ev.peer->address);
  } else if (out.kind == TransportEvent::Kind::Disconnected) {
    // ENet reports a timeout with data 0, so a remote close needs a nonzero code to be told apart
    // from one.
    out.closed = state_->closingByUs[id] ? LinkClosed::ByLocal
                 : ev.data == 0          ? LinkClosed::TimedOut
                                         : LinkClosed::ByRemote;
    state_->closingByUs[id] = false;
  }
  return true;
}

void EnetServerTransport::Disconnect(PeerId peer, uint32_t code) {
  ENetPeer* p = state_->Peer(peer);
  if (p == nullptr) return;
  state_->closingByUs[peer] = true;
  // Packets already queued still go out before the close, while Send refuses new ones because the
  // peer is no longer in the connected state.
  enet_peer_disconnect_later(p, code);
}

void EnetServerTransport::Drop(PeerId peer, uint32_t code) {
  ENetPeer* p = state_->Peer(peer);
  if (p == nullptr) return;
  state_->closingByUs[peer] = true;
  // Unlike the later form, this empties the peer's queues before the disconnect goes out.
  enet_peer_disconnect(p, code);
}

std::size_t EnetServerTransport::QueuedBytes(PeerId peer) const {
  // Before Listen the vector is empty, so any id gives 0.
  return peer < state_->queued.size() ? state_->queued[peer] : 0;
}

std::size_t EnetServerTransport::MaxPacketBytes() const { return state_->maxPacketBytes; }

uint64_t EnetServerTransport::NowMs() const {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void EnetServerTransport::Flush() {
  if (state_->host != nullptr) enet_host_flush(state_->host);
}

void EnetServerTransport::SetPeerTimeout(int ms) { state_->timeoutMs = ms; }

}  // namespace zirh
