// Room server behaviour seen by several RoomConnections on one in-memory server.
#include "room/room_server.h"

#include <gtest/gtest.h>

#include "platform/net/wire/wire_codec.h"
#include "server/room/room_fixture.h"

namespace zirh::testing_room {
namespace {

using wire::ErrorCode;
using wire::RpcTarget;

// Drives one in-memory server through several client connections and checks what each client sees:
// actor numbers and host changes, lobby listings, spawns and removals, remote calls, transform
// sync and refusals. A test acts through a client's conn, runs Pump so the messages cross, then
// reads either the connection's current state or the events recorded for that client. Those events
// pile up in arrival order, so counts cover the client's whole history and order checks compare
// positions in the list. FullServerTest reuses the same fixture with a tighter server
// configuration.
class RoomServerTest : public RoomFixture {};

TEST_F(RoomServerTest, CreateAndJoinGiveActorsInJoinOrderAndTheCreatorHosts) {
  Client& a = Create("Ayşe", "Oda");
  Client& b = Join("Bora", "Oda");
  Pump();
  EXPECT_EQ(a.conn.Actor(), 1);
  EXPECT_EQ(b.conn.Actor(), 2);
  EXPECT_TRUE(a.conn.IsHost());
  EXPECT_FALSE(b.conn.IsHost());
  ASSERT_EQ(b.conn.Players().size(), 2u);
  EXPECT_EQ(b.conn.Players()[0], (wire::Player{1, "Ayşe"}));
  EXPECT_EQ(b.conn.Players()[1], (wire::Player{2, "Bora"}));
  // The creator was alone when it entered, so it learns of Bora by an event, while Bora gets both
  // players in the list at join.
  ASSERT_EQ(a.Of<PlayerEnteredEvent>().size(), 1u);
  EXPECT_EQ(a.Of<PlayerEnteredEvent>()[0].player, (wire::Player{2, "Bora"}));
  EXPECT_EQ(a.conn.Players(), b.conn.Players());
  EXPECT_TRUE(a.Of<RoomJoinedEvent>()[0].created);
  EXPECT_FALSE(b.Of<RoomJoinedEvent>()[0].created);
}

TEST_F(RoomServerTest, RoomRequestsFailWithTheirCodeAndMessage) {
  // A capacity of 2 is used up by Host and Second, so the third join in the table below finds the
  // room full.
  Create("Host", "Full", 2);
  Join("Second", "Full");
  Create("Other", "Kapalı");
  // Here back() is still the client that created Kapalı; another Create or Join in between would
  // close a different room.
  clients_.back()->conn.SetRoomOpen(false);
  Pump();

  struct Case {
    const char* room;
    bool create;
    ErrorCode code;
    const char* inMessage;
  };
  const Case cases[] = {
      {"Full", true, ErrorCode::NameInUse, "already exists"},
      {"Yok", false, ErrorCode::RoomNotFound, "No room"},
      {"Full", false, ErrorCode::RoomFull, "is full"},
      {"Kapalı", false, ErrorCode::RoomClosed, "is closed"},
      {"", true, ErrorCode::BadRoomName, "Room name"},
      {"", false, ErrorCode::BadRoomName, "Room name"},
      {"an-over-long-room-name-of-more-than-sixty-four-bytes-is-refused-locally", true, ErrorCode::BadRoomName, "bytes"},
  };
  for (const Case& c : cases) {
    // A new client for each case keeps its event history empty, so the single failure counted
    // below belongs to this case.
    Client& x = Connect("X");
    if (c.create)
      x.conn.CreateRoom(c.room);
    else
      x.conn.JoinRoom(c.room);
    Pump();
    // Both failure kinds go into one list, so a size of 1 also rules out a second answer of the
    // other kind. The check against c.create then shows which kind it was.
    std::vector<std::pair<ErrorCode, std::string>> failures;
    for (const auto& e : x.Of<CreateRoomFailedEvent>()) failures.emplace_back(e.code, e.message);
    for (const auto& e : x.Of<JoinRoomFailedEvent>()) failures.emplace_back(e.code, e.message);
    ASSERT_EQ(failures.size(), 1u) << c.room;
    EXPECT_EQ(failures[0].first, c.code) << c.room;
    EXPECT_NE(failures[0].second.find(c.inMessage), std::string::npos) << failures[0].second;
    EXPECT_EQ(c.create, x.Has<CreateRoomFailedEvent>()) << c.room;
    EXPECT_FALSE(x.conn.InRoom());
  }
}

TEST_F(RoomServerTest, LobbySeesRoomsChangeAndAnEmptyRoomGo) {
  Client& lobby = Connect("Lobi");
  lobby.conn.JoinLobby();
  Pump();
  EXPECT_TRUE(lobby.Has<LobbyJoinedEvent>());
  EXPECT_TRUE(lobby.conn.Rooms().empty());

  Client& a = Create("A", "Oda", 4);
  Pump();
  ASSERT_EQ(lobby.conn.Rooms().size(), 1u);
  EXPECT_EQ(lobby.conn.Rooms()[0], (wire::RoomInfo{"Oda", true, 1, 4, false}));

  Join("B", "Oda");
  a.conn.SetRoomOpen(false);
  Pump();
  // The same entry follows the room: it was open with 1 of 4 players, and after B's join and the
  // closing it is closed with 2 of 4.
  EXPECT_EQ(lobby.conn.Rooms()[0], (wire::RoomInfo{"Oda", false, 2, 4, false}));
  EXPECT_FALSE(a.conn.RoomOpen());  // the flag comes back to its sender too

  a.conn.LeaveRoom();
  // Index 2 is B, whose reference was not kept: the lobby client connected first, then A, then B.
  // The room goes only once both have left.
  clients_[2]->conn.LeaveRoom();
  Pump();
  EXPECT_TRUE(a.Has<RoomLeftEvent>());
  EXPECT_TRUE(lobby.conn.Rooms().empty());
  // Rooms() holds the current list, from which the room has gone, so the removal itself shows only
  // in the last update, as an entry flagged removed.
  const auto updates = lobby.Of<RoomListEvent>();
  ASSERT_FALSE(updates.empty());
  ASSERT_EQ(updates.back().rooms.size(), 1u);
  EXPECT_TRUE(updates.back().rooms[0].removed);
  EXPECT_EQ(server_.Stats().rooms, 0u);

  // The name is free again.
  a.conn.CreateRoom("Oda");
  EXPECT_TRUE(PumpUntil([&] { return a.conn.InRoom(); }));
}

TEST_F(RoomServerTest, HostPassesToTheNextPlayerWhoThenOwnsTheSceneObjects) {
  Client& a = Create("A", "Oda");
  Client& b = Join("B", "Oda");
  Client& c = Join("C", "Oda");
  a.conn.LeaveRoom();
  Pump();

  for (Client* x : {&b, &c}) {
    EXPECT_EQ(x->conn.Host(), 2);
    ASSERT_EQ(x->Of<HostChangedEvent>().size(), 1u);
    ASSERT_EQ(x->Of<PlayerLeftEvent>().size(), 1u);
    EXPECT_EQ(x->Of<PlayerLeftEvent>()[0].player, (wire::Player{1, "A"}));
  }
  // The leave comes before the hand-over.
  auto leftAt = std::find_if(b.events.begin(), b.events.end(), [](auto& e) { return std::holds_alternative<PlayerLeftEvent>(e); });
  auto hostAt = std::find_if(b.events.begin(), b.events.end(), [](auto& e) { return std::holds_alternative<HostChangedEvent>(e); });
  // A missing event would leave its iterator at end(), and a missing hand-over would then pass
  // this check. The size assertions in the loop above rule that out for b.
  EXPECT_LT(leftAt, hostAt);

  // View 42 was never spawned, so it counts as a scene object and belongs to whoever is host, now
  // actor 2.
  EXPECT_EQ(b.conn.OwnerOf(42), 2);
  c.conn.Remove(42);  // a scene object: only the host removes it
  b.conn.Remove(43);
  Pump();
  ASSERT_EQ(c.Of<RequestFailedEvent>().size(), 1u);
  EXPECT_EQ(c.Of<RequestFailedEvent>()[0].code, ErrorCode::NotAllowed);
  ASSERT_EQ(c.Of<RemovedEvent>().size(), 1u);
  EXPECT_EQ(c.Of<RemovedEvent>()[0].viewId, 43);
  EXPECT_TRUE(b.Of<RemovedEvent>().empty());  // never echoed to the remover
}

TEST_F(RoomServerTest, LateJoinerGetsKeptSpawnsTheRoomSceneAndRemovedSceneObjects) {
  Client& a = Create("A", "Oda");
  a.conn.LoadScene("War");
  const int32_t manager = a.conn.Spawn("PlayerManager", {1, 2, 0}, 90, {int32_t{7}, std::string("Mavi Tank"), true});
  const int32_t shell = a.conn.Spawn("Shell", {0, 0, 0}, 0);
  // The ids are checked exactly, which pins the numbering: actor 1's first spawn is 1'000'001 and
  // its second 1'000'002.
  EXPECT_EQ(manager, 1'000'001);
  EXPECT_EQ(shell, 1'000'002);
  // The shell is spawned and removed before B joins, so B must find it neither among the spawns
  // nor among the removed scene views, where only 17 is listed.
  a.conn.Remove(shell);
  a.conn.Remove(17);  // a scene object the host destroyed
  Pump();

  Client& b = Join("B", "Oda");
  const auto joined = b.Of<RoomJoinedEvent>();
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].scene, "War");
  EXPECT_EQ(joined[0].removedSceneViews, std::vector<int32_t>{17});
  ASSERT_EQ(joined[0].spawns.size(), 1u);
  const wire::Spawn& kept = joined[0].spawns[0];
  EXPECT_EQ(kept.templateName, "PlayerManager");
  EXPECT_EQ(kept.viewId, manager);
  EXPECT_EQ(kept.owner, 1);
  EXPECT_EQ(kept.position, (wire::WireVec3{1, 2, 0}));
  EXPECT_EQ(kept.rotation, 90);
  EXPECT_EQ(kept.data, (std::vector<wire::WireValue>{int32_t{7}, std::string("Mavi Tank"), true}));

