// Bounds-checked little-endian field reader.
#include "platform/net/wire/wire_reader.h"

#include <bit>

namespace zirh::wire {

// Keeps the first error, so the reported cause is the one that stopped the decoding and not a
// later consequence.
void WireReader::Fail(ReadError e) {
  if (error_ == ReadError::None) error_ = e;
}

// Every read gets its bytes here. A refused request moves nothing, and pos_ never passes the end,
// so Remaining() cannot wrap. Comparing `n` with what is left also avoids an overflow in pos_ + n.
bool WireReader::Take(std::size_t n, const uint8_t*& p) {
  if (!Ok()) return false;
  if (n > Remaining()) {
    Fail(ReadError::Truncated);
    return false;
  }
  p = bytes_.data() + pos_;
  pos_ += n;
  return true;
}

bool WireReader::U8(uint8_t& v) {
  const uint8_t* p;
  if (!Take(1, p)) return false;
  v = p[0];
  return true;
}

bool WireReader::U16(uint16_t& v) {
  const uint8_t* p;
  if (!Take(2, p)) return false;
  v = static_cast<uint16_t>(p[0] | (p[1] << 8));
  return true;
}

bool WireReader::U32(uint32_t& v) {
  const uint8_t* p;
  if (!Take(4, p)) return false;
  v = 0;
  // Low byte first: 01 02 00 00 gives 1 + 512 = 513. The cast comes before the shift because a
  // byte of 0x80 or more, promoted to int, would reach the sign bit.
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return true;
}

bool WireReader::U64(uint64_t& v) {
  const uint8_t* p;
  if (!Take(8, p)) return false;
  v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return true;
}

bool WireReader::I32(int32_t& v) {
  uint32_t u;
  if (!U32(u)) return false;
  v = static_cast<int32_t>(u);
  return true;
}

bool WireReader::F32(float& v) {
  uint32_t u;
  if (!U32(u)) return false;
  // Takes over the bit pattern without converting the number: 0x3F800000 becomes 1.0f.
  v = std::bit_cast<float>(u);
  return true;
}

bool WireReader::F64(double& v) {
  uint64_t u;
  if (!U64(u)) return false;
  v = std::bit_cast<double>(u);
  return true;
}

bool WireReader::Bool(bool& v) {
  uint8_t b;
  if (!U8(b)) return false;
  if (b > 1) {
    Fail(ReadError::BadValue);
    return false;
  }
  v = b == 1;
  return true;
}

bool WireReader::String(std::string& v, std::size_t maxBytes) {
  uint16_t n;
  if (!U16(n)) return false;
  // Tested before the bytes are taken, so an oversized length reports TooLong even when the input
  // is also cut short.
  if (n > maxBytes) {
    Fail(ReadError::TooLong);
    return false;
  }
  const uint8_t* p;
  if (!Take(n, p)) return false;
  v.assign(reinterpret_cast<const char*>(p), n);
  return true;
}

bool WireReader::Vec3(WireVec3& v) { return F32(v.x) && F32(v.y) && F32(v.z); }

// The tag byte picks the type that follows. Each case reads into a local first, so `v` changes
// only when the whole value was read.
bool WireReader::Value(WireValue& v, std::size_t maxStringBytes) {
  uint8_t tag;
  if (!U8(tag)) return false;
  switch (tag) {
    case 0: { int32_t i; if (!I32(i)) return false; v = i; return true; }
    case 1: { float f; if (!F32(f)) return false; v = f; return true; }
    case 2: { bool b; if (!Bool(b)) return false; v = b; return true; }
    case 3: { std::string s; if (!String(s, maxStringBytes)) return false; v = std::move(s); return true; }
    case 4: { WireVec3 w; if (!Vec3(w)) return false; v = w; return true; }
    default: Fail(ReadError::BadValue); return false;
  }
}

// List reading resizes to this count, so it must be bounded first. With 10 bytes left and at least
// 4 per element, 10 / 4 = 2, so a count of 3 fails as Truncated. A minimum of 0 skips that test,
// which would divide by zero.
bool WireReader::Count(std::size_t& n, std::size_t maxCount, std::size_t minBytesEach) {
  uint16_t c;
  if (!U16(c)) return false;
  if (c > maxCount) {
    Fail(ReadError::TooLong);
    return false;
  }
  // Refuse counts the remaining bytes cannot hold before reserving anything for them.
  if (minBytesEach > 0 && c > Remaining() / minBytesEach) {
    Fail(ReadError::Truncated);
    return false;
  }
  n = c;
  return true;
}

}  // namespace zirh::wire
