// Little-endian field writer.
#include "platform/net/wire/wire_writer.h"

#include <bit>
#include <cstring>

namespace zirh::wire {

void WireWriter::U16(uint16_t v) {
  // The cast keeps only the low eight bits, so 0x1234 goes out as 0x34, then 0x12.
  out_.push_back(static_cast<uint8_t>(v));
  out_.push_back(static_cast<uint8_t>(v >> 8));
}

void WireWriter::U32(uint32_t v) {
  for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void WireWriter::U64(uint64_t v) {
  for (int i = 0; i < 8; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Copies the bit pattern instead of converting the number: 1.0f is 0x3F800000, written as 00 00 80
// 3F.
void WireWriter::F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
void WireWriter::F64(double v) { U64(std::bit_cast<uint64_t>(v)); }

void WireWriter::String(std::string_view s) {
  // Longer input is cut to 65535 bytes, so the u16 count always matches the bytes that follow it.
  const std::size_t n = s.size() > 0xFFFF ? 0xFFFF : s.size();
  U16(static_cast<uint16_t>(n));
  out_.insert(out_.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
}

void WireWriter::Vec3(const WireVec3& v) {
  F32(v.x);
  F32(v.y);
  F32(v.z);
}

void WireWriter::Value(const WireValue& v) {
  U8(static_cast<uint8_t>(v.index()));
  // Each alternative needs its own case, since without one only the tag byte would be written.
  switch (v.index()) {
    case 0: I32(std::get<0>(v)); break;
    case 1: F32(std::get<1>(v)); break;
    case 2: Bool(std::get<2>(v)); break;
    case 3: String(std::get<3>(v)); break;
    case 4: Vec3(std::get<4>(v)); break;
  }
}

void WireWriter::PatchU32(std::size_t offset, uint32_t v) {
  // Indexing does not grow the buffer, so offset + 3 must already be below Size().
  for (int i = 0; i < 4; ++i) out_[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace zirh::wire
