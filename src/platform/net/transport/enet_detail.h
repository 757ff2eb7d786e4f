// ENet helpers shared by the ENet client and server transports (included by .cpp files only).
#pragma once

#include <enet/enet.h>

#include <cstddef>
#include <span>
#include <string>

#include "platform/net/transport/transport.h"

namespace zirh::enet_detail {

inline constexpr size_t kChannelCount = 2;

// enet_initialize once per process (it is a no-op on POSIX, but ENet asks for it).
bool EnsureInitialized();
// Throttle off (unreliable packets are never dropped by ENet's throttle) and our timeout.
void ConfigurePeer(ENetPeer* peer, int timeoutMs);
// False when ENet would not queue it. With `queued`, the packet's bytes are added to it until
// ENet lets go of the packet (acknowledged, sent unreliably, or thrown away with the peer).
bool SendPacket(ENetPeer* peer, Channel channel, std::span<const uint8_t> data, std::size_t* queued = nullptr);
// The address as text ("203.0.113.7"), without the port.
std::string AddressText(const ENetAddress& address);
// Turns an ENet event into ours and releases the ENet packet.
void Translate(ENetEvent& in, TransportEvent& out, PeerId peer);

}  // namespace zirh::enet_detail
