// Room membership, host hand-over and the kept spawns.
#include "room/room.h"

#include <algorithm>

namespace zirh::server {

// Keeps one room's state in memory and sends nothing itself. Members stay in join order, which
// decides who inherits the host role, and actor numbers tie members to the view ids they may spawn
// under. Kept spawns live in three maps, by spawn order, by view id and as usage per owner, which
// have to change together. Callers check Full before AddMember, and take a leaver's spawns before
// its number can be given out again.
Room::Room(std::string name, uint16_t maxPlayers, bool open, SpawnLimits limits)
    : name_(std::move(name)), maxPlayers_(maxPlayers), open_(open), limits_(limits) {}

bool Room::Full() const {
  return members_.size() >= maxPlayers_ || members_.size() >= static_cast<std::size_t>(wire::kMaxActorNumber);
}

wire::RoomInfo Room::Info() const {
  return {name_, open_, static_cast<uint16_t>(members_.size()), maxPlayers_, false};
}

int32_t Room::AddMember(PeerId peer, std::string nick) {
  int32_t actor;
  if (nextActor_ <= wire::kMaxActorNumber) {
    actor = nextActor_++;
  } else {
    // Once the numbers have run out, a room that is not Full has fewer than kMaxActorNumber
    // members, so at least one freed number is waiting. On a full room the deque could be empty.
    actor = freedActors_.front();
    freedActors_.pop_front();
  }
  members_.push_back({peer, actor, std::move(nick)});
  if (host_ == 0) host_ = actor;
  return actor;
}

bool Room::RemoveMember(int32_t actor) {
  if (std::erase_if(members_, [&](const RoomMember& m) { return m.actor == actor; }) > 0) freedActors_.push_back(actor);
  if (host_ != actor) return false;
  host_ = members_.empty() ? 0 : members_.front().actor;
  // Also false when the last member leaves, since the role is then vacant and nobody has to be
  // told.
  return host_ != 0;
}

int32_t Room::OwnerOf(int32_t viewId) const {
  if (viewId <= 0) return 0;
  if (viewId < wire::kActorViewRange) return removedSceneViews_.contains(viewId) ? 0 : host_;
  auto it = spawnOrderOf_.find(viewId);
  return it == spawnOrderOf_.end() ? 0 : spawns_.at(it->second).spawn.owner;
}

bool Room::IsSpawnIdOf(int32_t viewId, int32_t actor) const {
  // With a range of R, actor 3 may use 3R + 1 to 4R - 1; 3R itself is refused.
  return viewId / wire::kActorViewRange == actor && viewId % wire::kActorViewRange != 0;
}

Room::Keeping Room::KeepSpawn(wire::Spawn spawn, std::size_t bytes) {
  if (spawnOrderOf_.contains(spawn.viewId)) return Keeping::IdInUse;
  Usage& use = usage_[spawn.owner];
  if (use.count + 1 > limits_.count || use.bytes + bytes > limits_.bytes) return Keeping::OverLimit;
  ++use.count;
  use.bytes += bytes;
  const uint64_t order = nextSpawnOrder_++;
  spawnOrderOf_[spawn.viewId] = order;
  spawns_.emplace(order, Kept{std::move(spawn), bytes});
  return Keeping::Kept;
}

// Erasing from spawns_ is left to the caller, because `kept` refers into that map and is read
// until the end here.
void Room::Forget(const Kept& kept) {
  spawnOrderOf_.erase(kept.spawn.viewId);
  auto use = usage_.find(kept.spawn.owner);
  if (use == usage_.end()) return;
  --use->second.count;
  use->second.bytes -= kept.bytes;
  if (use->second.count == 0) usage_.erase(use);
}

Room::Removal Room::Remove(int32_t viewId, int32_t byActor) {
  const int32_t owner = OwnerOf(viewId);
  if (owner == 0) return Removal::Unknown;
  if (byActor != owner && byActor != host_) return Removal::NotAllowed;
  if (viewId < wire::kActorViewRange) {
    removedSceneViews_.insert(viewId);
    return Removal::Removed;
  }
  auto kept = spawns_.find(spawnOrderOf_.at(viewId));
  Forget(kept->second);
  spawns_.erase(kept);
  return Removal::Removed;
}

std::vector<int32_t> Room::TakeSpawnsOf(int32_t actor) {
  std::vector<int32_t> ids;
  for (auto it = spawns_.begin(); it != spawns_.end();) {
    if (it->second.spawn.owner != actor) {
      ++it;
      continue;
    }
    ids.push_back(it->second.spawn.viewId);
    Forget(it->second);
    it = spawns_.erase(it);
  }
  return ids;
}

std::vector<const wire::Spawn*> Room::KeptSpawns() const {
  std::vector<const wire::Spawn*> out;
  out.reserve(spawns_.size());
  for (const auto& [order, kept] : spawns_) out.push_back(&kept.spawn);
  return out;
}

void Room::LoadScene(std::string scene) {
  scene_ = std::move(scene);
  spawns_.clear();
  spawnOrderOf_.clear();
  usage_.clear();
  removedSceneViews_.clear();
}

}  // namespace zirh::server
