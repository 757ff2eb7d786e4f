// The ENet transports on loopback: both channels, large unreliable packets, close codes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/net/transport/enet_client_transport.h"
#include "platform/net/transport/enet_server_transport.h"

namespace zirh {
namespace enet_transport_test {

// Listens on a loopback port free now, from a range of its own for each server of a test run;
// 0 when none could be had.
uint16_t ListenOnLoopback(EnetServerTransport& server, int serverIndex, std::string& error) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    const auto port = static_cast<uint16_t>(20000 + (getpid() * 17 + serverIndex * 7919 + attempt * 613) % 40000);
    if (server.Listen("127.0.0.1", port, error)) return port;
  }
  return 0;
}

}  // namespace enet_transport_test

namespace {

TEST(EnetTransportTest, ChannelsKeepTheirKindAndACloseCarriesItsCode) {
  EnetServerTransport server(8, 64 * 1024);
  std::string error;
  const uint16_t port = enet_transport_test::ListenOnLoopback(server, 0, error);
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

// A game that ends right after closing its connection (its room connection says goodbye as it
// is destroyed) must still reach the server with what it sent last and the close, or the server
// keeps its player until the timeout, and a host's room waits that long before passing.
TEST(EnetTransportTest, AClientDestroyedRightAfterItsCloseStillDeliversItAndWhatItSent) {
  for (const bool sendsLast : {false, true}) {
    SCOPED_TRACE(sendsLast ? "a message sent just before the close" : "nothing sent before the close");
    EnetServerTransport server(8, 64 * 1024);
    std::string error;
    const uint16_t port = enet_transport_test::ListenOnLoopback(server, sendsLast ? 2 : 1, error);
    ASSERT_NE(port, 0) << error;
    // A timeout far beyond the wait below: only the close itself can end the peer in time.
    auto client = std::make_unique<EnetClientTransport>(60000);
    ASSERT_TRUE(client->Connect("127.0.0.1", port, error)) << error;

    std::vector<TransportEvent> atServer;
    bool clientConnected = false;
    const auto pumpUntil = [&](auto done, bool withClient) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      TransportEvent ev;
      while (!done() && std::chrono::steady_clock::now() < end) {
        while (server.Poll(ev, 1)) atServer.push_back(ev);
        if (withClient)
          while (client->Poll(ev)) clientConnected |= ev.kind == TransportEvent::Kind::Connected;
      }
      return done();
    };
    ASSERT_TRUE(pumpUntil([&] { return clientConnected && !atServer.empty(); }, true));

    if (sendsLast) client->Send(Channel::Reliable, std::vector<uint8_t>{42});
    client->Disconnect(5);
    // The game ends on its own thread while the server goes on serving.
    std::thread ending([&] { client.reset(); });
    const bool heard = pumpUntil([&] { return atServer.back().kind == TransportEvent::Kind::Disconnected; }, false);
    ending.join();
    ASSERT_TRUE(heard) << "the server never heard the close";
    EXPECT_EQ(atServer.back().closed, LinkClosed::ByRemote);
    EXPECT_EQ(atServer.back().code, 5u);
    if (sendsLast) {
      ASSERT_EQ(atServer.size(), 3u);
      EXPECT_EQ(atServer[1].data, std::vector<uint8_t>{42});
    }
  }
}

}  // namespace
}  // namespace zirh
