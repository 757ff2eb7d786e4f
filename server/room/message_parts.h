// Lists the server sends that may not fit one packet (the lobby's rooms, a joiner's players and
// removed scene objects), cut into messages of at most a given size.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/net/wire/messages.h"

namespace zirh::server {

// The list in parts, in order. The first part keeps the list's `full`; the others are changes,
// which a client merges into the same list, so it ends up holding every room.
std::vector<wire::RoomList> RoomListParts(wire::RoomList list, std::size_t maxBytes = wire::kMaxPartBytes);

// A join as JoinedParts carrying the first players and removed scene views, then the Joined
// itself with the rest of each list; no parts when it fits.
struct JoinMessages {
  std::vector<wire::JoinedPart> parts;
  wire::Joined joined;
};
JoinMessages JoinParts(wire::Joined joined, std::size_t maxBytes = wire::kMaxPartBytes);

}  // namespace zirh::server
