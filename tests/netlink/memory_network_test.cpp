// The in-memory network: exact reliable delivery under loss, copies and reordering; timeouts; refusals.
#include "platform/net/transport/memory_network.h"

#include <gtest/gtest.h>

#include "platform/net/transport/memory_client_transport.h"
#include "platform/net/transport/memory_server_transport.h"

namespace zirh {
namespace {

// Builds numbered payloads and pushes them through an in-memory network, checking what comes out
// at both ends. Endpoints ties one network to a listening server and a connecting client. The
// tests then drive everything by hand: they poll the server and client for events, send, and call
// Advance to move the network's time on. The server learns a client's peer id from its Connected
// event, so nothing can be sent to a client before that event has been polled.
std::vector<uint8_t> Payload(uint32_t i) {
  // Sizes vary so that a mixed-up payload cannot pass for the right one.
  std::vector<uint8_t> p(4 + i % 13);
  // Spells the number low byte first, repeated over the length, and adds the position to each
  // byte. For i = 5 the size is 9 and the bytes are 5 1 2 3 9 5 6 7 13.
  for (std::size_t k = 0; k < p.size(); ++k) p[k] = static_cast<uint8_t>((i >> (8 * (k % 4))) + k);
  return p;
}

struct Endpoints {
  // The transports take the network in their constructors, so net must stay declared before them:
  // members are initialised in declaration order, whatever the order of this list.
  explicit Endpoints(LinkConditions conditions, uint64_t seed = 3) : net(conditions, seed), server(net), client(net) {
    std::string error;
    EXPECT_TRUE(server.Listen("", 9, error));
    EXPECT_TRUE(client.Connect("", 9, error));
  }
  MemoryNetwork net;
  MemoryServerTransport server;
  MemoryClientTransport client;
};

TEST(MemoryNetworkTest, ReliableChannelStaysExactUnderLossCopiesAndReordering) {
  const LinkConditions faults[] = {
      {},
      {0.3, 0, 0, 1, 20, 10},
      {0, 0.5, 0.5, 2, 30, 10},
      {0.25, 0.25, 0.5, 3, 25, 8},
  };
  for (const LinkConditions& f : faults) {
    SCOPED_TRACE(testing::Message() << "loss " << f.loss << " dup " << f.duplicate << " reorder " << f.reorder);
    Endpoints e(f);
    constexpr uint32_t kCount = 2000;
    std::vector<std::vector<uint8_t>> atServer, atClient;
    PeerId peer = 0;
    uint32_t sent = 0;
    std::vector<uint32_t> unreliableSeen;
    // The step limit turns a stalled delivery into a failed size check below instead of an endless
    // loop.
    for (int step = 0; step < 20000 && (atServer.size() < kCount || atClient.size() < kCount); ++step) {
      TransportEvent ev;
      while (e.server.Poll(ev, 0)) {
        if (ev.kind == TransportEvent::Kind::Connected) peer = ev.peer;
        if (ev.kind == TransportEvent::Kind::Received && ev.channel == Channel::Reliable) atServer.push_back(ev.data);
      }
      while (e.client.Poll(ev)) {
        if (ev.kind != TransportEvent::Kind::Received) continue;
        // Reads the first four bytes back as a number. Payload adds 1, 2 and 3 to the upper bytes,
        // so the result is the message number plus 0x03020100; for numbers below 2000 no byte
        // overflows, and the order is kept.
        if (ev.channel == Channel::Reliable) atClient.push_back(ev.data);
        else unreliableSeen.push_back(ev.data[0] | ev.data[1] << 8 | ev.data[2] << 16 | ev.data[3] << 24);
      }
      // Sending waits for the peer id, then goes ten messages a step, so the 2000 take 200 steps.
      for (int burst = 0; burst < 10 && sent < kCount && peer != 0; ++burst, ++sent) {
        e.client.Send(Channel::Reliable, Payload(sent));
        // The offset keeps the server's reliable payloads different from the client's and from the
        // unreliable ones of the same number, so a message that crossed over would show.
        e.server.Send(peer, Channel::Reliable, Payload(sent + 1'000'000));
        e.server.Send(peer, Channel::Unreliable, Payload(sent));
      }
      e.net.Advance(1);
    }
    ASSERT_EQ(atServer.size(), kCount);
    ASSERT_EQ(atClient.size(), kCount);
    for (uint32_t i = 0; i < kCount; ++i) {
      ASSERT_EQ(atServer[i], Payload(i)) << i;
      ASSERT_EQ(atClient[i], Payload(i + 1'000'000)) << i;
    }
    // Unreliable: never out of order, never twice; some may be lost.
    EXPECT_TRUE(std::is_sorted(unreliableSeen.begin(), unreliableSeen.end()));
    EXPECT_EQ(std::adjacent_find(unreliableSeen.begin(), unreliableSeen.end()), unreliableSeen.end());
  }
}

TEST(MemoryNetworkTest, SilentPeerTimesOutAndAGracefulCloseCarriesItsCode) {
  Endpoints e({});
  e.net.SetPeerTimeout(100);
  TransportEvent ev;
  PeerId peer = 0;
  while (e.server.Poll(ev, 0)) peer = ev.peer;
  // Empties the client's queue, so that clientEvents below holds just what follows the connection.
  while (e.client.Poll(ev)) {}
  e.server.Send(peer, Channel::Reliable, Payload(1));
  e.server.Disconnect(peer, 42);
  std::vector<TransportEvent> clientEvents, serverEvents;
  // Time is not advanced here: on a link with default conditions the data and the close must
  // arrive by polling alone.
  for (int i = 0; i < 5; ++i) {
    while (e.server.Poll(ev, 0)) serverEvents.push_back(ev);
    while (e.client.Poll(ev)) clientEvents.push_back(ev);
  }
  ASSERT_EQ(clientEvents.size(), 2u);
  EXPECT_EQ(clientEvents[0].kind, TransportEvent::Kind::Received);  // the data before the close
  EXPECT_EQ(clientEvents[1].kind, TransportEvent::Kind::Disconnected);
  EXPECT_EQ(clientEvents[1].code, 42u);
  EXPECT_EQ(clientEvents[1].closed, LinkClosed::ByRemote);
  ASSERT_EQ(serverEvents.size(), 1u);
  EXPECT_EQ(serverEvents[0].closed, LinkClosed::ByLocal);

  // A second client that stops polling is timed out by the server.
  MemoryClientTransport quiet(e.net);
  std::string error;
  quiet.Connect("", 9, error);
  std::vector<TransportEvent> later;
  // 150 steps of 1 go past the timeout of 100. The first client is already closed, so the two
  // events are the quiet client's connection and its timeout.
  for (int i = 0; i < 150; ++i) {
    while (e.server.Poll(ev, 0)) later.push_back(ev);
    e.net.Advance(1);
  }
  ASSERT_EQ(later.size(), 2u);
  EXPECT_EQ(later[1].kind, TransportEvent::Kind::Disconnected);
  EXPECT_EQ(later[1].closed, LinkClosed::TimedOut);
}

TEST(MemoryNetworkTest, ConnectingWhereNobodyListensIsRefused) {
  MemoryNetwork net;
  MemoryClientTransport client(net);
  std::string error;
  // The refusal comes as an event from the first Poll, so the return value of Connect is not
  // looked at.
  client.Connect("", 1234, error);
  TransportEvent ev;
  ASSERT_TRUE(client.Poll(ev));
  EXPECT_EQ(ev.kind, TransportEvent::Kind::Disconnected);
  EXPECT_EQ(ev.closed, LinkClosed::Refused);
}

}  // namespace
}  // namespace zirh
