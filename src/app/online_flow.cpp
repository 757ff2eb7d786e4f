// The headless online road.
#include "app/online_flow.h"

#include <iostream>

#include "lobby/launcher.h"
#include "platform/net/room_service.h"
#include "platform/scene/world.h"

namespace zirh::app {

// Drives a run through the room server without menus, as the host of a new room or as a guest.
// Start only begins connecting; the room service's callbacks then create or join the room. Step,
// called each frame, does what must wait: a guest's repeated join, and the host's level load once
// enough players are in. The first failure ends the flow, since Step does nothing after it.
OnlineFlow::OnlineFlow(World& world, const AppOptions& options)
    : world_(world), room_(RoomService::Of(world)), options_(options) {
  room_.AddCallbackTarget(this);
}

OnlineFlow::~OnlineFlow() { room_.RemoveCallbackTarget(this); }

bool ServerSettings(const AppOptions& options, ConnectSettings& settings, std::string& why) {
  // The last colon splits host from port, so "[::1]:7000" gives "[::1]" and 7000.
  auto colon = options.server.rfind(':');
  if (colon == std::string::npos || colon == 0) {
    why = "--server must be HOST:PORT, not '" + options.server + "'";
    return false;
  }
  settings.address = options.server.substr(0, colon);
  try {
    int port = std::stoi(options.server.substr(colon + 1));
    // Thrown into the same catch as stoi's own errors, so "0", "70000", "abc" and an empty port
    // all give one message.
    if (port <= 0 || port > 65535) throw std::out_of_range("port");
    settings.port = static_cast<uint16_t>(port);
  } catch (const std::exception&) {
    why = "--server has no valid port: '" + options.server + "'";
    return false;
  }
  // The room server checks the version in the hello: by default the one this game is.
  settings.gameVersion = options.gameVersion.empty() ? std::string(Launcher::ApplicationVersion) : options.gameVersion;
  return true;
}

bool OnlineFlow::Start() {
  ConnectSettings settings;
  std::string why;
  if (!ServerSettings(options_, settings, why)) {
    Fail(why);
    return false;
  }
  if (!room_.ConnectUsingSettings(settings)) {
    Fail("cannot connect to " + options_.server);
    return false;
  }
  return true;
}

void OnlineFlow::Step() {
  if (failed_) return;
  if (retryAt_ >= 0 && world_.clock().time() >= retryAt_) {
    // Cleared before the call, so a failure reported from inside JoinRoom can set a new retry time
    // without losing it.
    retryAt_ = -1;
    room_.JoinRoom(options_.joinRoom);
  }
  if (!options_.createRoom.empty() && joined_ && !started_ &&
      static_cast<int>(room_.PlayerList().size()) >= options_.waitPlayers) {
    // Set first, so the level is loaded once however many frames follow.
    started_ = true;
    room_.SetRoomOpen(false);
    room_.LoadLevel(options_.startScene);
  }
}

void OnlineFlow::OnConnectedToMaster() {
  if (!options_.createRoom.empty()) room_.CreateRoom(options_.createRoom);
  else room_.JoinRoom(options_.joinRoom);
}

void OnlineFlow::OnJoinedRoom() { joined_ = true; }

void OnlineFlow::OnCreateRoomFailed(int code, const std::string& message) {
  Fail("cannot create room '" + options_.createRoom + "' (" + std::to_string(code) + "): " + message);
}

void OnlineFlow::OnJoinRoomFailed(int code, const std::string& message) {
  // The host may not have created the room yet: try again for a while.
  if (world_.clock().time() < 20) {
    // A failure at 19.9 s still earns a retry at 20.15 s; if that fails too, it is final.
    retryAt_ = world_.clock().time() + 0.25;
    return;
  }
  Fail("cannot join room '" + options_.joinRoom + "' (" + std::to_string(code) + "): " + message);
}

void OnlineFlow::OnDisconnected(DisconnectCause cause) {
  // A disconnect this client asked for is no failure.
  if (cause == DisconnectCause::DisconnectByClientLogic) return;
  Fail(std::string("disconnected from the room server: ") + DisconnectCauseName(cause));
}

void OnlineFlow::Fail(std::string why) {
  // Keeps the first reason; a later one, such as a disconnect that follows, does not replace it.
  if (failed_) return;
  failed_ = true;
  failure_ = std::move(why);
  std::cerr << "zirh: " << failure_ << "\n";
}

}  // namespace zirh::app
