// The room service's plain types: players, rooms, targets of remote calls, causes of disconnection,
// and the notifications a component can listen to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zirh {

enum class RpcTarget { All, Others, MasterClient };

enum class DisconnectCause {
  None,
  MaxCcuReached,        // the server's limit of connected players is reached
  InvalidVersion,       // the server speaks another version
  InvalidNickName,
  ProtocolError,
  ServerShutdown,
  DisconnectByClientLogic,
  ClientTimeout,        // the server stopped answering
  ExceptionOnConnect,   // no server answered at that address
  TooManyConnections,   // the server's limit of connections from this address is reached
  HelloTimeout,         // the server heard no hello in time
  TooSlow,              // this machine did not take what the room sent fast enough
};
const char* DisconnectCauseName(DisconnectCause cause);

struct Player {
  int actorNumber = 0;
  std::string nickName;
  bool isLocal = false;
  bool isMasterClient = false;
};

struct RoomInfo {
  std::string name;
  bool isOpen = true;
  int playerCount = 0;
  int maxPlayers = 0;
  bool removedFromList = false;
};

struct RoomOptions {
  int maxPlayers = 0;  // 0: the server's limit
  bool isOpen = true;
};

struct ConnectSettings {
  std::string address = "127.0.0.1";
  uint16_t port = 47770;
  std::string gameVersion = "1";
};

// Codes of failed room requests, as the creation-failed and join-failed notifications carry them.
enum class RoomErrorCode {
  None = 0,
  NameInUse = 32766,
  RoomNotFound = 32758,
  RoomClosed = 32764,
  RoomFull = 32765,
  BadRoomName = 32762,
  OperationNotAllowed = -2,
  TooManySpawns = -3,  // over the server's bound of objects one player keeps in a room
  RateLimited = -4,    // calls or spawns faster than the server takes from one player
};

// Notifications of the room service; a component derives from this and registers itself.
class RoomCallbacks {
 public:
  virtual ~RoomCallbacks() = default;
  virtual void OnConnectedToMaster() {}
  virtual void OnJoinedLobby() {}
  virtual void OnRoomListUpdate(const std::vector<RoomInfo>& /*changed*/) {}
  virtual void OnCreatedRoom() {}
  virtual void OnJoinedRoom() {}
  virtual void OnLeftRoom() {}
  virtual void OnCreateRoomFailed(int /*code*/, const std::string& /*message*/) {}
  virtual void OnJoinRoomFailed(int /*code*/, const std::string& /*message*/) {}
  virtual void OnMasterClientSwitched(const Player& /*newMaster*/) {}
  virtual void OnPlayerEnteredRoom(const Player& /*player*/) {}
  virtual void OnPlayerLeftRoom(const Player& /*player*/) {}
  virtual void OnDisconnected(DisconnectCause /*cause*/) {}
  // A request other than creating or joining a room was refused (code: RoomErrorCode).
  virtual void OnRequestFailed(int /*code*/, const std::string& /*message*/) {}
};

}  // namespace zirh
