// RoomAccounts: which account each player of the room plays with, by actor number. Every
// machine's player manager carries its account's user id in its spawn data, so the room's boards
// read the records of exactly the room's players, two accounts with one nick name included.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace zirh {

class World;

struct RoomAccounts {
  std::map<int, std::string> userIdOfActor;

  static void Register(World& world, int actor, const std::string& userId);
  // The user ids of the players now in the room, in the room's player order; players without a
  // known account are left out.
  static std::vector<std::string> OfRoomPlayers(World& world);
};

}  // namespace zirh
