// The room service with no server: offline mode answers like a server with one room (state at
// once, notifications at the next frame), and a machine with no connection plays alone.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/net/room_service.h"
#include "platform/net/transport/memory_client_transport.h"
#include "platform/net/transport/memory_network.h"
#include "platform/net/transport/memory_server_transport.h"
#include "platform/net/transport/room_connection.h"
#include "platform/scene/content.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/type_info.h"
#include "platform/scene/world.h"
#include "room/room_server.h"

namespace zirh::test {

// Counts the calls that reached this copy.
class CallCounter : public Component {
  ZIRH_COMPONENT(CallCounter)
 public:
  int calls = 0;
  int last = 0;
  // Keeps the count and the latest argument apart, so a test can tell a call that did not run from
  // one that ran with a wrong value.
  void RPC_Count(int n) {
    ++calls;
    last = n;
  }
};

void CallCounter::Describe(TypeBuilder<CallCounter>& t) { t.Rpc("RPC_Count", &CallCounter::RPC_Count); }
ZIRH_REGISTER_COMPONENT(CallCounter, Component)

namespace {

// Each notification with the number of the frame that delivered it.
struct Heard : RoomCallbacks {
  // Note reads through this pointer, so it must be set before the first notification; the
  // fixture's constructor does that before registering the target.
  const int* frame = nullptr;
  std::vector<std::string> notes;
  void Note(const std::string& what) { notes.push_back(std::to_string(*frame) + " " + what); }
  void OnConnectedToMaster() override { Note("connected"); }
  void OnJoinedLobby() override { Note("lobby"); }
  void OnCreatedRoom() override { Note("created"); }
  void OnJoinedRoom() override { Note("joined"); }
  void OnLeftRoom() override { Note("left"); }
  void OnDisconnected(DisconnectCause cause) override { Note(std::string("disconnected ") + DisconnectCauseName(cause)); }
};

class OfflineRoomTest : public ::testing::Test {
 protected:
  OfflineRoomTest() {
    auto content = std::make_shared<Content>();
    content->AddTemplate("Unit", nlohmann::json::parse(R"({"components": [{"type": "NetworkView"}, {"type": "CallCounter"}]})"));
    world = std::make_unique<World>(content, 1, "alone");
    world->log().echo = false;
    // Takes every traced event, unlike a filtered sink, so a test that counts entries has to clear
    // the list just before its calls.
    world->traceSink = [this](const nlohmann::json& e) { trace.push_back(e); };
    heard.frame = &frame;
    room().AddCallbackTarget(&heard);
  }
  // Looks the service up in the current world on each call, so it must not be used once world has
  // been reset.
  RoomService& room() { return RoomService::Of(*world); }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      // Raised before the world runs, so a note delivered during the first frame reads "1
      // connected", not "0 connected".
      ++frame;
      world->Frame(0.02f);
    }
  }
  // Returns the new unit's view id, or 0 if nothing was spawned; the tests treat 0 as failure.
  int Spawn() {
    GameObject* o = room().Instantiate("Unit", {}, 0);
    return o ? o->GetComponent<NetworkView>()->viewId : 0;
  }
  // Empties the list as it returns it, so each check sees just the notes since the one before.
  std::vector<std::string> TakeNotes() { return std::exchange(heard.notes, {}); }

  int frame = 0;
  Heard heard;
  std::vector<nlohmann::json> trace;
  // Declared last so that it is destroyed first: its trace sink writes to trace and its room
  // service holds a pointer to heard, and both must outlive it.
  std::unique_ptr<World> world;
};

