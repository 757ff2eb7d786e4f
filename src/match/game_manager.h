// GameManager: the match controller — display references, shared flags, the head counts kept
// identical on every machine, the level table, the mission announcements, the match chat, and
// the end of a match with the ways out of it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "match/level_system.h"
#include "platform/net/network_view.h"
#include "platform/net/room_types.h"
#include "platform/scene/component.h"
#include "platform/scene/field_codec.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Text;
class Slider;
class InputField;
class Land;
class Base;
class Bestiary;

class GameManager : public Component, public RoomCallbacks {
  ZIRH_COMPONENT(GameManager)
 public:
  static GameManager* Instance(World& world);

  int moneyMultiplier = 1;
  LevelSystem Level;
  Ref<GameObject> mainCam;
  Ref<Transform> killfeedContent;
  Ref<Text> enemyCountText;
  Ref<Text> botOrderLabel;
  // The in-match tutorial pages; closing them starts the mission announcement.
  Ref<Bestiary> bestiary;
  Ref<Text> graphicsText;
  Ref<Slider> lvlSlider;
  TemplateRef ShootEffect;
  std::vector<Icon> Icons;
  Ref<GameObject> chat;
  Ref<InputField> chatText;
  Ref<Text> chatTextChild;
  Ref<Text> chatField;
  Ref<Text> tinyChatField;
  Ref<GameObject> LevelUpPopUp;
  Ref<Text> LevelUpPopUpText;
  Ref<GameObject> MissionPopUp;
  Ref<Text> MissionPopUpText;
  Ref<GameObject> WinPopUp;
  Ref<GameObject> LosePopUp;
  Ref<GameObject> OfflineWinPopUp;
  Ref<GameObject> ConnectionLostNotice;
  Ref<GameObject> dieText;
  // "Oyuncular bekleniyor..." on the room host's screen while nobody else is in its open room.
  Ref<GameObject> waitingForPlayers;
  Ref<Text> dieTextView;
  int enemyCount = 0;
  int allyCount = 0;
  // Both register themselves; a base clears its entry when it is destroyed.
  Ref<Land> repairLand;
  Ref<Base> allyBase;
  std::string botText;
  bool showMissionText = false;
  // The mission was announced in this match: a tutorial closed later does not repeat it.
  bool missionAnnounced = false;
  bool chatOpen = false;
  bool inGame = false;
  bool connectionLost = false;
  Ref<NetworkView> PV;
  bool wasInGame = false;
  // A match ends once: a later count update to 0 or a later fall of the base changes nothing.
  bool wonMatch = false;
  bool lostMatch = false;

  // The graphics setting: "Yüksek" shows the details layer on the main camera, "Orta" hides it.
  void SetGraphics();
  // The bot-order control changed.
  void TextChanged();
  void UpdateEnemyCount(int amount);
  void UpdateAllyCount(int amount);
  // Every copy of the ally base tells this when it falls: on "BaseDefense" the match is lost at
  // once on every machine.
  void BaseFell();
  // The level number of an experience total: the first entry that needs more, or the last
  // level (the table's length) past every threshold.
  int GetLevel(int xp) const;
  // The mission text of a map, empty for maps without one.
  static std::string_view MissionText(std::string_view scene);
  // Shows the active map's mission for 8 seconds after a second, out of the open chat's way.
  Sequence AnnounceMission();
  // The chat window is open on this machine.
  bool ChatShown() const;

  // Shows or hides the chat window; bound to the chat button.
  void ToggleChat();
  // Sends the typed line to everybody unless it is empty or starts with "/" or a space. The
  // sender's transform is not used.
  void SendMessage(const Transform* sender = nullptr);
  // Takes a chat line that names a bot order (whole, or a "/" and its beginning) as the bot
  // order of this machine; false for any other line.
  bool TakeBotOrder(const std::string& line);
  // Announces a level reached, with its money reward, to everybody.
  void SendLvlUpMessage(int level, int money);

  // The end of a match: offline back to the menu after 5 s; online everybody to the results
  // scene after 10 s.
  Sequence LateWin();
  // The defeat: everybody leaves after 5 s.
  Sequence LateLose();
  // Tells the others, then leaves the room; the room-left notice takes this machine to the menu.
  void LeaveRoom();
  // The results scene's back button: leaves without a chat line.
  void BackToMainMenu();
  // The online entry: the account and room services, then one connection check.
  void ConnectToGame();
  // The offline entry: offline mode with the nick "Oyuncu", then the offline menus.
  void OfflineConnectToGame();
  Sequence OnlineEntry();
  Sequence OfflineEntry();
  // Tests the connection-check address once; a lost connection shows a notice or a pop-up.
  Sequence CheckConnectionLost();

  // The failed connection check: the others hear that this player left, and the view's owner
  // goes to "Loading", so the next menu shows the connection-lost screen.
  void OnFailedToConnectToServer();

  // A unit of another machine was removed while it lived: its owner is leaving the room, so this
  // machine counts it out itself, now or when the room says the owner has left.
  void CountOutDeparted(int ownerActor, bool ally);

  // Shows the waiting text to an online room host alone in a match, hides it otherwise.
  void RefreshWaitingText();

  // RoomCallbacks
  void OnJoinedRoom() override;
  void OnPlayerEnteredRoom(const Player& player) override;
  void OnPlayerLeftRoom(const Player& player) override;
  void OnMasterClientSwitched(const Player& newMaster) override;
  void OnLeftRoom() override;
  void OnDisconnected(DisconnectCause cause) override;
  void OnRequestFailed(int code, const std::string& message) override;

  void RPC_UpdateEnemyCount(int amount);
  void RPC_UpdateAllyCount(int amount);
  // The room host's counts for the player who has just joined (actor); the others ignore it.
  void RPC_ShareCounts(int actor, int allies, int enemies);
  void RPC_SendMessage(std::string user, std::string message);
  void RPC_SendLvlUpMessage(std::string user, std::string level, std::string money);
  void RPC_LeftMessage(std::string user);
  void RPC_LeaveRoomEveryone();

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnFirstFrame() override;
  void OnDestroy() override;

 private:
  // Shows the kept graphics choice on graphicsText and applies it.
  void ApplyGraphicsChoice();
  uint64_t graphicsChangedId_ = 0;
  void RefreshCountText();
  // The victory and defeat tests after each enemy count change.
  void TestMatchEnd();
  void TestDefeat();
  // Marks this player as having left a match, then leaves the room.
  void LeaveMatch();
  // Appends one line to the window's and the small message text.
  void AppendChatLine(const std::string& line);

  struct DepartedUnit {
    int ownerActor;
    bool ally;
    double removedAt;
  };
  std::vector<DepartedUnit> departedUnits_;
  // A joiner missed the count calls made before it came: the room host answers its arrival with
  // its counts, which hold every call the host made until then. So until that answer the host's
  // own calls are left out here; everybody else's count as they come. 0 when nothing is awaited.
  int countsFrom_ = 0;
  // A count call the awaited answer already holds.
  bool HeldByAwaitedCounts() const;
};

}  // namespace zirh
