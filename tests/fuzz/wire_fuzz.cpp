// libFuzzer target: the wire decoder must take any bytes without crashing or reading past them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/net/wire/wire_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zirh::wire;
  // A copy of exactly `size` bytes, so ASan sees any read past the end.
  const std::vector<uint8_t> bytes(data, data + size);
  Message m;
  if (Decode(bytes, m, kMaxServerMessageBytes) != DecodeStatus::Ok) return 0;
  // What decodes must encode back to the same bytes: nothing is lost or invented on the way.
  std::vector<uint8_t> again;
  Encode(m, again);
  if (again != bytes) __builtin_trap();
  return 0;
}