  // Spawns after the join arrive as events; a new scene forgets what the old one kept.
  const int32_t tank = b.conn.Spawn("Tank", {}, 0, {int32_t{manager}});
  Pump();
  ASSERT_EQ(a.Of<SpawnedEvent>().size(), 1u);
  EXPECT_EQ(a.Of<SpawnedEvent>()[0].spawn.viewId, tank);
  EXPECT_EQ(a.Of<SpawnedEvent>()[0].spawn.owner, 2);
  // The manager and the tank are both still alive here, so C's empty spawn list below shows that
  // the scene change dropped them.
  a.conn.LoadScene("GameResults");
  Pump();
  ASSERT_EQ(b.Of<LoadSceneEvent>().size(), 1u);
  EXPECT_EQ(b.Of<LoadSceneEvent>()[0].scene, "GameResults");
  Client& c = Join("C", "Oda");
  EXPECT_EQ(c.Of<RoomJoinedEvent>()[0].scene, "GameResults");
  EXPECT_TRUE(c.Of<RoomJoinedEvent>()[0].spawns.empty());
}

TEST_F(RoomServerTest, OnlyTheOwnerOrTheHostRemovesASpawn) {
  Client& host = Create("Host", "Oda");
  Client& b = Join("B", "Oda");
  Client& c = Join("C", "Oda");
  const int32_t hostObject = host.conn.Spawn("Drop", {}, 0);
  const int32_t bObject = b.conn.Spawn("Tank", {}, 0);
  const int32_t bOther = b.conn.Spawn("Bot", {}, 0);
  Pump();

  c.conn.Remove(hostObject);  // neither owner nor host
  c.conn.Remove(bObject);
  // Settles c's requests first, so the one for bObject is judged while the object still exists and
  // not after the host has removed it.
  Pump();
  host.conn.Remove(bObject);  // the host may
  b.conn.Remove(bOther);      // the owner may
  Pump();
  EXPECT_EQ(c.Of<RequestFailedEvent>().size(), 2u);
  std::vector<int32_t> removedAtC;
  for (const auto& e : c.Of<RemovedEvent>()) removedAtC.push_back(e.viewId);
  EXPECT_EQ(removedAtC, (std::vector<int32_t>{bObject, bOther}));

  Client& late = Join("Late", "Oda");
  const auto spawns = late.Of<RoomJoinedEvent>()[0].spawns;
  ASSERT_EQ(spawns.size(), 1u);
  EXPECT_EQ(spawns[0].viewId, hostObject);
}

