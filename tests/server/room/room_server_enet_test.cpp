// The room server and RoomConnection over real ENet on loopback.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "platform/net/transport/enet_client_transport.h"
#include "server/room/enet_crowd.h"
#include "platform/net/transport/room_connection.h"
#include "room/room_server.h"

namespace zirh::testing_room {
namespace {

// Several test processes run at once: each takes a port of its own.
uint16_t StartOnFreePort(server::RoomServer*& out, std::unique_ptr<server::RoomServer>& holder, server::RoomServerConfig cfg) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    // Ports fall in 20000 to 59999 and each try moves on by 977: process id 1000 tries 51000
    // first, then 51977.
    cfg.port = static_cast<uint16_t>(20000 + (getpid() * 31 + attempt * 977) % 40000);
    holder = std::make_unique<server::RoomServer>(cfg);
    std::string error;
    if (holder->Start(error)) {
      out = holder.get();
      return cfg.port;
    }
  }
  // A port of 0 means that every try failed. The caller's server pointer is then left as it was,
  // while holder keeps the last server that did not start.
  return 0;
}

struct EnetClient {
  RoomConnection conn;
  std::vector<RoomEvent> events;
  template <typename E>
  const E* Last() const {
    // Searches from the newest event back. The pointer goes into the events vector, so it may
    // dangle once the next pump appends to it; use it before pumping again.
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (const E* e = std::get_if<E>(&*it)) return e;
    return nullptr;
  }
};

class RoomServerEnetTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(2); }

  // Tests that need other limits call this again before they connect anyone. configure runs after
  // the defaults and may override them; being a plain function pointer, it takes only lambdas
  // without captures.
  void Start(int maxPlayers, void (*configure)(server::RoomServerConfig&) = nullptr) {
    server::RoomServerConfig cfg;
    cfg.host = "127.0.0.1";
    cfg.maxPlayers = maxPlayers;
    cfg.logEvents = false;
    if (configure) configure(cfg);
    // The old server goes first, because the search starts again from the same port and would find
    // it taken. Until the next line succeeds, server_ points at nothing usable.
    holder_.reset();
    port_ = StartOnFreePort(server_, holder_, cfg);
    ASSERT_NE(port_, 0) << "no free UDP port on 127.0.0.1";
  }

  // Only starts the connection. Unlike RoomFixture::Connect it does not pump, so the caller has to
  // wait for IsConnected or a DisconnectedEvent.
  EnetClient& Connect(const std::string& nick) {
    clients_.push_back(std::make_unique<EnetClient>());
    std::string error;
    EXPECT_TRUE(clients_.back()->conn.Connect("127.0.0.1", port_, "1.0", nick, error)) << error;
    return *clients_.back();
  }

  // Wall-clock bounded: ENet needs real time to pass.
  template <typename Pred>
  bool PumpUntil(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(5), EnetCrowd* crowd = nullptr) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      server_->Poll(1);
      // ENet makes progress only while its host is serviced, so a crowd left out of this loop
      // would neither finish its handshakes nor notice that it was closed.
      if (crowd) crowd->Poll();
      for (auto& c : clients_) {
        c->conn.Poll();
        RoomEvent ev;
        while (c->conn.NextEvent(ev)) c->events.push_back(std::move(ev));
      }
      if (done()) return true;
    }
    return false;
  }

  std::unique_ptr<server::RoomServer> holder_;
  server::RoomServer* server_ = nullptr;
  uint16_t port_ = 0;
  std::vector<std::unique_ptr<EnetClient>> clients_;
};

