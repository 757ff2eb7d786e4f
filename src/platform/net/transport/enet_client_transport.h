// A client's transport over ENet (UDP): channel 0 reliable ordered, channel 1 unreliable sequenced.
#pragma once

#include <chrono>
#include <memory>

#include "platform/net/transport/transport.h"

namespace zirh {

class EnetClientTransport final : public ClientTransport {
 public:
  // The server counts as gone after timeoutMs of silence.
  explicit EnetClientTransport(int timeoutMs = 10000);
  ~EnetClientTransport() override;

  bool Connect(const std::string& host, uint16_t port, std::string& error) override;
  void Send(Channel channel, std::span<const uint8_t> data) override;
  bool Poll(TransportEvent& out) override;
  void Disconnect(uint32_t code) override;
  void Flush() override;

 private:
  // Longest a game's end waits for the server to take its close: two round trips on a slow line.
  static constexpr std::chrono::milliseconds kCloseWait{500};
  void CloseBeforeDestroying();

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zirh
