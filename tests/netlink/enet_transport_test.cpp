// The ENet transports on loopback: both channels, large unreliable packets, close codes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "platform/net/transport/enet_client_transport.h"
#include "platform/net/transport/enet_server_transport.h"

namespace zirh {
namespace {

TEST(EnetTransportTest, ChannelsKeepTheirKindAndACloseCarriesItsCode) {
  EnetServerTransport server(8, 64 * 1024);
  uint16_t port = 0;
  std::string error;
  for (int attempt = 0; attempt < 50 && port == 0; ++attempt) {
    const auto p = static_cast<uint16_t>(20000 + (getpid() * 17 + attempt * 613) % 40000);
    if (server.Listen("127.0.0.1", p, error)) port = p;
  }
  ASSERT_NE(port, 0) << error;
  EnetClientTransport client(2000);
  ASSERT_TRUE(client.Connect("127.0.0.1", port, error)) << error;

  std::vector<TransportEvent> atServer, atClient;
  auto pumpUntil = [&](auto done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    TransportEvent ev;
    while (!done() && std::chrono::steady_clock::now() < end) {
      while (server.Poll(ev, 1)) atServer.push_back(ev);
      while (client.Poll(ev)) atClient.push_back(ev);
    }
    return done();
  };
  ASSERT_TRUE(pumpUntil([&] { return !atServer.empty() && !atClient.empty(); }));
  ASSERT_EQ(atServer[0].kind, TransportEvent::Kind::Connected);
  ASSERT_EQ(atClient[0].kind, TransportEvent::Kind::Connected);
  const PeerId peer = atServer[0].peer;

  // Over the MTU: must stay unreliable (flagged as an unreliable fragment), not turn reliable.
  const std::vector<uint8_t> big(5000, 0xAB);
  for (uint8_t i = 0; i < 50; ++i) client.Send(Channel::Reliable, std::vector<uint8_t>{i});
  client.Send(Channel::Unreliable, big);
  client.Flush();
  ASSERT_TRUE(pumpUntil([&] { return atServer.size() >= 52; }));
  std::vector<uint8_t> reliable;
  for (const auto& ev : atServer)
    if (ev.kind == TransportEvent::Kind::Received && ev.channel == Channel::Reliable) reliable.push_back(ev.data[0]);
  ASSERT_EQ(reliable.size(), 50u);
  for (uint8_t i = 0; i < 50; ++i) EXPECT_EQ(reliable[i], i);
  EXPECT_EQ(atServer.back().channel, Channel::Unreliable);
  EXPECT_EQ(atServer.back().data, big);

  server.Send(peer, Channel::Reliable, std::vector<uint8_t>{9});
  server.Disconnect(peer, 7);
  ASSERT_TRUE(pumpUntil([&] {
    return atClient.back().kind == TransportEvent::Kind::Disconnected &&
           atServer.back().kind == TransportEvent::Kind::Disconnected;
  }));
  EXPECT_EQ(atClient[atClient.size() - 2].data, std::vector<uint8_t>{9});  // data sent before the close arrives first
  EXPECT_EQ(atClient.back().closed, LinkClosed::ByRemote);
  EXPECT_EQ(atClient.back().code, 7u);
  EXPECT_EQ(atServer.back().closed, LinkClosed::ByLocal);
}

}  // namespace
}  // namespace zirh