TEST_F(OfflineRoomTest, AnswersAtOnceAndNotifiesAtTheNextFrame) {
  RoomService& r = room();
  r.SetNickName("Yalnız");
  r.SetOfflineMode(true);
  EXPECT_TRUE(r.offlineMode());
  EXPECT_TRUE(r.IsConnected());
  // Offline mode already counts as connected, so a real connection is refused until the mode is
  // switched off.
  EXPECT_FALSE(r.ConnectUsingSettings({}));  // no server while offline
  EXPECT_TRUE(r.JoinLobby());
  EXPECT_TRUE(r.InLobby());
  EXPECT_TRUE(r.CreateRoom("Oda"));
  EXPECT_FALSE(r.CreateRoom("İkinci"));  // one room only
  EXPECT_FALSE(r.JoinRoom("Oda"));
  EXPECT_TRUE(r.InRoom());
  EXPECT_EQ(r.roomName(), "Oda");
  EXPECT_TRUE(r.IsMasterClient());
  EXPECT_EQ(r.roomMaxPlayers(), 1);
  ASSERT_EQ(r.PlayerList().size(), 1u);
  // A copy, so the checks below do not depend on the list returned by PlayerList.
  const Player me = r.PlayerList()[0];
  EXPECT_EQ(me.actorNumber, 1);
  EXPECT_EQ(me.nickName, "Yalnız");
  EXPECT_TRUE(me.isLocal && me.isMasterClient);
  r.SetRoomOpen(false);
  EXPECT_FALSE(r.roomIsOpen());
  EXPECT_TRUE(TakeNotes().empty());  // nothing before the frame

  Step();
  // Notes come in the order of the requests, all in one frame. The refused connect, create and
  // join add none, and neither does closing the room.
  EXPECT_EQ(TakeNotes(), (std::vector<std::string>{"1 connected", "1 lobby", "1 created", "1 joined"}));

  EXPECT_TRUE(r.LeaveRoom());
  EXPECT_FALSE(r.InRoom());
  // The first LeaveRoom took effect at once, so a second one in the same frame finds no room to
  // leave.
  EXPECT_FALSE(r.LeaveRoom());
  EXPECT_TRUE(r.JoinRoom("Başka"));  // joining offline makes the room
  Step();
  EXPECT_EQ(TakeNotes(), (std::vector<std::string>{"2 left", "2 created", "2 joined"}));

  // Ends offline mode and the room together. The one note is the disconnect, with no "left" before
  // it.
  r.Disconnect();
  EXPECT_FALSE(r.offlineMode());
  EXPECT_FALSE(r.IsConnected());
  EXPECT_FALSE(r.InRoom());
  EXPECT_FALSE(r.CreateRoom("Oda"));
  // Two frames, so a notification repeated in the second would show up as an extra note.
  Step(2);
  EXPECT_EQ(TakeNotes(), (std::vector<std::string>{"3 disconnected DisconnectByClientLogic"}));
}

// Units keep their IsMine answer while the epoch stands: it must move when the room does, and
// stand through spawns, which every shot makes.
TEST_F(OfflineRoomTest, OwnershipEpochMovesWithTheRoomAndStandsThroughSpawns) {
  RoomService& r = room();
  r.SetOfflineMode(true);
  // Epochs are compared for equal or different alone; no particular value or step is promised.
  const uint64_t alone = r.ownershipEpoch();
  ASSERT_TRUE(r.CreateRoom("Oda"));
  const uint64_t inRoom = r.ownershipEpoch();
  EXPECT_NE(inRoom, alone);
  for (int i = 0; i < 3; ++i) ASSERT_NE(Spawn(), 0);
  // The frame is included because a change made while spawns are processed, not just at the call,
  // would also discard the stored answers.
  Step();
  EXPECT_EQ(r.ownershipEpoch(), inRoom);
  ASSERT_TRUE(r.LeaveRoom());
  EXPECT_NE(r.ownershipEpoch(), inRoom);
}

TEST_F(OfflineRoomTest, RequestsMadeWhileNotifiedAreAnsweredAtTheFrameAfter) {
  // Makes its request from inside a callback, while the service is in the middle of delivering
  // notifications.
  struct CreateOnConnect : RoomCallbacks {
    RoomService* room = nullptr;
    void OnConnectedToMaster() override { room->CreateRoom("Oda"); }
  } creator;
  creator.room = &room();
  room().AddCallbackTarget(&creator);
  room().SetOfflineMode(true);
  Step();
  // The room exists as soon as the callback has asked for it, yet its notes wait: handing them out
  // in frame 1 would extend the delivery already running.
  EXPECT_TRUE(room().InRoom());
  EXPECT_EQ(TakeNotes(), (std::vector<std::string>{"1 connected"}));
  Step();
  EXPECT_EQ(TakeNotes(), (std::vector<std::string>{"2 created", "2 joined"}));
  // creator is a local and dies before the fixture's world, so it has to be removed or the service
  // would keep a dangling pointer.
  room().RemoveCallbackTarget(&creator);
}

TEST_F(OfflineRoomTest, SpawnsNumberFromOneInEachRoomPastIdsStillInUse) {
  room().SetOfflineMode(true);
  EXPECT_EQ(Spawn(), 1'000'001);  // outside a room too
  room().CreateRoom("Oda");
  const int first = Spawn();
  const int second = Spawn();
  EXPECT_EQ(first, 1'000'002);  // a new room restarts at 1 and passes the id in use
  EXPECT_EQ(second, 1'000'003);
  // Frees 1'000'002 while second keeps 1'000'003. The Step that follows lets the removal finish
  // before the ids are handed out again.
  room().Destroy(&room().Find(first)->gameObject());
  Step();
  room().LeaveRoom();
  Step();
  room().CreateRoom("Yeni");
  EXPECT_EQ(Spawn(), 1'000'002);  // freed by the removal
  // Numbering restarted at 1 here: 1'000'001 is still held by the first spawn, 1'000'002 was just
  // reused and 1'000'003 belongs to second, so 1'000'004 is next.
  EXPECT_EQ(Spawn(), 1'000'004);
  // Leaving a room does not remove the units spawned in it, which is why their ids must be passed
  // over.
  ASSERT_NE(room().Find(second), nullptr);
  EXPECT_TRUE(room().Find(second)->IsMine());
}

