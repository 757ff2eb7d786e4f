// The in-memory server transport.
#include "platform/net/transport/memory_server_transport.h"

namespace zirh {

// Opens a host on a MemoryNetwork and forwards the server's calls to it, using the network's
// connection ids as peer ids. It adds the packet size limit and an error text for a taken port;
// queues, time and events live in the network, which must outlive this object.
MemoryServerTransport::MemoryServerTransport(MemoryNetwork& network, std::size_t maxPacketBytes)
    : network_(network), host_(network.OpenHost()), maxPacketBytes_(maxPacketBytes) {}
MemoryServerTransport::~MemoryServerTransport() { network_.CloseHost(host_); }

bool MemoryServerTransport::Listen(const std::string&, uint16_t port, std::string& error) {
  if (network_.Listen(host_, port)) return true;
  error = "in-memory port " + std::to_string(port) + " is already taken; pick another port";
  return false;
}

bool MemoryServerTransport::Send(PeerId peer, Channel channel, std::span<const uint8_t> data) {
  // The size is checked first, so an oversized packet never reaches the network; one of exactly
  // maxPacketBytes_ passes.
  return data.size() <= maxPacketBytes_ && network_.Send(host_, peer, channel, data);
}

bool MemoryServerTransport::Poll(TransportEvent& out, int) { return network_.Poll(host_, out); }

void MemoryServerTransport::Disconnect(PeerId peer, uint32_t code) { network_.Disconnect(host_, peer, code); }

// Closes without waiting for acks, where Disconnect lets reliable data arrive first.
void MemoryServerTransport::Drop(PeerId peer, uint32_t code) { network_.DisconnectNow(host_, peer, code); }

std::size_t MemoryServerTransport::QueuedBytes(PeerId peer) const { return network_.QueuedBytes(host_, peer); }

void MemoryServerTransport::SetPeerTimeout(int ms) { network_.SetPeerTimeout(static_cast<uint64_t>(ms)); }

}  // namespace zirh
