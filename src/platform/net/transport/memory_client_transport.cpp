// The in-memory client transport.
#include "platform/net/transport/memory_client_transport.h"

namespace zirh {

// Holds a host open on a MemoryNetwork for as long as the transport lives and forwards calls to
// it, keeping only the host and the latest connection id.
MemoryClientTransport::MemoryClientTransport(MemoryNetwork& network, std::string address)
    : network_(network), host_(network.OpenHost(std::move(address))) {}
MemoryClientTransport::~MemoryClientTransport() { network_.CloseHost(host_); }

bool MemoryClientTransport::Connect(const std::string&, uint16_t port, std::string&) {
  // True even when nobody listens on the port: the refusal comes through Poll as a Disconnected
  // event.
  conn_ = network_.Connect(host_, port);
  return true;
}

void MemoryClientTransport::Send(Channel channel, std::span<const uint8_t> data) {
  if (conn_ != 0) network_.Send(host_, conn_, channel, data);
}

bool MemoryClientTransport::Poll(TransportEvent& out) { return network_.Poll(host_, out); }

void MemoryClientTransport::Disconnect(uint32_t code) {
  if (conn_ != 0) network_.Disconnect(host_, conn_, code);
}

}  // namespace zirh
