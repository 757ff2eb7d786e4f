// The ENet client transport.
#include "platform/net/transport/enet_client_transport.h"

#include "platform/net/transport/enet_detail.h"

namespace zirh {

struct EnetClientTransport::State {
  int timeoutMs;
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  bool connected = false;
  bool closingByUs = false;
  bool pendingLocalClose = false;
  uint32_t closeCode = 0;
};

EnetClientTransport::EnetClientTransport(int timeoutMs) : state_(std::make_unique<State>()) {
  state_->timeoutMs = timeoutMs;
}

EnetClientTransport::~EnetClientTransport() {
  if (state_->host == nullptr) return;
  if (state_->peer != nullptr && state_->connected) CloseBeforeDestroying();
  enet_host_destroy(state_->host);
}

// A game that ends tells the server at once instead of leaving it to time out (a host's room
// would wait that long to pass). ENet's immediate close throws away what is still queued, sends
// nothing for a peer already closing, and drops at the server what arrives beside it: so close
// after the queued messages and serve the connection a moment until the server has both.
void EnetClientTransport::CloseBeforeDestroying() {
  if (!state_->closingByUs) enet_peer_disconnect_later(state_->peer, state_->closeCode);
  const auto deadline = std::chrono::steady_clock::now() + kCloseWait;
  ENetEvent ev;
  while (std::chrono::steady_clock::now() < deadline) {
    const int got = enet_host_service(state_->host, &ev, 5);
    if (got < 0) break;
    if (got == 0) continue;
    if (ev.type == ENET_EVENT_TYPE_DISCONNECT) return;  // ENet has let go of the peer
    if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
  }
  // No answer in time: the bare close, which a server that still listens hears.
  enet_peer_disconnect_now(state_->peer, state_->closeCode);
}

bool EnetClientTransport::Connect(const std::string& host, uint16_t port, std::string& error) {
  if (!enet_detail::EnsureInitialized()) {
    error = "ENet could not be initialised";
    return false;
  }
  if (state_->host != nullptr) {
    error = "this transport is already connected; make a new one to connect again";
    return false;
  }
  ENetAddress address{};
  if (enet_address_set_host(&address, host.c_str()) != 0) {
    error = "cannot resolve server address '" + host + "'; check the --server setting";
    return false;
  }
  address.port = port;
  state_->host = enet_host_create(nullptr, 1, enet_detail::kChannelCount, 0, 0);
  if (state_->host == nullptr) {
    error = "cannot open a UDP socket for the connection";
    return false;
  }
  state_->peer = enet_host_connect(state_->host, &address, enet_detail::kChannelCount, 0);
  if (state_->peer == nullptr) {
    error = "ENet has no free peer for the connection";
    return false;
  }
  // The throttle is set once connected: a throttle command queued before the handshake breaks it.
  const auto ms = static_cast<enet_uint32>(state_->timeoutMs);
  enet_peer_timeout(state_->peer, ENET_PEER_TIMEOUT_LIMIT, ms, ms);
  return true;
}

void EnetClientTransport::Send(Channel channel, std::span<const uint8_t> data) {
  if (state_->peer != nullptr && state_->connected && !state_->closingByUs)
    enet_detail::SendPacket(state_->peer, channel, data);
}

bool EnetClientTransport::Poll(TransportEvent& out) {
  if (state_->pendingLocalClose) {
    state_->pendingLocalClose = false;
    out.kind = TransportEvent::Kind::Disconnected;
    out.closed = LinkClosed::ByLocal;
    out.code = state_->closeCode;
    return true;
  }
  if (state_->host == nullptr || state_->peer == nullptr) return false;
  ENetEvent ev;
  int got = enet_host_check_events(state_->host, &ev);
  if (got <= 0) got = enet_host_service(state_->host, &ev, 0);
  if (got <= 0) return false;
  enet_detail::Translate(ev, out, 0);
  if (out.kind == TransportEvent::Kind::Connected) {
    state_->connected = true;
    enet_detail::ConfigurePeer(state_->peer, state_->timeoutMs);
  } else if (out.kind == TransportEvent::Kind::Disconnected) {
    // ENet reports a refused or unanswered connect, a timeout and a remote close all as disconnect.
    if (!state_->connected)
      out.closed = LinkClosed::Refused;
    else if (state_->closingByUs)
      out.closed = LinkClosed::ByLocal;
    else
      out.closed = ev.data == 0 ? LinkClosed::TimedOut : LinkClosed::ByRemote;  // closes we send carry a code
    state_->connected = false;
    state_->peer = nullptr;
  }
  return true;
}

void EnetClientTransport::Disconnect(uint32_t code) {
  if (state_->peer == nullptr) return;
  state_->closingByUs = true;
  state_->closeCode = code;
  if (!state_->connected) {
    // ENet drops a peer still shaking hands without an event; report the close ourselves.
    enet_peer_reset(state_->peer);
    state_->peer = nullptr;
    state_->pendingLocalClose = true;
    return;
  }
  enet_peer_disconnect_later(state_->peer, code);
}

void EnetClientTransport::Flush() {
  if (state_->host != nullptr) enet_host_flush(state_->host);
}

}  // namespace zirh
