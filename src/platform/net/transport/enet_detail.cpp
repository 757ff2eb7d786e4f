// ENet set-up shared by both transports.
#include "platform/net/transport/enet_detail.h"

#include <mutex>

namespace zirh::enet_detail {

// Wraps the ENet calls both transports need: library start-up, peer tuning, sending with optional
// byte accounting, and translating ENet events. A packet sent with a counter keeps the counter's
// address in userData, and Unqueue takes its bytes off again when ENet frees the packet, so the
// counter must outlive the packets sent with it. Start-up runs under call_once and its result is
// kept, so a failed first attempt is reported to later callers too and is not retried.
bool EnsureInitialized() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = enet_initialize() == 0; });
  return ok;
}

void ConfigurePeer(ENetPeer* peer, int timeoutMs) {
  // Deceleration 0: the throttle never falls, so ENet never drops our unreliable packets; on
  // localhost its RTT estimate swings enough to throttle a healthy link.
  enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
  const auto ms = static_cast<enet_uint32>(timeoutMs);
  // Minimum and maximum are equal, so ENet's round-trip back-off cannot end the link before ms has
  // passed.
  enet_peer_timeout(peer, ENET_PEER_TIMEOUT_LIMIT, ms, ms);
}

namespace {

void Unqueue(ENetPacket* packet) { *static_cast<std::size_t*>(packet->userData) -= packet->dataLength; }

}  // namespace

bool SendPacket(ENetPeer* peer, Channel channel, std::span<const uint8_t> data, std::size_t* queued) {
  // Unreliable packets over the MTU would otherwise be fragmented reliably.
  const enet_uint32 flags =
      channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT;
  ENetPacket* packet = enet_packet_create(data.data(), data.size(), flags);
  if (packet == nullptr) return false;
  // The bytes are added before the send because a failed send destroys the packet, which runs
  // Unqueue and cancels the addition.
  if (queued != nullptr) {
    *queued += packet->dataLength;
    packet->userData = queued;
    packet->freeCallback = &Unqueue;
  }
  // ENet owns the packet only once this succeeds; after a failure it must be destroyed here or it
  // leaks.
  if (enet_peer_send(peer, static_cast<enet_uint8>(channel), packet) < 0) {
    enet_packet_destroy(packet);
    return false;
  }
  return true;
}

std::string AddressText(const ENetAddress& address) {
  char text[64];
  if (enet_address_get_host_ip(&address, text, sizeof text) != 0) return "?";
  return text;
}

void Translate(ENetEvent& in, TransportEvent& out, PeerId peer) {
  out.peer = peer;
  out.code = in.data;
  switch (in.type) {
    case ENET_EVENT_TYPE_CONNECT:
      out.kind = TransportEvent::Kind::Connected;
      break;
    case ENET_EVENT_TYPE_DISCONNECT:
      out.kind = TransportEvent::Kind::Disconnected;
      break;
    case ENET_EVENT_TYPE_RECEIVE:
      out.kind = TransportEvent::Kind::Received;
      out.channel = in.channelID == 0 ? Channel::Reliable : Channel::Unreliable;
      // Copied out first, because destroying the packet frees its payload.
      out.data.assign(in.packet->data, in.packet->data + in.packet->dataLength);
      enet_packet_destroy(in.packet);
      break;
    case ENET_EVENT_TYPE_NONE:
      break;
  }
}

}  // namespace zirh::enet_detail
