// A server's transport over a MemoryNetwork (in-process tests).
#pragma once

#include "platform/net/transport/memory_network.h"
#include "platform/net/transport/transport.h"

namespace zirh {

class MemoryServerTransport final : public ServerTransport {
 public:
  explicit MemoryServerTransport(MemoryNetwork& network);
  ~MemoryServerTransport() override;

  // `host` is ignored; the port names this server on the network.
  bool Listen(const std::string& host, uint16_t port, std::string& error) override;
  void Send(PeerId peer, Channel channel, std::span<const uint8_t> data) override;
  // Never waits: the network's time moves only when the test advances it.
  bool Poll(TransportEvent& out, int timeoutMs) override;
  void Disconnect(PeerId peer, uint32_t code) override;
  void Flush() override {}
  // The network has one timeout for every host; this sets it.
  void SetPeerTimeout(int ms) override;

 private:
  MemoryNetwork& network_;
  MemoryNetwork::HostId host_;
};

}  // namespace zirh
