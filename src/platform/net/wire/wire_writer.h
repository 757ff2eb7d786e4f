// Appends little-endian fields to a byte buffer.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/net/wire/wire_value.h"

namespace zirh::wire {

class WireWriter {
 public:
  // Writes into `out` after what it already holds; the buffer's capacity is reused.
  explicit WireWriter(std::vector<uint8_t>& out) : out_(out) {}

  void U8(uint8_t v) { out_.push_back(v); }
  void U16(uint16_t v);
  void U32(uint32_t v);
  void U64(uint64_t v);
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v);
  void F64(double v);
  void Bool(bool v) { U8(v ? 1 : 0); }
  // A u16 byte count, then the bytes; the caller keeps strings within their bounds.
  void String(std::string_view s);
  void Vec3(const WireVec3& v);
  void Value(const WireValue& v);

  std::size_t Size() const { return out_.size(); }
  // Overwrites a u32 already written at `offset` (for lengths known only at the end).
  void PatchU32(std::size_t offset, uint32_t v);

 private:
  std::vector<uint8_t>& out_;
};

}  // namespace zirh::wire
