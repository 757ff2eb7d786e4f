// The room server against hand-made and broken input: dropped, counted, answered, never a crash.
#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <set>
#include <sstream>

#include "platform/net/wire/wire_codec.h"
#include "server/room/room_fixture.h"

namespace zirh::testing_room {
namespace {

// A client that writes whatever bytes the test wants, below RoomConnection's checks.
struct RawClient {
  // The address is the one the server sees as the source, which decides whose share a connection
  // counts against. Tests send right after construction, without waiting for the connection to
  // come up.
  explicit RawClient(MemoryNetwork& net, std::string address = {}) : transport(net, std::move(address)) {
    std::string error;
    transport.Connect("127.0.0.1", kPort, error);
  }
  void Send(const wire::Message& m, Channel channel = Channel::Reliable) {
    std::vector<uint8_t> bytes;
    wire::Encode(m, bytes);
    transport.Send(channel, bytes);
  }
  void SendBytes(std::vector<uint8_t> bytes) { transport.Send(Channel::Reliable, bytes); }
  void Poll() {
    TransportEvent ev;
    while (transport.Poll(ev)) {
      if (ev.kind == TransportEvent::Kind::Disconnected) {
        closed = true;
        closeCode = ev.code;
      }
      if (ev.kind != TransportEvent::Kind::Received) continue;
      wire::Message m;
      // Messages that do not decode are left out of got without a failure, so a test has to check
      // that the expected ones are there.
      if (wire::Decode(ev.data, m) == wire::DecodeStatus::Ok) got.push_back(std::move(m));
    }
  }
  template <typename T>
  std::vector<T> Of() const {
    std::vector<T> out;
    for (const auto& m : got)
      if (const T* t = std::get_if<T>(&m)) out.push_back(*t);
    return out;
  }
  MemoryClientTransport transport;
  std::vector<wire::Message> got;
  bool closed = false;
  uint32_t closeCode = 0;
};

class RoomServerHostileTest : public RoomFixture {
 protected:
  RoomServerHostileTest() = default;
  explicit RoomServerHostileTest(server::RoomServerConfig cfg) : RoomFixture({}, cfg) {}
  // The raw client is polled before the step, so what the server sends in the last step is read
  // only by the next call. Allow a step or more beyond the exchange itself.
  void PumpRaw(RawClient& raw, int steps = 3) {
    for (int i = 0; i < steps; ++i) {
      raw.Poll();
      Pump(1);
    }
  }
};

TEST_F(RoomServerHostileTest, MalformedMessagesAreDroppedAndCountedAndTheServerGoesOn) {
  Client& a = Create("A", "Oda");
  RawClient raw(net_);
  raw.Send(wire::Hello{wire::kProtocolVersion, "1.0", "Kötü"});
  raw.Send(wire::JoinRoom{"Oda"});
  PumpRaw(raw);
  ASSERT_EQ(raw.Of<wire::Joined>().size(), 1u);

  std::vector<uint8_t> rpc;
  wire::Encode(wire::Message{wire::Rpc{12, "RPC_TakeDamage", wire::RpcTarget::All, 0, {int32_t{5}}}}, rpc);
  // Each entry fails to decode in its own way: no bytes at all, an unknown type, a call type
  // followed by 0xFF bytes only, a good call without its last byte, and a message one byte over
  // the client limit.
  const std::vector<std::vector<uint8_t>> broken = {
      {},
      {0xFF, 0, 0, 0, 0},
      {static_cast<uint8_t>(wire::MessageType::Rpc), 0xFF, 0xFF, 0xFF, 0xFF},
      std::vector<uint8_t>(rpc.begin(), rpc.end() - 1),
      std::vector<uint8_t>(wire::kMaxClientMessageBytes + 1, 0x11),
  };
  for (const auto& bytes : broken) raw.SendBytes(bytes);
  raw.Send(wire::Rpc{12, "RPC_Reliable", wire::RpcTarget::All, 0, {}}, Channel::Unreliable);  // wrong channel
  raw.Send(wire::Welcome{"sunucu gibi"});                                                       // server-to-client
  raw.SendBytes(rpc);  // a good one after all that
  PumpRaw(raw);

  // Two counters, two stages: bytes that do not decode are malformed, while messages that decode
  // but may not be sent this way are rejected. The latter are the call on the unreliable channel
  // and the Welcome.
  EXPECT_EQ(server_.Stats().malformed, broken.size());
  EXPECT_EQ(server_.Stats().rejected, 2u);
  ASSERT_EQ(a.Of<RpcEvent>().size(), 1u);
  EXPECT_EQ(a.Of<RpcEvent>()[0].rpc.sender, 2);  // the server, not the client, names the sender
  // After a good hello, broken messages cost the sender nothing but the messages. Before it, the
  // first one closes the connection, as ABadFirstMessageClosesTheConnectionWithItsCause shows.
  EXPECT_FALSE(raw.closed);
}

TEST_F(RoomServerHostileTest, ForgedSendersAndOwnersAreReplacedAndForeignRangesRefused) {
  Client& a = Create("A", "Oda");
  RawClient raw(net_);
  raw.Send(wire::Hello{wire::kProtocolVersion, "1.0", "Sahte"});
  raw.Send(wire::JoinRoom{"Oda"});
  PumpRaw(raw);

  // A view id is the actor number times 1'000'000 plus n, so 1'000'050 is actor 1 with n = 50. The
  // raw client joined second and is actor 2, which leaves it the ids from 2'000'001 on.
  raw.Send(wire::Spawn{"Tank", 1'000'050, 1, {}, 0, {}});  // A's range
  raw.Send(wire::Spawn{"Tank", 2'000'001, 1, {}, 0, {}});  // own range, claiming A owns it
  raw.Send(wire::Spawn{"Tank", 2'000'001, 2, {}, 0, {}});  // same id again
  raw.Send(wire::Spawn{"Tank", 2'000'000, 2, {}, 0, {}});  // n = 0 is nobody's
  raw.Send(wire::Rpc{2'000'001, "RPC_X", wire::RpcTarget::All, 1, {}});
  raw.Send(wire::LoadScene{"War"});                        // not the host
  PumpRaw(raw);

  const auto errors = raw.Of<wire::Error>();
  // Three spawns fail on their id: the foreign range, the repeated id and n = 0. The scene change
  // is the fourth error. The false owner and the false sender raise none, because the server
  // overwrites them with 2.
  ASSERT_EQ(errors.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(errors[i].code, wire::ErrorCode::BadViewId);
  EXPECT_EQ(errors[3].code, wire::ErrorCode::NotHost);
  ASSERT_EQ(a.Of<SpawnedEvent>().size(), 1u);
  EXPECT_EQ(a.Of<SpawnedEvent>()[0].spawn.owner, 2);
  ASSERT_EQ(a.Of<RpcEvent>().size(), 1u);
  EXPECT_EQ(a.Of<RpcEvent>()[0].rpc.sender, 2);
  EXPECT_TRUE(a.Of<LoadSceneEvent>().empty());
}

// `kb` strings of 1000 bytes: strings are bounded, a whole call or spawn is not far from 16 KiB.
std::vector<wire::WireValue> Payload(int kb) { return std::vector<wire::WireValue>(kb, std::string(1000, 'x')); }

std::vector<uint8_t> Bytes(const wire::Message& m) {
  std::vector<uint8_t> bytes;
  wire::Encode(m, bytes);
  return bytes;
}

TEST_F(RoomServerHostileTest, ABadFirstMessageClosesTheConnectionWithItsCause) {
  struct Case {
    const char* what;
    std::vector<uint8_t> first;
    wire::DisconnectCause cause;
  };
  const Case cases[] = {
      {"a request before hello", Bytes(wire::CreateRoom{"Oda", 0, true}), wire::DisconnectCause::ProtocolError},
      {"an empty nick name", Bytes(wire::Hello{wire::kProtocolVersion, "1.0", ""}), wire::DisconnectCause::BadNick},
      {"another protocol", Bytes(wire::Hello{wire::kProtocolVersion + 1, "1.0", "A"}), wire::DisconnectCause::BadVersion},
      // The writer does not check bounds; the server's decoder refuses the nick.
      {"a 33-byte nick name", Bytes(wire::Hello{wire::kProtocolVersion, "1.0", std::string(33, 'n')}),
       wire::DisconnectCause::BadNick},
      {"a nick name that is not UTF-8", Bytes(wire::Hello{wire::kProtocolVersion, "1.0", "A\xC0\xAF"}),
       wire::DisconnectCause::BadNick},
      {"bytes that are no message", {0xFF, 0, 0, 0, 0}, wire::DisconnectCause::ProtocolError},
      {"a hello cut short", {static_cast<uint8_t>(wire::MessageType::Hello), 1, 0, 0, 0, 1},
       wire::DisconnectCause::ProtocolError},
  };
  for (const Case& c : cases) {
    // Every case needs a connection of its own, since the server closes each one after its first
    // message.
    RawClient raw(net_);
    raw.SendBytes(c.first);
    PumpRaw(raw, 5);
    // The cause reaches the client twice, in a Refuse message and as the close code, and both have
    // to agree.
    ASSERT_EQ(raw.Of<wire::Refuse>().size(), 1u) << c.what;
    EXPECT_EQ(raw.Of<wire::Refuse>()[0].cause, c.cause) << c.what;
    EXPECT_TRUE(raw.closed) << c.what;
    EXPECT_EQ(raw.closeCode, static_cast<uint32_t>(c.cause)) << c.what;
  }
  EXPECT_EQ(server_.Stats().rooms, 0u);
  EXPECT_EQ(server_.Stats().connected, 0u);
}

// A small server whose limits a test reaches in a few steps.
server::RoomServerConfig Tight() {
  server::RoomServerConfig cfg = RoomFixture::DefaultConfig();
  cfg.maxPlayers = 8;
  cfg.maxPeersPerAddress = 3;
  cfg.helloTimeoutMs = 200;
  // Well above both the 200 ms hello deadline and the 3 s pauses of the slow reader below. With
  // the usual 2000 ms that reader would be timed out before its queue could fill.
  cfg.peerTimeoutMs = 10000;
  cfg.maxSendQueueKib = 512;
  return cfg;
}

class RoomServerLimitsTest : public RoomServerHostileTest {
 protected:
  RoomServerLimitsTest() : RoomServerHostileTest(Tight()) {}
  void PumpAll(std::vector<std::unique_ptr<RawClient>>& raws, int steps) {
    for (int i = 0; i < steps; ++i) {
      for (auto& r : raws) r->Poll();
      Pump(1);
    }
  }
};

TEST_F(RoomServerLimitsTest, SilentConnectionsLoseTheirSlotsAndAnHonestHelloThenGetsIn) {
  // Three silent connections from one address fill its share; a fourth is refused at once.
  std::vector<std::unique_ptr<RawClient>> silent;
  for (int i = 0; i < 4; ++i) silent.push_back(std::make_unique<RawClient>(net_, "198.51.100.7"));
  // Five more, each from an address of its own, fill the server.
  for (int i = 0; i < 5; ++i) silent.push_back(std::make_unique<RawClient>(net_));
  PumpAll(silent, 5);
  ASSERT_TRUE(silent[3]->closed);
  EXPECT_EQ(silent[3]->closeCode, static_cast<uint32_t>(wire::DisconnectCause::TooManyConnections));
  // Three from the shared address and five others make 8, the player limit. The refused fourth
  // holds no slot, and connections that have not said hello do.
  EXPECT_EQ(server_.Stats().connected, 8u);

  Client& early = Connect("Erken");
  ASSERT_TRUE(early.Has<DisconnectedEvent>());
  EXPECT_EQ(early.Of<DisconnectedEvent>()[0].cause, wire::DisconnectCause::ServerFull);

  // Past the hello deadline the silent ones are gone, each told why.
  PumpAll(silent, 250);
  for (int i = 0; i < 9; ++i) {
    EXPECT_TRUE(silent[i]->closed) << i;
    if (i != 3) {
      EXPECT_EQ(silent[i]->closeCode, static_cast<uint32_t>(wire::DisconnectCause::HelloTimeout)) << i;
    }
  }
  Client& honest = Connect("Dürüst");
  EXPECT_TRUE(honest.conn.IsConnected());
  EXPECT_EQ(server_.Stats().connected, 1u);
}

TEST_F(RoomServerHostileTest, KeptSpawnsAreBoundedPerPlayerInCountAndBytes) {
  server::RoomServerConfig cfg = DefaultConfig();
  // The server under test was built from the same defaults. This pins the number that the step
  // counts and comments below rely on.
  ASSERT_EQ(cfg.maxSpawns, 2048);
  Client& a = Create("A", "Oda");
  Client& b = Join("B", "Oda");
  // Count: the 2049th small spawn is refused, not kept and not relayed.
  for (int i = 0; i < cfg.maxSpawns + 1; ++i) {
    // The client hands out the id itself, so even the spawn that the server will refuse returns a
    // nonzero id. The refusal comes later as a RequestFailedEvent.
    ASSERT_NE(a.conn.Spawn("Shell", {}, 0), 0);
    Pump(1);  // one a millisecond: within the call rate
  }
  ASSERT_TRUE(PumpUntil([&] { return a.Has<RequestFailedEvent>(); }));
  EXPECT_EQ(a.Of<RequestFailedEvent>()[0].code, wire::ErrorCode::TooManySpawns);
  PumpUntil([&] { return b.Of<SpawnedEvent>().size() >= static_cast<std::size_t>(cfg.maxSpawns); });
  // The wait above ends as soon as 2048 spawns are there; these extra steps give a wrongly relayed
  // 2049th the time to show up.
  Pump(10);
  EXPECT_EQ(b.Of<SpawnedEvent>().size(), static_cast<std::size_t>(cfg.maxSpawns));

  // Bytes: 15 KB spawns pass the 256 KiB a player keeps at the 18th.
  Client& c = Join("C", "Oda");
  // 17 spawns carry 255,000 bytes of strings, under the 262,144 of 256 KiB; the 18th would make
  // 270,000.
  for (int i = 0; i < 18; ++i) ASSERT_NE(c.conn.Spawn("Tank", {}, 0, Payload(15)), 0);
  ASSERT_TRUE(PumpUntil([&] { return c.Has<RequestFailedEvent>(); }));
  EXPECT_EQ(c.Of<RequestFailedEvent>()[0].code, wire::ErrorCode::TooManySpawns);
  Pump(10);
  EXPECT_EQ(c.Of<RequestFailedEvent>().size(), 1u);

  // What a player removes no longer counts.
  c.conn.Remove(c.conn.Actor() * wire::kActorViewRange + 1);
  ASSERT_NE(c.conn.Spawn("Tank", {}, 0, Payload(15)), 0);
  Pump(10);
  EXPECT_EQ(c.Of<RequestFailedEvent>().size(), 1u);
}

TEST_F(RoomServerHostileTest, AFloodingPlayerIsCutToItsRateAndToldOnce) {
  Client& a = Create("A", "Oda");
  Client& b = Join("B", "Oda");
  const int32_t tank = a.conn.Spawn("Tank", {}, 0);
  // One virtual second of 15 KB calls, 200 a second: 3 MB against 256 KiB a second (512 KiB at once).
  for (int ms = 0; ms < 1000; ++ms) {
    if (ms % 5 == 0) {
      // The client does not hold back calls itself: every one is accepted here, and the cut is
      // made by the server.
      ASSERT_TRUE(a.conn.Rpc(tank, "RPC_Flood", wire::RpcTarget::Others, Payload(15)));
    }
    Pump(1);
  }
  Pump(50);
  const std::size_t passed = b.Of<RpcEvent>().size();
  // 512 KiB at once and 256 KiB over the second: 768 KiB of 15 KB calls.
  EXPECT_NEAR(static_cast<double>(passed), 768.0 * 1024 / 15'000, 3.0);
  // Each of the 200 calls either arrived or was counted as throttled; none may vanish uncounted.
  EXPECT_EQ(server_.Stats().throttled, 200 - passed);
  ASSERT_EQ(a.Of<RequestFailedEvent>().size(), 1u);
  EXPECT_EQ(a.Of<RequestFailedEvent>()[0].code, wire::ErrorCode::RateLimited);

  // Slowed down, its calls pass again.
  net_.Advance(1500);
  ASSERT_TRUE(a.conn.Rpc(tank, "RPC_Small", wire::RpcTarget::Others, {int32_t{1}}));
  ASSERT_TRUE(PumpUntil([&] { return b.Of<RpcEvent>().size() == passed + 1; }));
}

TEST_F(RoomServerLimitsTest, APlayerThatDoesNotKeepUpIsDroppedWithItsCauseAndTheRoomGoesOn) {
  Client& a = Create("A", "Oda");
  Client& b = Join("B", "Oda");
  Client& slow = Join("Yavaş", "Oda");
  const int32_t tank = a.conn.Spawn("Tank", {}, 0);
  // The slow one reads every 3 s; A sends 244 KiB a second, within its rate, so 512 KiB wait for it.
  slow.silent = true;
  bool dropped = false;
  for (int ms = 0; ms < 60'000 && !dropped; ++ms) {
    // 4,000 bytes every 16 ms are 250,000 a second. Over a 3 s pause that makes 732 KiB, more than
    // the 512 KiB the queue may hold.
    if (ms % 16 == 0) a.conn.Rpc(tank, "RPC_Data", wire::RpcTarget::Others, Payload(4));
    // Pump skips a silent client, so it is polled by hand here. That keeps it from being a dead
    // peer: it has to be dropped for its queue and not for the timeout.
    if (ms % 3000 == 0) {
      slow.conn.Poll();
      RoomEvent ev;
      while (slow.conn.NextEvent(ev)) slow.events.push_back(std::move(ev));
    }
    Pump(1);
    dropped = server_.Stats().tooSlow > 0;
  }
  ASSERT_TRUE(dropped);
  // Shows that A stayed within its rate, so the drop is due to the reader alone.
  EXPECT_EQ(server_.Stats().throttled, 0u);
  slow.silent = false;
  ASSERT_TRUE(PumpUntil([&] { return slow.Has<DisconnectedEvent>(); }));
  EXPECT_EQ(slow.Of<DisconnectedEvent>()[0].cause, wire::DisconnectCause::TooSlow);
  ASSERT_TRUE(PumpUntil([&] { return b.Has<PlayerLeftEvent>(); }));
  EXPECT_EQ(b.Of<PlayerLeftEvent>()[0].player.nick, "Yavaş");
  EXPECT_TRUE(b.conn.InRoom());
}

TEST_F(RoomServerHostileTest, ActorNumbersNeverRunOutInALongLivedRoom) {
  Client& host = Create("A", "Oda");
  Client& guest = Connect("B");
  std::set<int32_t> seen;
  // More cycles than there are actor numbers, so the room survives only if the numbers of players
  // who left are used again.
  for (int cycle = 0; cycle < wire::kMaxActorNumber + 10; ++cycle) {
    ASSERT_TRUE(guest.conn.JoinRoom("Oda"));
    ASSERT_TRUE(PumpUntil([&] { return guest.conn.InRoom() || guest.Has<JoinRoomFailedEvent>(); }, 50)) << cycle;
    ASSERT_FALSE(guest.Has<JoinRoomFailedEvent>()) << "locked after " << cycle << " cycles";
    const int32_t actor = guest.conn.Actor();
    ASSERT_GE(actor, 2);
    ASSERT_LE(actor, wire::kMaxActorNumber);
    ASSERT_NE(actor, host.conn.Actor());
    seen.insert(actor);
    ASSERT_TRUE(guest.conn.LeaveRoom());
    ASSERT_TRUE(PumpUntil([&] { return !guest.conn.InRoom(); }, 50));
  }
  // The host keeps 1, so the guest must have had every number from 2 to the maximum. A server that
  // gave out the lowest free number would hand out 2 each time, and the set would hold one entry.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(wire::kMaxActorNumber - 1));
  EXPECT_TRUE(host.conn.IsHost());
}

// Log lines of the room server, as written.
class LogCapture {
 public:
  LogCapture() : old_(spdlog::default_logger()) {
    auto logger = std::make_shared<spdlog::logger>("capture", std::make_shared<spdlog::sinks::ostream_sink_mt>(out_));
    spdlog::set_default_logger(logger);
  }
  // The sink writes into out_ by reference, so the old logger has to be back before out_ is
  // destroyed. The destructor body runs before the members go, which ensures that.
  ~LogCapture() { spdlog::set_default_logger(old_); }
  std::string Text() const { return out_.str(); }

 private:
  std::ostringstream out_;
  std::shared_ptr<spdlog::logger> old_;
};

server::RoomServerConfig Logged() {
  server::RoomServerConfig cfg = RoomFixture::DefaultConfig();
  cfg.logEvents = true;
  return cfg;
}

class RoomServerLogTest : public RoomServerHostileTest {
 protected:
  RoomServerLogTest() : RoomServerHostileTest(Logged()) {}
  // Being a member of the derived class, it is built after the server has started and destroyed
  // before the server is, so the text holds neither start nor shutdown lines.
  LogCapture log_;
};

TEST_F(RoomServerLogTest, NamesCannotEndALogLineOrForgeAnother) {
  Client& a = Create("A\nroom 'X': created by 'admin'", "Oda\r\n\x1b[2J\\");
  a.conn.LoadScene("War\nforged");
  Pump(5);
  const std::string text = log_.Text();
  ASSERT_NE(text.find("A\\nroom 'X'"), std::string::npos) << text;
  // Control characters appear as visible escapes and a backslash is doubled, so a name that really
  // contains the two characters \n cannot be mistaken for an escaped line break.
  EXPECT_NE(text.find("Oda\\r\\n\\x1b[2J\\\\"), std::string::npos) << text;
  EXPECT_NE(text.find("War\\nforged"), std::string::npos) << text;
  // Every line is one of ours: it starts with the logger's own time stamp.
  std::istringstream lines(text);
  // rfind with position 0 tests for a prefix. Had a line break of a name got through, the next
  // line would start with the name's own text instead of "[".
  for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("[", 0), 0u) << line;
}

TEST(RoomServerPacketCapTest, AMessageOverThePacketCapIsLoggedCountedAndNotSent) {
  MemoryNetwork net;
  // The cap of 600 bytes is low enough for one 1000-byte string to pass it, while the messages for
  // connecting and joining still fit. The fixture sets no cap, so the server is put together by
  // hand here.
  MemoryServerTransport transport(net, 600);
  server::RoomServerConfig cfg = RoomFixture::DefaultConfig();
  server::RoomServer srv(cfg, transport);
  std::string error;
  ASSERT_TRUE(srv.Start(error)) << error;
  Client a(net), b(net);
  std::vector<Client*> both = {&a, &b};
  const auto pump = [&](int steps) {
    for (int i = 0; i < steps; ++i) {
      srv.Poll(0);
      for (Client* c : both) {
        c->conn.Poll();
        RoomEvent ev;
        while (c->conn.NextEvent(ev)) c->events.push_back(std::move(ev));
      }
      net.Advance(1);
    }
  };
  ASSERT_TRUE(a.conn.Connect("127.0.0.1", kPort, "1.0", "A", error));
  ASSERT_TRUE(b.conn.Connect("127.0.0.1", kPort, "1.0", "B", error));
  pump(5);
  a.conn.CreateRoom("Oda");
  pump(5);
  b.conn.JoinRoom("Oda");
  pump(5);
  ASSERT_TRUE(b.conn.InRoom());
  const int32_t tank = a.conn.Spawn("Tank", {}, 0);
  // Capturing starts only now, so the text covers just the two calls. logEvents is off in this
  // config, which shows that the line about an oversized message does not depend on it.
  LogCapture log;
  a.conn.Rpc(tank, "RPC_Big", wire::RpcTarget::Others, {std::string(1000, 'x')});
  a.conn.Rpc(tank, "RPC_Small", wire::RpcTarget::Others, {int32_t{1}});
  pump(5);
  EXPECT_EQ(srv.Stats().oversized, 1u);
  // Only the first digit of the size is matched: the string's 1000 bytes plus the other fields
  // make a thousand and some.
  EXPECT_NE(log.Text().find("Rpc message of 1"), std::string::npos) << log.Text();
  // The small call was sent after the big one and still arrives, so the dropped message neither
  // blocks the channel nor closes the connection.
  ASSERT_EQ(b.Of<RpcEvent>().size(), 1u);
  EXPECT_EQ(b.Of<RpcEvent>()[0].rpc.name, "RPC_Small");
}

}  // namespace
}  // namespace zirh::testing_room
