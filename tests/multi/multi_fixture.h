// Several machines (worlds with the project's content) in one process, on one in-process room
// server over the in-memory network, stepped frame by frame together.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "match/game_manager.h"
#include "platform/net/room_service.h"
#include "platform/net/transport/memory_client_transport.h"
#include "platform/net/transport/memory_network.h"
#include "platform/net/transport/memory_server_transport.h"
#include "platform/net/transport/room_connection.h"
#include "platform/scene/content.h"
#include "platform/scene/world.h"
#include "room/room_server.h"
#include "tests/support/request_pacing.h"

namespace zirh::test {

inline std::shared_ptr<const Content> MultiContent() {
  static std::shared_ptr<const Content> content = Content::Load(ZIRH_SOURCE_DIR "/content");
  return content;
}

// Records the room notifications one machine got.
struct Notifications : RoomCallbacks {
  std::vector<std::string> seen;
  DisconnectCause cause = DisconnectCause::None;
  int joinFailedCode = 0;
  void OnConnectedToMaster() override { seen.push_back("connected"); }
  void OnJoinedRoom() override { seen.push_back("joined"); }
  void OnLeftRoom() override { seen.push_back("left"); }
  void OnJoinRoomFailed(int code, const std::string&) override {
    joinFailedCode = code;
    seen.push_back("join failed");
  }
  void OnCreateRoomFailed(int, const std::string&) override { seen.push_back("create failed"); }
  void OnMasterClientSwitched(const Player& p) override { seen.push_back("host " + std::to_string(p.actorNumber)); }
  void OnPlayerEnteredRoom(const Player& p) override { seen.push_back("entered " + p.nickName); }
  void OnPlayerLeftRoom(const Player& p) override { seen.push_back("left " + std::to_string(p.actorNumber)); }
  void OnDisconnected(DisconnectCause c) override {
    cause = c;
    seen.push_back("disconnected");
  }
  bool Saw(const std::string& s) const { return std::find(seen.begin(), seen.end(), s) != seen.end(); }
};

struct Machine {
  std::unique_ptr<World> world;
  Notifications notes;
  RoomService& room() { return RoomService::Of(*world); }
  GameManager* gm() { return GameManager::Instance(*world); }
  // The first root object carrying a T, optionally owned by the actor.
  template <class T> T* Find(int ownerActor = -1) {
    for (GameObject* o : world->RootObjects())
      if (T* t = o->GetComponent<T>()) {
        auto* view = o->GetComponent<NetworkView>();
        if (ownerActor < 0 || (view && view->ownerActor == ownerActor)) return t;
      }
    return nullptr;
  }
  // This machine's copy of a unit another machine holds: the one with the same view.
  template <class T> T* CopyOf(const T& unit) {
    for (T* t : FindAll<T>())
      if (t->PV && unit.PV && t->PV->ViewID() == unit.PV->ViewID()) return t;
    return nullptr;
  }
  template <class T> std::vector<T*> FindAll() {
    std::vector<T*> out;
    for (GameObject* o : world->RootObjects())
      if (T* t = o->GetComponent<T>()) out.push_back(t);
    return out;
  }
};

class MultiFixture : public ::testing::Test {
 protected:
  static constexpr uint16_t kPort = 47770;
  explicit MultiFixture(int maxPlayers = 2000) : MultiFixture(Config(maxPlayers)) {}
  // `link`: the network's delays and faults, exact and instant by default.
  explicit MultiFixture(server::RoomServerConfig config, LinkConditions link = {})
      : net_(link), serverTransport_(net_), server_(config, serverTransport_) {
    std::string error;
    EXPECT_TRUE(server_.Start(error)) << error;
  }
  ~MultiFixture() override {
    machines_.clear();  // transports go before the network
  }
  static server::RoomServerConfig Config(int maxPlayers) {
    server::RoomServerConfig cfg;
    cfg.host = "127.0.0.1";
    cfg.port = kPort;
    cfg.logEvents = false;
    cfg.peerTimeoutMs = 5000;
    cfg.maxPlayers = maxPlayers;
    return cfg;
  }

  // `address` is where the server sees the machine connect from; empty gives each its own.
  // `before` runs on the new world before it connects.
  Machine& AddMachine(const std::string& nick, const std::string& address = {},
                      const std::function<void(World&)>& before = {}) {
    auto m = std::make_unique<Machine>();
    m->world = std::make_unique<World>(MultiContent(), machines_.size() + 1, nick);
    m->world->log().echo = false;
    m->room().SetNickName(nick);
    m->room().AddCallbackTarget(&m->notes);
    if (before) before(*m->world);
    MemoryNetwork* net = &net_;
    auto connection = std::make_unique<RoomConnection>(
        [net, address] { return std::make_unique<MemoryClientTransport>(*net, address); });
    ConnectSettings settings;
    settings.port = kPort;
    settings.gameVersion = "1.0";
    EXPECT_TRUE(m->room().ConnectWith(std::move(connection), settings));
    machines_.push_back(std::move(m));
    Machine& added = *machines_.back();
    Until([&] { return added.notes.Saw("connected") || added.notes.Saw("disconnected"); });
    return added;
  }

  // One frame of 20 ms on every machine, with the server in between.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      server_.Poll(0);
      for (auto& m : machines_)
        if (m->world) m->world->Frame(0.02f);
      net_.Advance(20);
    }
  }
  template <class P> bool Until(P done, int maxFrames = 500) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }
  void RunFor(double seconds) { Step(static_cast<int>(seconds / 0.02 + 0.5)); }
  // Until, with real time passing too: the backend answers on its own threads.
  template <class P> bool UntilAnswered(P done, double seconds = 15) {
    for (int i = 0; i < seconds / 0.02; ++i) {
      if (done()) return true;
      Step();
      PaceFrame();
    }
    return done();
  }

  Machine& Host(const std::string& room = "Oda", const std::string& scene = {}) {
    Machine& m = AddMachine("Ev Sahibi");
    m.room().CreateRoom(room);
    EXPECT_TRUE(Until([&] { return m.notes.Saw("joined"); }));
    if (!scene.empty()) {
      m.room().LoadLevel(scene);
      Step(2);
    }
    return m;
  }
  Machine& Guest(const std::string& nick, const std::string& room = "Oda") {
    Machine& m = AddMachine(nick);
    m.room().JoinRoom(room);
    EXPECT_TRUE(Until([&] { return m.notes.Saw("joined") || m.notes.Saw("join failed"); }));
    return m;
  }
  // Takes a machine off the network: its world and connection go away as a crashed game would.
  void Remove(Machine& m) {
    m.world.reset();
  }

  MemoryNetwork net_;
  MemoryServerTransport serverTransport_;
  server::RoomServer server_;
  std::vector<std::unique_ptr<Machine>> machines_;
};

// A room host and one guest ("Misafir"), each recording its trace.
struct HostAndGuestFixture : MultiFixture {
  std::vector<nlohmann::json> hostTrace, guestTrace;
  Machine* host = nullptr;
  Machine* guest = nullptr;

  void SetUp() override {
    host = &Host();
    guest = &Guest("Misafir");
    host->world->traceSink = [this](const nlohmann::json& e) { hostTrace.push_back(e); };
    guest->world->traceSink = [this](const nlohmann::json& e) { guestTrace.push_back(e); };
  }
};

}  // namespace zirh::test
