// Cutting room lists and joins into parts below the packet cap; sizes come from the layouts.
#include "room/message_parts.h"

#include <algorithm>
#include <cstddef>

#include "platform/net/wire/wire_codec.h"

namespace zirh::server {
namespace {

// A layout's fewest bytes count each text as its length prefix alone; add the text.
std::size_t Bytes(const wire::RoomInfo& r) { return wire::RoomInfo::Layout::kMinBytes + r.name.size(); }
std::size_t Bytes(const wire::Player& p) { return wire::Player::Layout::kMinBytes + p.nick.size(); }
constexpr std::size_t kViewBytes = sizeof(int32_t);

}  // namespace

std::vector<wire::RoomList> RoomListParts(wire::RoomList list, std::size_t maxBytes) {
  constexpr std::size_t overhead = wire::kHeaderBytes + wire::RoomList::Layout::kMinBytes;
  std::vector<wire::RoomList> parts;
  std::size_t next = 0;
  do {
    wire::RoomList part{parts.empty() && list.full, {}};
    std::size_t used = overhead;
    // Every part takes at least one room, so the loop ends however small maxBytes is.
    while (next < list.rooms.size() && part.rooms.size() < wire::kMaxListCount &&
           (part.rooms.empty() || used + Bytes(list.rooms[next]) <= maxBytes)) {
      used += Bytes(list.rooms[next]);
      part.rooms.push_back(std::move(list.rooms[next++]));
    }
    parts.push_back(std::move(part));
  } while (next < list.rooms.size());
  return parts;
}

JoinMessages JoinParts(wire::Joined joined, std::size_t maxBytes) {
  const std::size_t joinedOverhead =
      wire::kHeaderBytes + wire::Joined::Layout::kMinBytes + joined.room.size() + joined.scene.size();
  constexpr std::size_t partOverhead = wire::kHeaderBytes + wire::JoinedPart::Layout::kMinBytes;
  auto& players = joined.players;
  auto& views = joined.removedSceneViews;
  std::size_t listBytes = views.size() * kViewBytes;
  for (const wire::Player& p : players) listBytes += Bytes(p);

  // Parts take from the front (players first, then views) until the rest fits the Joined.
  JoinMessages out;
  std::size_t p = 0, v = 0;
  const auto restFits = [&] {
    return joinedOverhead + listBytes <= maxBytes && players.size() - p <= wire::kMaxListCount &&
           views.size() - v <= wire::kMaxListCount;
  };
  while (!restFits() && (p < players.size() || v < views.size())) {
    wire::JoinedPart part;
    std::size_t used = partOverhead;
    // At least one element a part, so the loop ends however small maxBytes is.
    while (p < players.size() && part.players.size() < wire::kMaxListCount &&
           (part.players.empty() || used + Bytes(players[p]) <= maxBytes)) {
      used += Bytes(players[p]);
      part.players.push_back(std::move(players[p++]));
    }
    if (p == players.size()) {
      const std::size_t room = used < maxBytes ? (maxBytes - used) / kViewBytes : 0;
      const std::size_t n = std::min({views.size() - v, wire::kMaxListCount, std::max<std::size_t>(room, 1)});
      part.removedSceneViews.assign(views.begin() + static_cast<std::ptrdiff_t>(v),
                                    views.begin() + static_cast<std::ptrdiff_t>(v + n));
      v += n;
      used += n * kViewBytes;
    }
    listBytes -= used - partOverhead;
    out.parts.push_back(std::move(part));
  }
  players.erase(players.begin(), players.begin() + static_cast<std::ptrdiff_t>(p));
  views.erase(views.begin(), views.begin() + static_cast<std::ptrdiff_t>(v));
  out.joined = std::move(joined);
  return out;
}

}  // namespace zirh::server
