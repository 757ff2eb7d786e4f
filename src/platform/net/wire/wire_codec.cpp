// Encoding and decoding of whole messages: the header, then the body as the message's layout says.
#include "platform/net/wire/wire_codec.h"

#include <array>
#include <type_traits>
#include <utility>

#include "platform/net/wire/wire_reader.h"
#include "platform/net/wire/wire_writer.h"

namespace zirh::wire {
namespace {

// Writes the type byte, a provisional length and the body in one pass, then goes back to fill in
// the length. For a body of 4 bytes, `out` ends at 9 bytes and 9 - 5 = 4 goes into the length
// field.
template <class T> void EncodeBody(const T& message, std::vector<uint8_t>& out) {
  out.clear();
  WireWriter w(out);
  w.U8(static_cast<uint8_t>(T::kType));
  // Holds the place of the body length, which is not known until the layout has written its texts
  // and lists.
  w.U32(0);
  T::Layout::Write(w, message);
  // Offset 1 is just past the type byte. The header is subtracted because Decode compares this
  // length with the bytes after the header.
  w.PatchU32(1, static_cast<uint32_t>(out.size() - kHeaderBytes));
}

using Decoder = void (*)(WireReader&, Message&);

// A read that fails leaves the reason in the reader, which Decode turns into a status.
template <class T> void DecodeInto(WireReader& r, Message& out) { T::Layout::Read(r, out.emplace<T>()); }

// Calls `f` once for each alternative of the Message variant, in order. The type is passed as a
// template argument, so `f` must be a templated lambda without parameters.
template <class F> constexpr void ForEachMessage(F&& f) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (f.template operator()<std::variant_alternative_t<I, Message>>(), ...);
  }(std::make_index_sequence<std::variant_size_v<Message>>{});
}

// Counts the structs that claim each type byte. A gap leaves 0 and two structs sharing a type give
// 2, and both fail, as does a struct using type 0 or one past the last.
constexpr bool EachTypeHasOneMessage() {
  std::array<int, 256> structs{};
  ForEachMessage([&]<class T>() { ++structs[static_cast<uint8_t>(T::kType)]; });
  for (std::size_t type = 0; type < structs.size(); ++type)
    if (structs[type] != (type >= 1 && type <= kLastMessageType ? 1 : 0)) return false;
  return true;
}
// Without this check, two structs with the same type would compile and the later one would
// silently replace the earlier in kDecoders.
static_assert(EachTypeHasOneMessage(), "each message type from 1 to the last needs exactly one message struct");

// The decoder of each message type, by its type byte.
constexpr std::array<Decoder, 256> kDecoders = [] {
  std::array<Decoder, 256> table{};
  // Bytes that no message claims keep a null entry, which Decode and PeekType take as an unknown
  // type. With 256 entries, any byte can index the table without a range check.
  ForEachMessage([&]<class T>() { table[static_cast<uint8_t>(T::kType)] = &DecodeInto<T>; });
  return table;
}();

}  // namespace

void Encode(const Message& message, std::vector<uint8_t>& out) {
  std::visit([&](const auto& m) { EncodeBody(m, out); }, message);
}

void Encode(const TransformSync& message, std::vector<uint8_t>& out) { EncodeBody(message, out); }
void Encode(const Rpc& message, std::vector<uint8_t>& out) { EncodeBody(message, out); }
void Encode(const Spawn& message, std::vector<uint8_t>& out) { EncodeBody(message, out); }

MessageType TypeOf(const Message& message) {
  // `m` is a reference to const, so its type must be stripped to the plain struct before kType can
  // be named.
  return std::visit([](const auto& m) { return std::remove_cvref_t<decltype(m)>::kType; }, message);
}

// Looks at the first byte alone, so true does not mean that the rest will decode. On false, `type`
// is left as it was.
bool PeekType(std::span<const uint8_t> bytes, MessageType& type) {
  if (bytes.empty() || kDecoders[bytes[0]] == nullptr) return false;
  type = static_cast<MessageType>(bytes[0]);
  return true;
}