// A call by target in each state a machine plays alone in: how often it ran here, at once.
TEST_F(OfflineRoomTest, CallsToAllAndToTheHostRunHereAtOnceAndCallsToOthersNowhere) {
  enum class State { NoConnection, OfflineOutsideRoom, OfflineInRoom };
  // The three states run in one world, so each pass must undo its own: the unit is destroyed and
  // offline mode switched off at the end.
  for (State state : {State::NoConnection, State::OfflineOutsideRoom, State::OfflineInRoom}) {
    SCOPED_TRACE(static_cast<int>(state));
    if (state != State::NoConnection) room().SetOfflineMode(true);
    if (state == State::OfflineInRoom) room().CreateRoom("Oda");
    GameObject* unit = room().Instantiate("Unit", {}, 0);
    ASSERT_NE(unit, nullptr);
    NetworkView& view = *unit->GetComponent<NetworkView>();
    auto& counter = *unit->GetComponent<CallCounter>();
    EXPECT_TRUE(view.IsMine());
    EXPECT_TRUE(room().IsMasterClient());
    // Drops the events of the room and the spawn, so that the size of 3 checked below counts the
    // calls alone.
    trace.clear();
    const struct {
      RpcTarget target;
      int runsHere;
    } cases[] = {{RpcTarget::All, 1}, {RpcTarget::Others, 0}, {RpcTarget::MasterClient, 1}};
    for (auto& c : cases) {
      // The counter adds up over the three targets, so each case looks at the difference. No frame
      // runs between the call and the check, which is what proves the call ran at once.
      const int before = counter.calls;
      room().SendRpc(view, "RPC_Count", c.target, {7});
      EXPECT_EQ(counter.calls - before, c.runsHere);
    }
    EXPECT_EQ(counter.last, 7);
    ASSERT_EQ(trace.size(), 3u);  // each call is traced, whoever runs it
    // The whole event is compared, so "t" is taken out first and its value is left open. Index 1
    // is the call to Others, which ran nowhere and was still traced.
    trace[1].erase("t");
    EXPECT_EQ(trace[1], nlohmann::json::parse(R"({"event": "rpc", "name": "RPC_Count", "target": "Others",
                                                  "args": [7], "view": )" + std::to_string(view.viewId) + "}"));
    Step();
    room().Destroy(unit);
    Step();
    room().SetOfflineMode(false);
  }
}

TEST_F(OfflineRoomTest, TheOfflineGoodbyeComesBeforeAConnectionMadeInTheSameFrame) {
  // Declared before the transport and server that use it, so it is destroyed after them.
  MemoryNetwork net;
  MemoryServerTransport serverTransport(net);
  server::RoomServerConfig cfg;
  cfg.port = 47770;
  cfg.logEvents = false;
  server::RoomServer server(cfg, serverTransport);
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;

  room().SetOfflineMode(true);
  // Delivers the offline "connected" in frame 1, leaving the goodbye as the next note due.
  Step();
  // No frame runs between this and ConnectWith, so the goodbye is still waiting when the new
  // connection starts.
  room().Disconnect();
  ConnectSettings settings;
  settings.port = cfg.port;
  ASSERT_TRUE(room().ConnectWith(
      std::make_unique<RoomConnection>([&net] { return std::make_unique<MemoryClientTransport>(net); }), settings));
  // Each round lets the server work, runs a client frame and then advances the network by 20, so
  // messages can cross. It stops at the third note or after 20 rounds, and the size check below
  // catches a connection that did not come about.
  for (int i = 0; i < 20 && heard.notes.size() < 3; ++i) {
    server.Poll(0);
    Step();
    net.Advance(20);
  }
  const std::vector<std::string> notes = TakeNotes();
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0], "1 connected");
  EXPECT_EQ(notes[1], "2 disconnected DisconnectByClientLogic");
  // The frame in which the connection completes depends on the number of rounds, so the number is
  // cut off: "5 connected" is compared as " connected".
  EXPECT_EQ(notes[2].substr(notes[2].find(' ')), " connected");
  EXPECT_FALSE(room().offlineMode());
  EXPECT_TRUE(room().IsConnected());
  // net is local to this test while world belongs to the fixture and would outlive it, leaving the
  // client transport with a reference to a destroyed network.
  world.reset();  // the connection goes before the network
}

}  // namespace
}  // namespace zirh::test