TEST_F(RoomServerTest, LeavingPlayersObjectsAreRemovedEverywhere) {
  enum class Way { LeaveRoom, Disconnect, GoSilent };
  for (Way way : {Way::LeaveRoom, Way::Disconnect, Way::GoSilent}) {
    SCOPED_TRACE(static_cast<int>(way));
    const std::string room = "Oda" + std::to_string(static_cast<int>(way));
    Client& a = Create("A", room);
    Client& b = Join("B", room);
    const int32_t tank = b.conn.Spawn("Tank", {}, 0);
    const int32_t bot = b.conn.Spawn("Bot", {}, 0);
    Pump();
    switch (way) {
      case Way::LeaveRoom: b.conn.LeaveRoom(); break;
      case Way::Disconnect: b.conn.Disconnect(); break;
      // Nothing announces this departure, so the server can notice it only by the silence; hence
      // the larger limit given to PumpUntil below.
      case Way::GoSilent: b.silent = true; break;
    }
    ASSERT_TRUE(PumpUntil([&] { return a.Has<PlayerLeftEvent>(); }, 4000));
    std::vector<int32_t> removed;
    for (const auto& e : a.Of<RemovedEvent>()) removed.push_back(e.viewId);
    // Each of b's spawns is removed once, in spawn order, and the check after this one wants the
    // first removal ahead of the leave event.
    EXPECT_EQ(removed, (std::vector<int32_t>{tank, bot}));
    auto removedAt = std::find_if(a.events.begin(), a.events.end(), [](auto& e) { return std::holds_alternative<RemovedEvent>(e); });
    auto leftAt = std::find_if(a.events.begin(), a.events.end(), [](auto& e) { return std::holds_alternative<PlayerLeftEvent>(e); });
    EXPECT_LT(removedAt, leftAt);
    EXPECT_EQ(a.conn.Players().size(), 1u);
    if (way == Way::Disconnect) {
      ASSERT_TRUE(b.Has<DisconnectedEvent>());
      EXPECT_EQ(b.Of<DisconnectedEvent>()[0].cause, wire::DisconnectCause::ClientLeft);
    }
    a.conn.LeaveRoom();
    Pump();
  }
}

