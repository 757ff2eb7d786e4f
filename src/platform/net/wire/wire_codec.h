// Encodes room protocol messages to bytes and decodes untrusted bytes back, never over-reading.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/net/wire/messages.h"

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

}  // namespace zirh::wire
