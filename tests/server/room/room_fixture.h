// Several RoomConnections on one in-process room server over the in-memory network, stepped by hand.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/net/transport/memory_client_transport.h"
#include "platform/net/transport/memory_network.h"
#include "platform/net/transport/memory_server_transport.h"
#include "platform/net/transport/room_connection.h"
#include "room/room_server.h"

namespace zirh::testing_room {

// Runs a room server and its clients in one thread over a shared in-memory network whose time
// moves when Pump advances it. Each step polls the server, then the clients that are not silent,
// moves their events into a per-client list and adds 1 ms. Connect, Create and Join pump until the
// server has answered, so a test can go on with the returned client and query its list by event
// type.
inline constexpr uint16_t kPort = 47770;

struct Client {
  explicit Client(MemoryNetwork& net)
      : conn([&net] { return std::make_unique<MemoryClientTransport>(net); }) {}
  RoomConnection conn;
  std::vector<RoomEvent> events;  // every event taken so far
  bool silent = false;            // stops polling: the server should time it out

  template <typename E>
  std::vector<E> Of() const {
    std::vector<E> out;
    for (const auto& ev : events)
      if (const E* e = std::get_if<E>(&ev)) out.push_back(*e);
    return out;
  }
  template <typename E>
  bool Has() const {
    return !Of<E>().empty();
  }
};

class RoomFixture : public ::testing::Test {
 public:
  static server::RoomServerConfig DefaultConfig() {
    server::RoomServerConfig cfg;
    cfg.host = "127.0.0.1";
    cfg.port = kPort;
    cfg.logEvents = false;
    cfg.peerTimeoutMs = 2000;
    return cfg;
  }

 protected:
  explicit RoomFixture(LinkConditions conditions = {}, server::RoomServerConfig cfg = DefaultConfig())
      : net_(conditions, 7), serverTransport_(net_), server_(cfg, serverTransport_) {
    std::string error;
    // EXPECT, because gtest's ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(server_.Start(error)) << error;
  }

  // One step of everybody, 1 ms of network time each.
  void Pump(int steps = 3) {
    for (int i = 0; i < steps; ++i) {
      server_.Poll(0);
      for (auto& c : clients_) {
        if (c->silent) continue;
        c->conn.Poll();
        RoomEvent ev;
        while (c->conn.NextEvent(ev)) c->events.push_back(std::move(ev));
      }
      net_.Advance(1);
    }
  }

  // Pumps until `done` holds, at most `maxSteps` steps.
  template <typename Pred>
  bool PumpUntil(Pred done, int maxSteps = 5000) {
    for (int i = 0; i < maxSteps; ++i) {
      if (done()) return true;
      Pump(1);
    }
    // The loop tests before each step, so the outcome of the last step still needs this look.
    return done();
  }

  Client& Connect(const std::string& nick, const std::string& version = "1.0") {
    clients_.push_back(std::make_unique<Client>(net_));
    Client& c = *clients_.back();
    std::string error;
    EXPECT_TRUE(c.conn.Connect("127.0.0.1", kPort, version, nick, error)) << error;
    // A refusal ends the wait too, and the result is not checked: a test that expects a connection
    // has to ask the returned client.
    PumpUntil([&] { return c.Has<ConnectedEvent>() || c.Has<DisconnectedEvent>(); });
    return c;
  }

  Client& Create(const std::string& nick, const std::string& room, uint16_t maxPlayers = 0) {
    Client& c = Connect(nick);
    c.conn.CreateRoom(room, maxPlayers);
    EXPECT_TRUE(PumpUntil([&] { return c.conn.InRoom(); })) << nick << " could not create " << room;
    return c;
  }

  Client& Join(const std::string& nick, const std::string& room) {
    Client& c = Connect(nick);
    c.conn.JoinRoom(room);
    EXPECT_TRUE(PumpUntil([&] { return c.conn.InRoom(); })) << nick << " could not join " << room;
    return c;
  }

  // Each client's transport factory holds a reference to net_. Members are destroyed in reverse
  // order, so clients_ goes first and net_ last; keep this order.
  MemoryNetwork net_;
  MemoryServerTransport serverTransport_;
  server::RoomServer server_;
  std::vector<std::unique_ptr<Client>> clients_;
};

}  // namespace zirh::testing_room
