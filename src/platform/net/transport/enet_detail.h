// ENet helpers shared by the ENet client and server transports (included by .cpp files only).
#pragma once

#include <enet/enet.h>

#include <span>

#include "platform/net/transport/transport.h"

namespace zirh::enet_detail {

inline constexpr size_t kChannelCount = 2;

// enet_initialize once per process (it is a no-op on POSIX, but ENet asks for it).
bool EnsureInitialized();
// Throttle off (unreliable packets are never dropped by ENet's throttle) and our timeout.
void ConfigurePeer(ENetPeer* peer, int timeoutMs);
void SendPacket(ENetPeer* peer, Channel channel, std::span<const uint8_t> data);
// Turns an ENet event into ours and releases the ENet packet.
void Translate(ENetEvent& in, TransportEvent& out, PeerId peer);

}  // namespace zirh::enet_detail