TEST_F(RoomServerTest, RemoteCallsArriveInOrderWithTypedArgumentsAtTheirTargets) {
  Client& a = Create("A", "Oda");
  Client& b = Join("B", "Oda");
  Client& c = Join("C", "Oda");
  const int32_t tank = b.conn.Spawn("Tank", {}, 0);
  Pump();

  for (int32_t i = 0; i < 50; ++i) {
    // The targets rotate with i: 0 goes to All, 1 to Others, 2 to Host, 3 to All again. So a, the
    // host, should see all 50 calls and c the 34 where i % 3 is not 2.
    const RpcTarget target = i % 3 == 0 ? RpcTarget::All : i % 3 == 1 ? RpcTarget::Others : RpcTarget::Host;
    EXPECT_TRUE(b.conn.Rpc(tank, "RPC_TakeDamage", target, {i, 2.5f, i % 2 == 0, std::string("şğü"), wire::WireVec3{1, 2, 3}}));
  }
  a.conn.Rpc(tank, "RPC_Heal", RpcTarget::Host, {int32_t{1}});  // host to host: runs locally only
  c.conn.Rpc(9'000'001, "RPC_Nothing", RpcTarget::All);           // unknown view: dropped
  Pump(5);

  // Besides collecting the sequence numbers, this checks each call's sender and name, so a
  // delivered RPC_Heal or RPC_Nothing would fail here.
  auto seq = [](const Client& x) {
    std::vector<int32_t> out;
    for (const auto& e : x.Of<RpcEvent>()) {
      EXPECT_EQ(e.rpc.sender, 2);
      EXPECT_EQ(e.rpc.name, "RPC_TakeDamage");
      EXPECT_EQ(e.rpc.args.size(), 5u);
      EXPECT_EQ(std::get<std::string>(e.rpc.args[3]), "şğü");
      EXPECT_EQ(std::get<wire::WireVec3>(e.rpc.args[4]), (wire::WireVec3{1, 2, 3}));
      out.push_back(std::get<int32_t>(e.rpc.args[0]));
    }
    return out;
  };
  std::vector<int32_t> toAll, toHost;
  for (int32_t i = 0; i < 50; ++i) {
    if (i % 3 != 2) toAll.push_back(i);
    toHost.push_back(i);
  }
  EXPECT_EQ(seq(a), toHost);  // the host gets calls to all, to others and to the host
  EXPECT_EQ(seq(c), toAll);
  EXPECT_TRUE(b.Of<RpcEvent>().empty());  // nothing comes back to the sender
}

