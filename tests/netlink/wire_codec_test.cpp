// The wire codec: every message survives a round trip; broken bytes fail with a status, never a crash.
#include "platform/net/wire/wire_codec.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/net/wire/wire_writer.h"

namespace zirh::wire {
namespace {

// One filled-in instance of every message type, in type order.
std::vector<Message> Samples() {
  // One int, float, bool, string and vector, shared by Spawn and Rpc, so a list of mixed types is
  // encoded. The Turkish letters take more than one byte, which would expose a length counted in
  // letters.
  const std::vector<WireValue> values = {int32_t{-7}, 1.5f, true, std::string("Düşman Tankı"), WireVec3{1, -2, 3}};
  return {
      Hello{kProtocolVersion, "1.2", "Oyuncu"},
      Welcome{"Oyuncu"},
      Refuse{DisconnectCause::ServerFull, "dolu"},
      JoinLobby{},
      RoomList{true, {{"Oda", true, 2, 4, false}, {"Eski", false, 0, 4, true}}},
      CreateRoom{"Oda", 4, false},
      JoinRoom{"Oda"},
      LeaveRoom{},
      Joined{"Oda", 2, 1, true, 4, {{1, "A"}, {2, "B"}}, "War", {3, 9}, 2, true},
      Left{},
      PlayerEntered{{3, "Çağrı"}},
      PlayerLeft{3},
      HostChanged{2},
      RoomOpen{false},
      Spawn{"PlayerManager", 2'000'001, 2, {1, 2, 3}, 90, values},
      Remove{2'000'001},
      Rpc{2'000'001, "RPC_TakeDamage", RpcTarget::Host, 2, values},
      LoadScene{"BaseDefense"},
      TransformSync{2'000'001, {1, 2, 0}, 180, {0.5f, 0, 0}, 12.25},
      Error{MessageType::CreateRoom, ErrorCode::NameInUse, "var"},
  };
}

TEST(WireCodecTest, EveryMessageSurvivesARoundTrip) {
  const auto samples = Samples();
  // A message type added to the variant without a sample here fails at this line, which also keeps
  // the truncation test complete.
  ASSERT_EQ(samples.size(), std::variant_size_v<Message>);
  std::vector<uint8_t> bytes;
  for (const Message& m : samples) {
    Encode(m, bytes);
    // The type byte is the variant's index plus one, so the order of the alternatives in Message
    // is part of the wire format, and 0 names no type. As the buffer is reused, this also shows
    // that Encode starts it afresh.
    EXPECT_EQ(bytes[0], m.index() + 1);
    Message back;
    ASSERT_EQ(Decode(bytes, back), DecodeStatus::Ok) << MessageTypeName(static_cast<MessageType>(m.index() + 1));
    EXPECT_EQ(back, m) << MessageTypeName(static_cast<MessageType>(m.index() + 1));
  }
}

TEST(WireCodecTest, LayoutIsLittleEndianWithALengthPrefixedBody) {
  std::vector<uint8_t> bytes;
  Encode(Message{Remove{0x01020304}}, bytes);
  // The type byte, the body length 4 in four bytes, then 0x01020304 with its low byte first: nine
  // bytes, of which the first five are the header.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{static_cast<uint8_t>(MessageType::Remove), 4, 0, 0, 0, 4, 3, 2, 1}));
}

TEST(WireCodecTest, EveryTruncationAndPaddingIsRefused) {
  std::vector<uint8_t> bytes;
  for (const Message& m : Samples()) {
    Encode(m, bytes);
    Message out;
    // Stops one short of the full size, since the whole message would decode. The status of a
    // plain cut is left open because it depends on whether the header itself is complete.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + n);
      EXPECT_NE(Decode(cut, out), DecodeStatus::Ok) << "cut at " << n;
      // The same cut with the header's length fixed up: now the body itself runs short.
      if (n >= kHeaderBytes) {
        std::vector<uint8_t> relabelled = cut;
        // Offset 1 skips the type byte and lands on the length. A Remove of nine bytes is
        // relabelled at cuts 5 to 8 with lengths 0 to 3. Messages without a body never get here,
        // as their cuts all fall inside the header.
        WireWriter(relabelled).PatchU32(1, static_cast<uint32_t>(n - kHeaderBytes));
        EXPECT_EQ(Decode(relabelled, out), DecodeStatus::Truncated) << "cut at " << n;
      }
    }
    std::vector<uint8_t> padded = bytes;
    padded.push_back(0);
    // The extra byte first disagrees with the length in the header. Once the length counts it, the
    // body is read in full and the byte is left over, which is a different status.
    EXPECT_EQ(Decode(padded, out), DecodeStatus::LengthMismatch);
    WireWriter(padded).PatchU32(1, static_cast<uint32_t>(padded.size() - kHeaderBytes));
    EXPECT_EQ(Decode(padded, out), DecodeStatus::TrailingBytes);
  }
}

// The relay's rewrite lands on the named field whatever the lengths of the texts before it.
TEST(WireCodecTest, RewriteChangesOnlyTheNamedField) {
  const std::vector<WireValue> values = {std::string("Düşman"), int32_t{3}};
  // The text comes before the rewritten field in both messages, so its length moves the field. In
  // an Rpc the sender follows the header (5), the id (4), the text's length (2), the text and the
  // target (1): offset 12 for an empty text, 26 for the 14 letters of RPC_TakeDamage.
  for (const std::string& text : {std::string(), std::string("RPC_TakeDamage"), std::string(kMaxNameBytes, 'x')}) {
    Rpc rpc{2'000'001, text, RpcTarget::Others, 7, values};
    Spawn spawn{text, 2'000'001, 7, {1, 2, 3}, 90, values};
    std::vector<uint8_t> bytes;
    Message back;

    Encode(rpc, bytes);
    // Rewrite gets the message as it was encoded, and the struct is changed afterwards. Comparing
    // the decoded bytes with the changed struct then shows both that the field is new and that the
    // others are untouched.
    Rewrite<&Rpc::sender>(bytes, rpc, -42);
    rpc.sender = -42;
    ASSERT_EQ(Decode(bytes, back), DecodeStatus::Ok);
    EXPECT_EQ(std::get<Rpc>(back), rpc) << text.size();

    Encode(spawn, bytes);
    Rewrite<&Spawn::owner>(bytes, spawn, 5);
    spawn.owner = 5;
    ASSERT_EQ(Decode(bytes, back), DecodeStatus::Ok);
    EXPECT_EQ(std::get<Spawn>(back), spawn) << text.size();
  }
}

// A body built field by field, wrapped in a header of the given type.
std::vector<uint8_t> Frame(MessageType type, const std::function<void(WireWriter&)>& body) {
  std::vector<uint8_t> bytes;
  WireWriter w(bytes);
  w.U8(static_cast<uint8_t>(type));
  // Holds the place of the length, which is known once the body has been written and is patched in
  // below.
  w.U32(0);
  body(w);
  w.PatchU32(1, static_cast<uint32_t>(bytes.size() - kHeaderBytes));
  return bytes;
}

TEST(WireCodecTest, BadFieldsFailWithTheirStatus) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    DecodeStatus status;
  };
  const std::string longNick(kMaxNickBytes + 1, 'x');
  // The table also fixes the order of the checks. One argument too many gives TooLong although no
  // argument bytes follow, so the bound is tested before the values are read. A room count of
  // 60000 with nothing behind it gives Truncated.
  const Case cases[] = {
      {"empty", {}, DecodeStatus::TooShort},
      {"type 0", {0, 0, 0, 0, 0}, DecodeStatus::UnknownType},
      {"type past the last", {kLastMessageType + 1, 0, 0, 0, 0}, DecodeStatus::UnknownType},
      {"length past the end", {static_cast<uint8_t>(MessageType::Remove), 0xFF, 0xFF, 0xFF, 0xFF}, DecodeStatus::LengthMismatch},
      {"bool 2", Frame(MessageType::RoomOpen, [](WireWriter& w) { w.U8(2); }), DecodeStatus::BadValue},
      {"nick over its bound",
       Frame(MessageType::Hello, [&](WireWriter& w) { w.U16(1); w.String("1"); w.String(longNick); }), DecodeStatus::TooLong},
      {"string length past the end",
       Frame(MessageType::JoinRoom, [](WireWriter& w) { w.U16(60); w.U8('a'); }), DecodeStatus::Truncated},
      {"unknown value tag",
       Frame(MessageType::Rpc, [](WireWriter& w) { w.I32(1); w.String("RPC_X"); w.U8(0); w.I32(0); w.U16(1); w.U8(9); w.U8(0); }),
       DecodeStatus::BadValue},
      {"more arguments than allowed",
       Frame(MessageType::Rpc, [](WireWriter& w) { w.I32(1); w.String("RPC_X"); w.U8(0); w.I32(0); w.U16(kMaxValues + 1); }),
       DecodeStatus::TooLong},
      {"list count the bytes cannot hold",
       Frame(MessageType::RoomList, [](WireWriter& w) { w.Bool(true); w.U16(60000); }), DecodeStatus::Truncated},
      {"rpc target past host",
       Frame(MessageType::Rpc, [](WireWriter& w) { w.I32(1); w.String("RPC_X"); w.U8(3); w.I32(0); w.U16(0); }),
       DecodeStatus::BadValue},
      {"unknown error code",
       Frame(MessageType::Error, [](WireWriter& w) { w.U8(6); w.U16(999); w.String(""); }), DecodeStatus::BadValue},
      {"unknown refuse cause", Frame(MessageType::Refuse, [](WireWriter& w) { w.U8(200); w.String(""); }), DecodeStatus::BadValue},
  };
  for (const Case& c : cases) {
    Message out;
    EXPECT_EQ(Decode(c.bytes, out), c.status) << c.what << ": " << DecodeStatusName(Decode(c.bytes, out));
  }
  Message out;
  std::vector<uint8_t> big(kMaxClientMessageBytes + 1, 0);
  // All zeros would also be an unknown type, so TooLarge here means that the size limit is checked
  // before the type byte.
  EXPECT_EQ(Decode(big, out, kMaxClientMessageBytes), DecodeStatus::TooLarge);
}

}  // namespace
}  // namespace zirh::wire
