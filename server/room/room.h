// One room: its members in join order, its host, open flag, scene and the spawns kept for later joiners.
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/net/transport/transport.h"
#include "platform/net/wire/messages.h"

namespace zirh::server {

struct RoomMember {
  PeerId peer = 0;
  int32_t actor = 0;
  std::string nick;
};

// What one member may have kept for later joiners: spawns, and their bytes as sent.
struct SpawnLimits {
  std::size_t count = std::numeric_limits<std::size_t>::max();
  std::size_t bytes = std::numeric_limits<std::size_t>::max();
};

class Room {
 public:
  Room(std::string name, uint16_t maxPlayers, bool open, SpawnLimits limits = {});

  const std::string& Name() const { return name_; }
  bool Open() const { return open_; }
  void SetOpen(bool open) { open_ = open; }
  uint16_t MaxPlayers() const { return maxPlayers_; }
  bool Full() const;
  bool Empty() const { return members_.empty(); }
  int32_t Host() const { return host_; }
  const std::vector<RoomMember>& Members() const { return members_; }
  const std::string& Scene() const { return scene_; }
  wire::RoomInfo Info() const;

  // The new member's actor number; the first member becomes the host. Numbers count up from 1;
  // once kMaxActorNumber is given out, those of members who left are given again, the one free
  // longest first, so a room never runs out and a fresh number is not mistaken for a gone one.
  int32_t AddMember(PeerId peer, std::string nick);
  // Drops the member; when it was the host, the next member in join order is. True if the host changed.
  bool RemoveMember(int32_t actor);

  // Scene objects (ids below kActorViewRange) belong to the host; spawns to their owner; 0 if unknown.
  int32_t OwnerOf(int32_t viewId) const;
  bool IsSpawnIdOf(int32_t viewId, int32_t actor) const;
  enum class Keeping { Kept, IdInUse, OverLimit };
  // `bytes` is the spawn's size as sent; OverLimit when its owner's kept spawns would pass the limits.
  Keeping KeepSpawn(wire::Spawn spawn, std::size_t bytes);
  enum class Removal { Removed, NotAllowed, Unknown };
  Removal Remove(int32_t viewId, int32_t byActor);
  // Forgets every spawn of `actor` and returns their ids in spawn order.
  std::vector<int32_t> TakeSpawnsOf(int32_t actor);
  // Kept spawns in spawn order, for a joiner.
  std::vector<const wire::Spawn*> KeptSpawns() const;
  const std::set<int32_t>& RemovedSceneViews() const { return removedSceneViews_; }
  // The old scene's objects are gone on every machine, so its spawns and removals are forgotten.
  void LoadScene(std::string scene);

 private:
  struct Kept {
    wire::Spawn spawn;
    std::size_t bytes = 0;
  };
  struct Usage {
    std::size_t count = 0;
    std::size_t bytes = 0;
  };
  void Forget(const Kept& kept);

  std::string name_;
  uint16_t maxPlayers_;
  bool open_;
  SpawnLimits limits_;
  std::vector<RoomMember> members_;
  int32_t host_ = 0;
  int32_t nextActor_ = 1;
  std::deque<int32_t> freedActors_;  // numbers of members who left, oldest first
  std::string scene_;
  uint64_t nextSpawnOrder_ = 0;
  std::map<uint64_t, Kept> spawns_;                     // by spawn order
  std::unordered_map<int32_t, uint64_t> spawnOrderOf_;  // view id -> spawn order
  std::unordered_map<int32_t, Usage> usage_;            // kept spawns by owner
  std::set<int32_t> removedSceneViews_;
};

}  // namespace zirh::server
