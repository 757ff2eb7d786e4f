// An offline machine with a little scenery for AI units: targets, walls and bushes as bare
// colliders, and units spawned from the project's templates over the room service.
#pragma once

#include <string>

#include "ai/enemy_tank.h"
#include "game/game_fixture.h"
#include "platform/physics/circle_collider_2d.h"

namespace zirh::test {

struct AiFixture : GameFixture {
  // A fresh machine with a fresh trace, for tables of cases that each start anew.
  World& Start(const std::string& scene = {}) {
    trace.clear();
    return GameFixture::Start(scene);
  }
  // A match controller of the machine's own, without a view: the counts change locally.
  GameManager& AddManager() { return world->CreateObject("GameManager").AddComponent<GameManager>(); }
  // A collider on a layer with a tag, standing still at a point.
  GameObject& Thing(Vec2 at, const std::string& tag, const std::string& layer, float radius = 0.45f,
                    bool trigger = false) {
    GameObject& o = world->CreateObject(tag.empty() ? layer : tag);
    o.tag = tag;
    o.layer = world->content().NameToLayer(layer);
    o.transform().SetPosition(Vec3(at));
    auto& collider = o.AddComponent<CircleCollider2D>();
    collider.isTrigger = trigger;
    collider.SetRadius(radius);
    return o;
  }
  GameObject& Player(Vec2 at) { return Thing(at, "Player", "Player"); }
  GameObject& Wall(Vec2 at) { return Thing(at, "", "Wall", 0.55f); }
  GameObject& Bush(Vec2 at) { return Thing(at, "Bush", "Bush", 0.6f, true); }
  GameObject& Point(Vec2 at) {
    GameObject& o = world->CreateObject("Point");
    o.transform().SetPosition(Vec3(at));
    return o;
  }

  // An enemy tank facing up, spawned as its owner would; it starts on the next frame.
  EnemyTank& Enemy(Vec2 at = {}, const std::string& templateName = "Lvl 1 Enemy") {
    GameObject* o = RoomService::Of(*world).Instantiate(templateName, Vec3(at), 0);
    EXPECT_NE(o, nullptr) << templateName;
    auto& tank = *o->GetComponent<EnemyTank>();
    tank.canPlaceMine = false;  // a test that wants its mine asks for it
    return tank;
  }

  // The times of the spawns of a template, in order.
  std::vector<double> SpawnTimes(const std::string& templateName) const {
    std::vector<double> out;
    for (auto& e : Spawns(templateName)) out.push_back(e["t"].get<double>());
    return out;
  }
  int Calls(const std::string& name) const {
    int n = 0;
    for (auto& e : trace) n += e["event"] == "rpc" && e["name"] == name;
    return n;
  }
};

}  // namespace zirh::test
