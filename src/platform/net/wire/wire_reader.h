// Reads little-endian fields from untrusted bytes; every read is bounds-checked.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/net/wire/wire_value.h"

namespace zirh::wire {

enum class ReadError : uint8_t { None, Truncated, TooLong, BadValue };

// Once a read fails the reader stays failed and every later read returns false, so a decoder
// can read a whole message and check once; nothing past the end is ever touched.
class WireReader {
 public:
  explicit WireReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool U8(uint8_t& v);
  bool U16(uint16_t& v);
  bool U32(uint32_t& v);
  bool U64(uint64_t& v);
  bool I32(int32_t& v);
  bool F32(float& v);
  bool F64(double& v);
  bool Bool(bool& v);  // only 0 or 1
  bool String(std::string& v, std::size_t maxBytes);
  bool Vec3(WireVec3& v);
  bool Value(WireValue& v, std::size_t maxStringBytes);
  // A u16 element count, refused above maxCount or when the rest cannot hold minBytesEach per element.
  bool Count(std::size_t& n, std::size_t maxCount, std::size_t minBytesEach);

  std::size_t Remaining() const { return bytes_.size() - pos_; }
  bool Ok() const { return error_ == ReadError::None; }
  ReadError Error() const { return error_; }
  void Fail(ReadError e);

 private:
  bool Take(std::size_t n, const uint8_t*& p);

  std::span<const uint8_t> bytes_;
  std::size_t pos_ = 0;
  ReadError error_ = ReadError::None;
};

}  // namespace zirh::wire
