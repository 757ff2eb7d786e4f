// Launcher: the menu scene's lobby controller: the remote game version, the online / offline
// choice, the connection check, the room service connection and its lobby, the version gate,
// re-entering the last mode after a match, and the room side: creating, listing and joining
// rooms, the players of a room, the host's map choice and the start of a match.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lobby/map_mission.h"
#include "match/match_entry.h"
#include "platform/net/network_view.h"
#include "platform/net/room_types.h"
#include "platform/net/transport/room_connection.h"
#include "platform/scene/component.h"
#include "platform/scene/field_codec.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Image;
class InputField;
class Text;
struct SettingsFetchResult;

// Where the launcher's connections come from when not over ENet (the in-memory network of
// multi-machine runs); unset, ConnectToServer connects over ENet.
struct RoomConnectionSource {
  std::function<std::unique_ptr<RoomConnection>()> make;
};

// Asked for by QuitGame; the application's frame loop ends when it is set.
struct QuitRequest {
  bool requested = false;
};

class Launcher : public Component, public RoomCallbacks, public MatchEntry {
  ZIRH_COMPONENT(Launcher)
 public:
  static Launcher* Instance(World& world);
  // The version this build is; the remote "GameVersion" must equal it for online play.
  static constexpr std::string_view ApplicationVersion = "1.0";
  // The remote "GameVersion" value that closes the game for maintenance.
  static constexpr std::string_view Maintenance = "BAKIM";
  // Every room count is shown against this.
  static constexpr std::string_view RoomCapacity = " / 20";

  Ref<Text> mapSelectText, OfflineMapSelectText;
  Ref<Image> mapImage, OfflineMapImage;
  Ref<Text> mapDescription, OfflineMapDescription;
  Ref<GameObject> startGameButton;
  Ref<GameObject> selectMapButton;
  std::vector<MapMission> mapMission;
  Ref<InputField> roomNameInputField;
  Ref<Text> roomNameText;
  Ref<Transform> roomListContent;
  TemplateRef roomListItemTemplate;
  Ref<Transform> playerListContent;
  TemplateRef playerListItemTemplate;
  Ref<GameObject> SelectModePanel;
  Ref<GameObject> OfflineRoomMenu, OfflineTitleMenu, OfflineUpdateMenu, OfflineMaintenanceMenu, OfflineGarageMenu,
      OfflineSettingsMenu;
  Ref<GameObject> InGameTutorialPanel, InMenuTutorialPanel, OfflineInGameTutorialPanel, OfflineInMenuTutorialPanel;
  std::string GameVersion;
  Ref<NetworkView> PV;
  Color openColor{1, 1, 1, 1}, closedColor{1, 0.2f, 0.2f, 1};
  bool alreadyJoinedLobby = false;

  // --- connection side ---
  void SetVersion(const SettingsFetchResult& result);
  // The online choice: the connection check, then the match controller's online entry.
  void CheckConnectionAndPlay();
  Sequence CheckConnection();
  void ConnectToServer() override;
  void OfflineConnectToServer() override;
  // The version gate, once per launcher when the lobby is first joined.
  Sequence WaitLittle();
  void ChangeUsername();
  void OpenTitleMenu();
  void QuitGame();
  void OpenInGameTutorial();
  void OpenInMenuTutorial();

  // --- room side ---
  void CreateRoom();
  void JoinRoom(const RoomInfo& info);
  void LeaveRoom();
  void UpdateMapText();
  void UpdateMapImage();
  void StartGame();
  Sequence StartTheGame();
  // The scene a map choice of the drop-down loads; empty for a name outside the map table.
  static std::string_view SceneOfMap(std::string_view choice);

  void RPC_UpdateMapText(std::string hostText);
  void RPC_UpdateMapImage();

  // MatchEntry
  void HideModeSelection() override;
  void ShowOfflineGate() override;
  void RefreshGarage() override;

  // RoomCallbacks
  void OnConnectedToMaster() override;
  void OnJoinedLobby() override;
  void OnRoomListUpdate(const std::vector<RoomInfo>& changed) override;
  void OnJoinedRoom() override;
  void OnLeftRoom() override;
  void OnCreateRoomFailed(int code, const std::string& message) override;
  void OnJoinRoomFailed(int code, const std::string& message) override;
  void OnMasterClientSwitched(const Player& newMaster) override;
  void OnPlayerEnteredRoom(const Player& player) override;
  void OnDisconnected(DisconnectCause cause) override;

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // "Yeni Oda " and three digits, drawn from the device's entropy rather than the match's seeded
  // stream: two fresh runs with one seed would otherwise meet each other's rooms.
  static std::string DrawRoomName();
  // Connects with the current nick name and remembers it.
  bool Connect();
  bool Offline() const;
  void PlayHit();
  void ShowWait(bool shown);
  void OpenMenu(std::string_view name);
  // Sets the picture and description of the entries titled as the chosen map.
  void ShowMapRecord(const Text* choice, Image* image, Text* description);
  void AddPlayerRow(const Player& player);
  void TracePlayers();
  // The map drop-down and the start button work for the room host only.
  void SetHostControls();
  // The room list rows stack downwards from the top of their content.
  static void Stack(Transform& content, float rowHeight);

  // True when the room server has an older nick name than the signed-in one.
  bool NickIsStale();
  // Connects again with the new nick name; `then` runs once the lobby is joined again.
  void Reconnect(std::function<void()> then = {});
  // Runs a room operation now, or once a connection under way has joined the lobby.
  void InLobby(std::function<void()> operation);

  // The nick name the room server got with this launcher's connection.
  std::string connectedNick_;
  std::function<void()> afterReconnect_;
  bool reconnecting_ = false;
  bool versionRefused_ = false;  // the room server refused our version at the hello
  // A name drawn for an empty room name field: a taken one is drawn again a few times before
  // the player hears of it.
  std::string drawnRoomName_;
  int roomNameRedraws_ = 0;
};

}  // namespace zirh
