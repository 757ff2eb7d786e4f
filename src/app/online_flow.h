// OnlineFlow: the headless online road: connect, create a room and wait for players before loading
// the start scene, or join a room and follow its host.
#pragma once

#include <string>

#include "app/app_options.h"
#include "platform/net/room_types.h"

namespace zirh {
class World;
class RoomService;
}

namespace zirh::app {

// Reads --server (HOST:PORT) and --game-version into settings; false with the reason in why.
bool ServerSettings(const AppOptions& options, ConnectSettings& settings, std::string& why);

class OnlineFlow : public RoomCallbacks {
 public:
  OnlineFlow(World& world, const AppOptions& options);
  ~OnlineFlow() override;
  // Starts connecting; false (with a message on stderr) when that cannot start.
  bool Start();
  // Called once per frame.
  void Step();
  bool failed() const { return failed_; }
  const std::string& failure() const { return failure_; }

  void OnConnectedToMaster() override;
  void OnJoinedRoom() override;
  void OnCreateRoomFailed(int code, const std::string& message) override;
  void OnJoinRoomFailed(int code, const std::string& message) override;
  void OnDisconnected(DisconnectCause cause) override;

 private:
  void Fail(std::string why);
  World& world_;
  RoomService& room_;
  AppOptions options_;
  bool joined_ = false;
  bool started_ = false;
  bool failed_ = false;
  std::string failure_;
  double retryAt_ = -1;
};

}  // namespace zirh::app