// Statuses returned before the decoder runs leave `out` untouched. Once it runs, `out` already
// holds a new message of the decoded type, perhaps only partly filled, so its contents count only
// when the status is Ok.
DecodeStatus Decode(std::span<const uint8_t> bytes, Message& out, std::size_t maxBytes) {
  if (bytes.size() > maxBytes) return DecodeStatus::TooLarge;
  if (bytes.size() < kHeaderBytes) return DecodeStatus::TooShort;
  WireReader header(bytes.first(kHeaderBytes));
  uint8_t type;
  uint32_t bodyLength;
  // These two results can go unchecked: the size test above guarantees the five bytes they read.
  header.U8(type);
  header.U32(bodyLength);
  const Decoder decode = kDecoders[type];
  if (decode == nullptr) return DecodeStatus::UnknownType;
  // A 12-byte packet must declare 7. The subtraction cannot wrap, since shorter input has already
  // returned.
  if (bodyLength != bytes.size() - kHeaderBytes) return DecodeStatus::LengthMismatch;

  WireReader r(bytes.subspan(kHeaderBytes));
  decode(r, out);
  switch (r.Error()) {
    case ReadError::None: break;
    case ReadError::Truncated: return DecodeStatus::Truncated;
    case ReadError::TooLong: return DecodeStatus::TooLong;
    case ReadError::BadValue: return DecodeStatus::BadValue;
  }
  // A matching length does not prove that the layout used the whole body: 6 bytes under a layout
  // that reads 4 leave 2 over.
  return r.Remaining() == 0 ? DecodeStatus::Ok : DecodeStatus::TrailingBytes;
}

const char* DecodeStatusName(DecodeStatus status) {
  switch (status) {
    case DecodeStatus::Ok: return "ok";
    case DecodeStatus::TooShort: return "shorter than a header";
    case DecodeStatus::UnknownType: return "unknown message type";
    case DecodeStatus::LengthMismatch: return "body length does not match the packet";
    case DecodeStatus::Truncated: return "field runs past the end";
    case DecodeStatus::TooLong: return "string or list over its bound";
    case DecodeStatus::BadValue: return "invalid value";
    case DecodeStatus::TrailingBytes: return "bytes after the message";
    case DecodeStatus::TooLarge: return "message too large";
  }
  return "?";
}

const char* MessageTypeName(MessageType type) {
  // Indexed by the numeric type, from 0 to 20, so the order must follow MessageType. Raising
  // kLastMessageType needs a name added here, or the lookup would run past the table.
  static const char* const names[] = {"?", "Hello", "Welcome", "Refuse", "JoinLobby", "RoomList", "CreateRoom",
                                      "JoinRoom", "LeaveRoom", "Joined", "Left", "PlayerEntered", "PlayerLeft",
                                      "HostChanged", "RoomOpen", "Spawn", "Remove", "Rpc", "LoadScene",
                                      "TransformSync", "Error"};
  const auto i = static_cast<uint8_t>(type);
  return i <= kLastMessageType ? names[i] : "?";
}

const char* DisconnectCauseName(DisconnectCause cause) {
  static const char* const names[] = {"none", "server full", "bad version", "bad nick name", "protocol error",
                                      "server shutdown", "client left", "timed out", "connect failed"};
  const auto i = static_cast<uint8_t>(cause);
  return i <= kLastDisconnectCause ? names[i] : "?";
}

const char* ErrorCodeName(ErrorCode code) {
  static const char* const names[] = {"none", "name in use", "bad room name", "room not found", "room closed",
                                      "room full", "already in room", "not in room", "not host", "not allowed",
                                      "bad view id"};
  // Keeps 16 bits so that large codes do not wrap onto a valid name: cut to 8 bits, 257 would
  // become 1, "name in use".
  const auto i = static_cast<uint16_t>(code);
  return i <= kLastErrorCode ? names[i] : "?";
}

}  // namespace zirh::wire
