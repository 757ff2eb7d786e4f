// A server's transport over a MemoryNetwork (in-process tests).
#pragma once

#include "platform/net/transport/memory_network.h"
#include "platform/net/transport/transport.h"
#include "platform/net/wire/messages.h"

namespace zirh {

class MemoryServerTransport final : public ServerTransport {
 public:
  // Refuses packets over maxPacketBytes, as the ENet transport does.
  explicit MemoryServerTransport(MemoryNetwork& network, std::size_t maxPacketBytes = wire::kMaxPacketBytes);
  ~MemoryServerTransport() override;

  // `host` is ignored; the port names this server on the network.
  bool Listen(const std::string& host, uint16_t port, std::string& error) override;
  bool Send(PeerId peer, Channel channel, std::span<const uint8_t> data) override;
  // Never waits: the network's time moves only when the test advances it.
  bool Poll(TransportEvent& out, int timeoutMs) override;
  void Disconnect(PeerId peer, uint32_t code) override;
  void Drop(PeerId peer, uint32_t code) override;
  void Flush() override {}
  // The network has one timeout for every host; this sets it.
  void SetPeerTimeout(int ms) override;
  std::size_t QueuedBytes(PeerId peer) const override;
  std::size_t MaxPacketBytes() const override { return maxPacketBytes_; }
  uint64_t NowMs() const override { return network_.NowMs(); }

 private:
  MemoryNetwork& network_;
  MemoryNetwork::HostId host_;
  std::size_t maxPacketBytes_;
};

}  // namespace zirh
