// Encodes room protocol messages to bytes and decodes untrusted bytes back, never over-reading.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "platform/net/wire/messages.h"
#include "platform/net/wire/wire_writer.h"

namespace zirh::wire {

// A message is: u8 type, u32 body length, body; all little-endian. The body length must match
// exactly what follows, so truncated and padded packets both fail.
inline constexpr std::size_t kHeaderBytes = 5;

enum class DecodeStatus : uint8_t {
  Ok,
  TooShort,       // fewer bytes than a header
  UnknownType,
  LengthMismatch, // the header's body length is not what follows
  Truncated,      // a field runs past the body
  TooLong,        // a string or list over its bound
  BadValue,       // a bool that is not 0/1, an unknown value tag or enum value
  TrailingBytes,  // the body has bytes after the message
  TooLarge,       // over the size the receiver accepts
};
const char* DecodeStatusName(DecodeStatus status);

// Replaces `out`'s contents with the encoded message (capacity is reused).
void Encode(const Message& message, std::vector<uint8_t>& out);

// Overloads for the hot paths, without building a Message first.
void Encode(const TransformSync& message, std::vector<uint8_t>& out);
void Encode(const Rpc& message, std::vector<uint8_t>& out);
void Encode(const Spawn& message, std::vector<uint8_t>& out);

// Refuses input over maxBytes before reading it.
DecodeStatus Decode(std::span<const uint8_t> bytes, Message& out, std::size_t maxBytes = kMaxServerMessageBytes);

// The type byte of an encoded message without decoding it; false when there is none.
bool PeekType(std::span<const uint8_t> bytes, MessageType& type);

// The type a message travels as.
MessageType TypeOf(const Message& message);

// Overwrites one 32-bit field of an encoded message in place, for a relay that changes only that
// field; `decoded` is the same message decoded, whose earlier fields place it.
template <auto Member>
void Rewrite(std::vector<uint8_t>& encoded, const typename detail::MemberOf<Member>::Message& decoded,
             typename detail::MemberOf<Member>::Type value) {
  static_assert(sizeof(value) == 4 && std::is_arithmetic_v<decltype(value)>, "only 32-bit fields are rewritten");
  using Layout = typename detail::MemberOf<Member>::Message::Layout;
  const std::size_t at = kHeaderBytes + Layout::template OffsetOf<Member>(decoded);
  WireWriter(encoded).PatchU32(at, std::bit_cast<uint32_t>(value));
}

}  // namespace zirh::wire