TEST_F(RoomServerEnetTest, TwoPlayersShareARoomAndAThirdHearsTheServerIsFull) {
  EnetClient& a = Connect("A");
  EnetClient& b = Connect("B");
  ASSERT_TRUE(PumpUntil([&] { return a.conn.IsConnected() && b.conn.IsConnected(); }));
  a.conn.CreateRoom("Oda");
  ASSERT_TRUE(PumpUntil([&] { return a.conn.InRoom(); }));
  b.conn.JoinRoom("Oda");
  ASSERT_TRUE(PumpUntil([&] { return b.conn.InRoom(); }));

  const int32_t tank = a.conn.Spawn("Tank", {1, 2, 0}, 0);
  for (int32_t i = 0; i < 20; ++i) a.conn.Rpc(tank, "RPC_TakeDamage", wire::RpcTarget::Others, {i});
  a.conn.SendTransform({tank, {5, 5, 0}, 10, {1, 0, 0}, 1.0});
  ASSERT_TRUE(PumpUntil([&] {
    int n = 0;
    for (auto& e : b.events) n += std::holds_alternative<RpcEvent>(e);
    return n == 20 && b.Last<TransformEvent>() != nullptr;
  }));
  ASSERT_NE(b.Last<SpawnedEvent>(), nullptr);
  EXPECT_EQ(b.Last<SpawnedEvent>()->spawn.viewId, tank);
  // The calls carry 0 to 19 in sending order, so a last argument of 19 shows that the newest call
  // also arrived last.
  EXPECT_EQ(std::get<int32_t>(b.Last<RpcEvent>()->rpc.args[0]), 19);

  EnetClient& c = Connect("C");
  ASSERT_TRUE(PumpUntil([&] { return c.Last<DisconnectedEvent>() != nullptr; }));
  EXPECT_EQ(c.Last<DisconnectedEvent>()->cause, wire::DisconnectCause::ServerFull);

  // A leaving player's tank goes from the other machine.
  a.conn.Disconnect();
  ASSERT_TRUE(PumpUntil([&] { return b.Last<PlayerLeftEvent>() != nullptr; }));
  // Nothing is pumped between the leave and this check, so the tank's removal must have arrived no
  // later than the round that brought the leave.
  ASSERT_NE(b.Last<RemovedEvent>(), nullptr);
  EXPECT_EQ(b.Last<RemovedEvent>()->viewId, tank);
  EXPECT_TRUE(b.conn.IsHost());
}

TEST_F(RoomServerEnetTest, SilentPeersPastTheirAddressShareAreRefusedAndTheRestClosedAtTheHelloDeadline) {
  // The limit of 20 players lies above the address share of 8, so the share is what stops the
  // crowd: of 30 peers 8 stay until the hello deadline and 22 are refused.
  Start(20, [](server::RoomServerConfig& cfg) {
    cfg.maxPeersPerAddress = 8;
    cfg.helloTimeoutMs = 300;
  });
  EnetCrowd silent(port_, 30, nullptr);
  // Refused peers count here as well: they complete the ENet handshake and then get a disconnect
  // that carries the cause.
  ASSERT_TRUE(PumpUntil([&] { return silent.Count([](auto& m) { return m.connected; }) == 30; }, std::chrono::seconds(5), &silent));
  ASSERT_TRUE(PumpUntil([&] { return silent.Count([](auto& m) { return m.closed; }) == 30; }, std::chrono::seconds(5), &silent));
  const auto closedWith = [&](wire::DisconnectCause cause) {
    return silent.Count([&](auto& m) { return m.closeCode == static_cast<uint32_t>(cause); });
  };
  EXPECT_EQ(closedWith(wire::DisconnectCause::TooManyConnections), 22);
  EXPECT_EQ(closedWith(wire::DisconnectCause::HelloTimeout), 8);
  // This client comes from the same address as the crowd, so it gets in only if the closed peers
  // gave their share back.
  EnetClient& honest = Connect("Dürüst");
  EXPECT_TRUE(PumpUntil([&] { return honest.conn.IsConnected(); }));
}

