// A client's transport over a MemoryNetwork (in-process tests).
#pragma once

#include "platform/net/transport/memory_network.h"
#include "platform/net/transport/transport.h"

namespace zirh {

class MemoryClientTransport final : public ClientTransport {
 public:
  // `address` is what the server sees this client connect from; empty gives it one of its own.
  explicit MemoryClientTransport(MemoryNetwork& network, std::string address = {});
  ~MemoryClientTransport() override;

  // `host` is ignored: the network finds the server by port.
  bool Connect(const std::string& host, uint16_t port, std::string& error) override;
  void Send(Channel channel, std::span<const uint8_t> data) override;
  bool Poll(TransportEvent& out) override;
  void Disconnect(uint32_t code) override;
  void Flush() override {}

 private:
  MemoryNetwork& network_;
  MemoryNetwork::HostId host_;
  PeerId conn_ = 0;
};

}  // namespace zirh
