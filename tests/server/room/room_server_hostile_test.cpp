// The room server against hand-made and broken input: dropped, counted, answered, never a crash.
#include <gtest/gtest.h>

#include "platform/net/wire/wire_codec.h"
#include "server/room/room_fixture.h"

namespace zirh::testing_room {
namespace {

// A client that writes whatever bytes the test wants, below RoomConnection's checks.
struct RawClient {
  explicit RawClient(MemoryNetwork& net) : transport(net) {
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
      if (ev.kind == TransportEvent::Kind::Disconnected) closed = true;
      if (ev.kind != TransportEvent::Kind::Received) continue;
      wire::Message m;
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
};

class RoomServerHostileTest : public RoomFixture {
 protected:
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

  EXPECT_EQ(server_.Stats().malformed, broken.size());
  EXPECT_EQ(server_.Stats().rejected, 2u);
  ASSERT_EQ(a.Of<RpcEvent>().size(), 1u);
  EXPECT_EQ(a.Of<RpcEvent>()[0].rpc.sender, 2);  // the server, not the client, names the sender
  EXPECT_FALSE(raw.closed);
}

TEST_F(RoomServerHostileTest, ForgedSendersAndOwnersAreReplacedAndForeignRangesRefused) {
  Client& a = Create("A", "Oda");
  RawClient raw(net_);
  raw.Send(wire::Hello{wire::kProtocolVersion, "1.0", "Sahte"});
  raw.Send(wire::JoinRoom{"Oda"});
  PumpRaw(raw);

  raw.Send(wire::Spawn{"Tank", 1'000'050, 1, {}, 0, {}});  // A's range
  raw.Send(wire::Spawn{"Tank", 2'000'001, 1, {}, 0, {}});  // own range, claiming A owns it
  raw.Send(wire::Spawn{"Tank", 2'000'001, 2, {}, 0, {}});  // same id again
  raw.Send(wire::Spawn{"Tank", 2'000'000, 2, {}, 0, {}});  // n = 0 is nobody's
  raw.Send(wire::Rpc{2'000'001, "RPC_X", wire::RpcTarget::All, 1, {}});
  raw.Send(wire::LoadScene{"War"});                        // not the host
  PumpRaw(raw);

  const auto errors = raw.Of<wire::Error>();
  ASSERT_EQ(errors.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(errors[i].code, wire::ErrorCode::BadViewId);
  EXPECT_EQ(errors[3].code, wire::ErrorCode::NotHost);
  ASSERT_EQ(a.Of<SpawnedEvent>().size(), 1u);
  EXPECT_EQ(a.Of<SpawnedEvent>()[0].spawn.owner, 2);
  ASSERT_EQ(a.Of<RpcEvent>().size(), 1u);
  EXPECT_EQ(a.Of<RpcEvent>()[0].rpc.sender, 2);
  EXPECT_TRUE(a.Of<LoadSceneEvent>().empty());
}

TEST_F(RoomServerHostileTest, ABadFirstMessageClosesTheConnectionWithItsCause) {
  struct Case {
    const char* what;
    wire::Message first;
    wire::DisconnectCause cause;
  };
  const Case cases[] = {
      {"a request before hello", wire::CreateRoom{"Oda", 0, true}, wire::DisconnectCause::ProtocolError},
      {"an empty nick name", wire::Hello{wire::kProtocolVersion, "1.0", ""}, wire::DisconnectCause::BadNick},
      {"another protocol", wire::Hello{wire::kProtocolVersion + 1, "1.0", "A"}, wire::DisconnectCause::BadVersion},
  };
  for (const Case& c : cases) {
    RawClient raw(net_);
    raw.Send(c.first);
    PumpRaw(raw, 5);
    ASSERT_EQ(raw.Of<wire::Refuse>().size(), 1u) << c.what;
    EXPECT_EQ(raw.Of<wire::Refuse>()[0].cause, c.cause) << c.what;
    EXPECT_TRUE(raw.closed) << c.what;
  }
  EXPECT_EQ(server_.Stats().rooms, 0u);
  EXPECT_EQ(server_.Stats().connected, 0u);
}

}  // namespace
}  // namespace zirh::testing_room
