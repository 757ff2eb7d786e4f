// The bare ENet relay: no decoding, no checks, the received packet itself sent on (reference counted).
#include "bare_relay.h"

#include <enet/enet.h>

namespace zirh::bench {

bool RunBareRelay(uint16_t port, int maxPeers, std::atomic<bool>& stop, std::atomic<bool>& started, std::string& error) {
  ENetAddress address{};
  enet_address_set_host_ip(&address, "127.0.0.1");
  address.port = port;
  ENetHost* host = enet_host_create(&address, static_cast<size_t>(maxPeers), 2, 0, 0);
  if (host == nullptr) {
    error = "bare relay cannot bind 127.0.0.1:" + std::to_string(port);
    started = true;
    return false;
  }
  started = true;
  ENetEvent ev;
  // ENet's own loop: each service call sends what is queued, reads the socket and waits up to 5 ms.
  while (!stop.load(std::memory_order_relaxed)) {
    if (enet_host_service(host, &ev, 5) > 0) {
      if (ev.type == ENET_EVENT_TYPE_CONNECT) {
        enet_peer_throttle_configure(ev.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
      } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        const size_t index = static_cast<size_t>(ev.peer - host->peers);
        const size_t group = index / 4 * 4;
        for (size_t k = group; k < group + 4 && k < host->peerCount; ++k) {
          ENetPeer* other = &host->peers[k];
          if (other != ev.peer && other->state == ENET_PEER_STATE_CONNECTED) enet_peer_send(other, ev.channelID, ev.packet);
        }
        if (ev.packet->referenceCount == 0) enet_packet_destroy(ev.packet);
      }
    }
  }
  enet_host_destroy(host);
  return true;
}

}  // namespace zirh::bench