TEST_F(RoomServerTest, AClientReachesOnlyItsOwnRoom) {
  Client& a = Create("A", "Bir");
  Client& other = Create("O", "İki");
  Client& outside = Connect("Dışarı");
  const int32_t tank = a.conn.Spawn("Tank", {}, 0);
  Pump();
  // This client hosts its own room and is actor 1 there, just as a is in Bir, yet neither gives it
  // reach over a's tank.
  other.conn.Rpc(tank, "RPC_TakeDamage", RpcTarget::All, {int32_t{100}});
  other.conn.Remove(tank);
  outside.conn.Remove(tank);  // not in a room: dropped locally
  Pump();
  EXPECT_TRUE(a.Of<RpcEvent>().empty());
  EXPECT_TRUE(a.Of<RemovedEvent>().empty());
}

TEST_F(RoomServerTest, TransformSyncComesOnlyFromTheOwner) {
  Client& a = Create("A", "Oda");
  Client& b = Join("B", "Oda");
  const int32_t tank = b.conn.Spawn("Tank", {}, 0);
  Pump();
  for (int i = 1; i <= 5; ++i) b.conn.SendTransform({tank, {float(i), 0, 0}, 45, {1, 0, 0}, i * 0.05});
  a.conn.SendTransform({tank, {99, 0, 0}, 0, {}, 1.0});  // not the owner
  a.conn.SendTransform({12, {3, 3, 0}, 0, {}, 1.0});     // a scene object: the host owns it
  Pump();
  std::vector<float> xs;
  for (const auto& e : a.Of<TransformEvent>()) xs.push_back(e.sync.position.x);
  EXPECT_EQ(xs, (std::vector<float>{1, 2, 3, 4, 5}));
  // Had a's sync for the tank been relayed, b would hold two events. The refused one is what the
  // rejected count of 1 below stands for.
  ASSERT_EQ(b.Of<TransformEvent>().size(), 1u);
  EXPECT_EQ(b.Of<TransformEvent>()[0].sync.viewId, 12);
  EXPECT_EQ(server_.Stats().rejected, 1u);
}

class FullServerTest : public RoomFixture {
 protected:
  // The base class needs its configuration before this constructor's body runs, so a lambda called
  // on the spot builds it. The limit of 2 counts players on the whole server, not in a room.
  FullServerTest() : RoomFixture({}, [] {
    auto cfg = DefaultConfig();
    cfg.maxPlayers = 2;
    cfg.gameVersion = "1.0";
    return cfg;
  }()) {}
};

TEST_F(FullServerTest, OnePlayerTooManyIsRefusedWithTheServerFullCause) {
  Connect("A");
  Client& b = Connect("B");
  Client& c = Connect("C");
  EXPECT_TRUE(b.Has<ConnectedEvent>());
  // There is no Pump before these checks: they rely on Connect having carried the exchange through
  // to its answer.
  ASSERT_TRUE(c.Has<DisconnectedEvent>());
  EXPECT_EQ(c.Of<DisconnectedEvent>()[0].cause, wire::DisconnectCause::ServerFull);
  EXPECT_NE(c.Of<DisconnectedEvent>()[0].message.find("full"), std::string::npos);
  EXPECT_FALSE(c.conn.IsConnected());

  // A place frees up when somebody leaves.
  b.conn.Disconnect();
  // Lets the server handle B's departure before D asks; otherwise D could still be counted as a
  // third player.
  Pump(5);
  Client& d = Connect("D");
  EXPECT_TRUE(d.Has<ConnectedEvent>());
}

TEST_F(FullServerTest, AnotherGameVersionIsRefusedWithItsCause) {
  // This is the first client on the server, so the limit of 2 cannot be the reason for the
  // refusal.
  Client& old = Connect("Eski", "0.9");
  ASSERT_TRUE(old.Has<DisconnectedEvent>());
  EXPECT_EQ(old.Of<DisconnectedEvent>()[0].cause, wire::DisconnectCause::BadVersion);
  Client& now = Connect("Yeni", "1.0");
  EXPECT_TRUE(now.Has<ConnectedEvent>());
}

}  // namespace
}  // namespace zirh::testing_room
