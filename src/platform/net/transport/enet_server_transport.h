// A server's transport over ENet (UDP): channel 0 reliable ordered, channel 1 unreliable sequenced.
#pragma once

#include <memory>

#include "platform/net/transport/transport.h"

namespace zirh {

class EnetServerTransport final : public ServerTransport {
 public:
  // ENet's own peer table holds maxPeers; keep it above the player limit so that the room
  // server, not ENet, answers one player too many (with its "server full" cause). ENet drops
  // packets over maxPacketBytes before buffering them, and bounds what a peer may keep waiting.
  EnetServerTransport(std::size_t maxPeers, std::size_t maxPacketBytes);
  ~EnetServerTransport() override;

  bool Listen(const std::string& host, uint16_t port, std::string& error) override;
  bool Send(PeerId peer, Channel channel, std::span<const uint8_t> data) override;
  bool Poll(TransportEvent& out, int timeoutMs) override;
  void Disconnect(PeerId peer, uint32_t code) override;
  void Drop(PeerId peer, uint32_t code) override;
  void Flush() override;
  void SetPeerTimeout(int ms) override;
  std::size_t QueuedBytes(PeerId peer) const override;
  std::size_t MaxPacketBytes() const override;
  uint64_t NowMs() const override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zirh