TEST_F(RoomServerEnetTest, A560RoomLobbyAndAJoinAfter9000RemovalsArriveWhole) {
  Start(1000, [](server::RoomServerConfig& cfg) { cfg.maxPeersPerAddress = 0; });
  // 560 rooms of 57-byte names: some 36 KB of list, over the 32 KiB packet cap.
  const auto roomName = [](int i) {
    // Padding makes every name 57 bytes: "Oda 7 " is 6 bytes and gets 51 more. The names alone
    // make 31,920 bytes, just under 32,768; the other data of each room takes the list over the
    // cap.
    std::string name = "Oda " + std::to_string(i) + " ";
    return name + std::string(57 - name.size(), 'x');
  };
  EnetCrowd hosts(port_, 560, [&](EnetCrowd& crowd, int i) {
    crowd.Send(i, wire::Hello{wire::kProtocolVersion, "1.0", "h" + std::to_string(i)});
    crowd.Send(i, wire::CreateRoom{roomName(i), 4, true});
  });
  ASSERT_TRUE(PumpUntil([&] { return server_->Stats().rooms == 560; }, std::chrono::seconds(20), &hosts));
  EnetClient& lobby = Connect("Lobi");
  ASSERT_TRUE(PumpUntil([&] { return lobby.conn.IsConnected(); }, std::chrono::seconds(5), &hosts));
  lobby.conn.JoinLobby();
  ASSERT_TRUE(PumpUntil([&] { return lobby.conn.Rooms().size() == 560; }, std::chrono::seconds(5), &hosts))
      << lobby.conn.Rooms().size() << " rooms arrived";
  // oversized counts messages that were not sent because of the cap, so 0 beside a complete list
  // shows that nothing was dropped on the way.
  EXPECT_EQ(server_->Stats().oversized, 0u);

  // 9 000 removed scene objects: 36 KB of ids in the joiner's Joined.
  EnetClient& host = Connect("Ev");
  ASSERT_TRUE(PumpUntil([&] { return host.conn.IsConnected(); }, std::chrono::seconds(5), &hosts));
  host.conn.CreateRoom("Büyük");
  ASSERT_TRUE(PumpUntil([&] { return host.conn.InRoom(); }, std::chrono::seconds(5), &hosts));
  host.conn.LoadScene("War");
  for (int32_t view = 1; view <= 9000; ++view) host.conn.Remove(view);
  host.conn.SetRoomOpen(true);  // echoed after the removals, on the same ordered channel
  // Once the echo is back the server has handled all 9,000 removals. A guest joining earlier could
  // get a shorter list.
  ASSERT_TRUE(PumpUntil([&] { return host.Last<RoomOpenChangedEvent>() != nullptr; }, std::chrono::seconds(10), &hosts));
  EnetClient& guest = Connect("Misafir");
  ASSERT_TRUE(PumpUntil([&] { return guest.conn.IsConnected(); }, std::chrono::seconds(5), &hosts));
  guest.conn.JoinRoom("Büyük");
  ASSERT_TRUE(PumpUntil([&] { return guest.Last<RoomJoinedEvent>() != nullptr; }, std::chrono::seconds(5), &hosts));
  const RoomJoinedEvent& joined = *guest.Last<RoomJoinedEvent>();
  EXPECT_EQ(joined.scene, "War");
  ASSERT_EQ(joined.removedSceneViews.size(), 9000u);
  // The ids must come back in the order of removal. ASSERT stops at the first mismatch instead of
  // reporting thousands.
  for (int32_t i = 0; i < 9000; ++i) ASSERT_EQ(joined.removedSceneViews[i], i + 1);
  ASSERT_EQ(joined.players.size(), 2u);
  EXPECT_EQ(joined.players[0].nick, "Ev");
  EXPECT_EQ(joined.players[1].nick, "Misafir");
  EXPECT_EQ(server_->Stats().oversized, 0u);
}

TEST(RoomConnectionEnetTest, NoServerAtTheAddressEndsInConnectFailed) {
  RoomConnection conn([] { return std::make_unique<EnetClientTransport>(300); });
  std::string error;
  // Connect succeeds although nobody listens, because it only starts the attempt; the failure
  // comes later as an event from Poll.
  ASSERT_TRUE(conn.Connect("127.0.0.1", 9, "1.0", "A", error)) << error;  // the discard port: nobody answers UDP there
  RoomEvent ev;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    conn.Poll();
    if (conn.NextEvent(ev)) break;
    usleep(1000);
  }
  ASSERT_TRUE(std::holds_alternative<DisconnectedEvent>(ev));
  EXPECT_EQ(std::get<DisconnectedEvent>(ev).cause, wire::DisconnectCause::ConnectFailed);
  EXPECT_FALSE(conn.IsConnected());

  std::string bad;
  // One byte over the limit is refused by Connect itself, with a text that names the field, and no
  // attempt is started.
  EXPECT_FALSE(conn.Connect("127.0.0.1", 9, "1.0", std::string(wire::kMaxNickBytes + 1, 'n'), bad));
  EXPECT_NE(bad.find("nick name"), std::string::npos);

  // Giving up while still connecting ends at once, as the application's own leave.
  ASSERT_TRUE(conn.Connect("127.0.0.1", 9, "1.0", "A", error)) << error;
  conn.Poll();
  conn.Disconnect();
  conn.Poll();
  ASSERT_TRUE(conn.NextEvent(ev));
  ASSERT_TRUE(std::holds_alternative<DisconnectedEvent>(ev));
  EXPECT_EQ(std::get<DisconnectedEvent>(ev).cause, wire::DisconnectCause::ClientLeft);
}

}  // namespace
}  // namespace zirh::testing_room
