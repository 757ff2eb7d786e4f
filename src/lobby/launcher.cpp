// The launcher: connection side (version, mode choice, connection check, lobby, version gate)
// and room side (rooms, players, map choice, match start).
#include "lobby/launcher.h"

#include <cstdio>
#include <random>

#include <nlohmann/json.hpp>

#include "account/account_manager.h"
#include "account/garage.h"
#include "lobby/menu_manager.h"
#include "lobby/player_list_item.h"
#include "lobby/room_list_item.h"
#include "match/connection_check.h"
#include "match/game_manager.h"
#include "match/persistent.h"
#include "platform/cloud/cloud_services.h"
#include "platform/cloud/remote_settings.h"
#include "platform/net/room_service.h"
#include "platform/render/rect_transform.h"
#include "platform/scene/world.h"
#include "platform/widgets/image.h"
#include "platform/widgets/input_field.h"
#include "platform/widgets/selectable.h"
#include "platform/widgets/text.h"
#include "ui/pop_up.h"
#include "ui/sound_manager.h"
#include "vocabulary/combat_vocabulary.h"
#include "platform/scene/type_builder.h"

namespace zirh {

// The quoted names are separate from the C++ members, so renaming a member leaves its string as it
// was unless both are changed.
void MapMission::Describe(FieldList<MapMission>& t) {
  t.Field("title", &MapMission::title).Field("sprite", &MapMission::sprite).Field("description", &MapMission::description);
}

// Fields, operations and RPCs are tied to strings here, apart from the member names. The
// connection state (alreadyJoinedLobby, the nick name and reconnect members) is not listed, so a
// new launcher begins with the defaults from the header.
void Launcher::Describe(TypeBuilder<Launcher>& t) {
  t.Field("mapSelectText", &Launcher::mapSelectText)
      .Field("OfflineMapSelectText", &Launcher::OfflineMapSelectText)
      .Field("mapImage", &Launcher::mapImage)
      .Field("OfflineMapImage", &Launcher::OfflineMapImage)
      .Field("mapDescription", &Launcher::mapDescription)
      .Field("OfflineMapDescription", &Launcher::OfflineMapDescription)
      .Field("startGameButton", &Launcher::startGameButton)
      .Field("selectMapButton", &Launcher::selectMapButton)
      .Field("mapMission", &Launcher::mapMission)
      .Field("roomNameInputField", &Launcher::roomNameInputField)
      .Field("roomNameText", &Launcher::roomNameText)
      .Field("roomListContent", &Launcher::roomListContent)
      .Field("roomListItemTemplate", &Launcher::roomListItemTemplate)
      .Field("playerListContent", &Launcher::playerListContent)
      .Field("playerListItemTemplate", &Launcher::playerListItemTemplate)
      .Field("SelectModePanel", &Launcher::SelectModePanel)
      .Field("OfflineRoomMenu", &Launcher::OfflineRoomMenu)
      .Field("OfflineTitleMenu", &Launcher::OfflineTitleMenu)
      .Field("OfflineUpdateMenu", &Launcher::OfflineUpdateMenu)
      .Field("OfflineMaintenanceMenu", &Launcher::OfflineMaintenanceMenu)
      .Field("OfflineGarageMenu", &Launcher::OfflineGarageMenu)
      .Field("OfflineSettingsMenu", &Launcher::OfflineSettingsMenu)
      .Field("InGameTutorialPanel", &Launcher::InGameTutorialPanel)
      .Field("InMenuTutorialPanel", &Launcher::InMenuTutorialPanel)
      .Field("OfflineInGameTutorialPanel", &Launcher::OfflineInGameTutorialPanel)
      .Field("OfflineInMenuTutorialPanel", &Launcher::OfflineInMenuTutorialPanel)
      .Field("GameVersion", &Launcher::GameVersion)
      .Field("PV", &Launcher::PV)
      .Field("openColor", &Launcher::openColor)
      .Field("closedColor", &Launcher::closedColor)
      .Operation("CheckConnectionAndPlay", &Launcher::CheckConnectionAndPlay)
      .Operation("ChangeUsername", &Launcher::ChangeUsername)
      .Operation("OpenTitleMenu", &Launcher::OpenTitleMenu)
      .Operation("QuitGame", &Launcher::QuitGame)
      .Operation("OpenInGameTutorial", &Launcher::OpenInGameTutorial)
      .Operation("OpenInMenuTutorial", &Launcher::OpenInMenuTutorial)
      .Operation("CreateRoom", &Launcher::CreateRoom)
      .Operation("LeaveRoom", &Launcher::LeaveRoom)
      .Operation("UpdateMapText", &Launcher::UpdateMapText)
      .Operation("UpdateMapImage", &Launcher::UpdateMapImage)
      .Operation("StartGame", &Launcher::StartGame)
      .Rpc("RPC_UpdateMapText", &Launcher::RPC_UpdateMapText)
      .Rpc("RPC_UpdateMapImage", &Launcher::RPC_UpdateMapImage);
}
ZIRH_REGISTER_COMPONENT(Launcher, Component)

Launcher* Launcher::Instance(World& world) { return world.GetInstance<Launcher>(); }

namespace {

// The offline panels and the mode selection are switched here, not by the menu manager; they
// are traced as menus by their object names all the same.
void SetShown(Ref<GameObject>& object, bool shown) {
  // A panel that is not set is skipped, so callers can switch panels without checking them first.
  if (!object) return;
  object->SetActive(shown);
  if (shown) MenuManager::TraceMenu(object->world(), object->name);
}

// True when this menu was loaded after leaving a room. Without a NeverDestroy instance it is
// false, which is treated as a first start.
bool LeftRoom(World& world) {
  NeverDestroy* never = NeverDestroy::Instance(world);
  return never && never->LeftRoom;
}

// The offline choice is kept in NeverDestroy and not in the launcher, so a launcher made by a menu
// reload can still read it.
bool WasOffline(World& world) {
  NeverDestroy* never = NeverDestroy::Instance(world);
  return never && never->WasOffline;
}

}  // namespace

// --- connection side ---------------------------------------------------------------------------

void Launcher::OnCreate() {
  RemoteSettings& settings = CloudServices::Of(world()).remoteSettings();
  // The listener outlives this launcher (the menu is reloaded after every match): it asks the
  // launcher's reference whether it is still there.
  Ref<Launcher> self(this);
  // Registered before the fetch starts, so even a result that comes back at once finds the
  // listener.
  settings.OnFetchCompleted([self](const SettingsFetchResult& result) {
    if (Launcher* live = self.get()) live->SetVersion(result);
  });
  settings.Fetch({}, {});
  world().SetInstance(this);
  // A view set from outside wins; otherwise the one on this launcher's own object is used. It
  // stays null if there is none, which is why later uses test PV.
  if (!PV) PV = Ref<NetworkView>(gameObject().GetComponent<NetworkView>());
  // The same launcher is stored twice: as a component reference and as the MatchEntry interface
  // through which the match side calls it.
  world().Service<MatchEntrySlot>() = MatchEntrySlot{Ref<Component>(this), this};
  RoomService::Of(world()).AddCallbackTarget(this);
}

void Launcher::OnDestroy() {
  // Looks the service up without requiring it, because at teardown there may be no room service
  // left to unregister from.
  if (auto* room = world().FindService<RoomService>()) room->RemoveCallbackTarget(this);
}

// The result is not looked at: the value is read back from the settings, and a missing key gives
// an empty string. The two gates treat empty differently: offline play goes on, while the online
// gate ends at the update menu.
void Launcher::SetVersion(const SettingsFetchResult&) {
  GameVersion = CloudServices::Of(world()).remoteSettings().GetString("GameVersion", "");
}

// On a first start the mode panel stays up and the player chooses. After a match the panel is
// hidden and the last mode is entered again: offline directly, online through a new connection
// check.
void Launcher::OnFirstFrame() {
  if (!LeftRoom(world())) {
    if (SelectModePanel) MenuManager::TraceMenu(world(), SelectModePanel->name);
    return;
  }
  SetShown(SelectModePanel, false);
  if (WasOffline(world())) {
    if (GameManager* gm = GameManager::Instance(world())) gm->OfflineConnectToGame();
    return;
  }
  StartSequence(CheckConnection());
}

void Launcher::CheckConnectionAndPlay() { StartSequence(CheckConnection()); }

// Runs as a sequence across frames. The wait screen goes down before the result is read, so
// neither the online entry nor the pop-up appears beneath it. On failure the mode panel is left as
// it was.
Sequence Launcher::CheckConnection() {
  ShowWait(true);
  std::shared_ptr<WebRequest> request = StartConnectionCheck(world());
  co_await AwaitConnectionCheck(&world(), request);
  ShowWait(false);
  if (ConnectionReachable(*request)) {
    SetShown(SelectModePanel, false);
    if (GameManager* gm = GameManager::Instance(world())) gm->ConnectToGame();
    co_return;
  }
  // A request that is not done has no error text of its own, so the time-out message stands in for
  // it.
  world().log().Warning("the connection check at {} failed: {}", request->Url(),
                        request->IsDone() ? request->Error() : std::string("no answer in 10 s"));
  if (PopUp* popUp = PopUp::Instance(world())) popUp->NoConnection();
}

void Launcher::ConnectToServer() {
  // After a match this does nothing: the launcher does not open a second connection when the menu
  // comes back from a room.
  if (LeftRoom(world())) return;
  Connect();
}

// The connection comes from the RoomConnectionSource if one is set, otherwise from the plain
// settings. The nick name is remembered only when connecting has started; a failure leaves
// connectedNick_ unchanged.
bool Launcher::Connect() {
  RoomService& room = RoomService::Of(world());
  ConnectSettings settings = world().Service<ConnectSettings>();
  auto* source = world().FindService<RoomConnectionSource>();
  const bool started = source && source->make ? room.ConnectWith(source->make(), settings) : room.ConnectUsingSettings(settings);
  if (!started) {
    world().log().Warning("cannot connect to the room server at {}:{}", settings.address, settings.port);
    return false;
  }
  connectedNick_ = room.NickName();
  return true;
}

void Launcher::Update() {
  // The room server learns the nick name when the connection is made, which is before the
  // sign-in gives the account's name: once signed in, outside any room, connect again with it.
  if (NickIsStale() && RoomService::Of(world()).InLobby() && !reconnecting_) Reconnect();
}

// An empty connectedNick_ means this launcher has made no connection to compare with, so nothing
// is stale. For example, connected as "A" with the account now "B" gives true outside a room, and
// false again once Connect has stored "B". Inside a room it is false, so a reconnect never throws
// the player out.
bool Launcher::NickIsStale() {
  RoomService& room = RoomService::Of(world());
  return !connectedNick_.empty() && !room.offlineMode() && !room.InRoom() && room.NickName() != connectedNick_;
}

// The old connection is dropped before the new one starts. OnDisconnected returns early for
// DisconnectByClientLogic, so a deliberate disconnect does not lead back to the mode selection.
// Any operation still waiting is replaced by `then`, even when that is empty.
void Launcher::Reconnect(std::function<void()> then) {
  RoomService::Of(world()).Disconnect();
  reconnecting_ = Connect();
  // Without a connection nothing waits: a room operation would be lost anyway.
  afterReconnect_ = reconnecting_ ? std::move(then) : nullptr;
}

// The stale name is tested first, so a name that changes again during a reconnect starts another
// one. Only one operation can wait: a second one given meanwhile replaces the first. With no
// reconnect needed or under way, the operation runs before this returns.
void Launcher::InLobby(std::function<void()> operation) {
  if (NickIsStale()) Reconnect(std::move(operation));
  else if (reconnecting_) afterReconnect_ = std::move(operation);
  else operation();
}

void Launcher::OfflineConnectToServer() {
  if (LeftRoom(world())) return;
  RoomService& room = RoomService::Of(world());
  room.SetOfflineMode(true);
  // Recorded outside the launcher so that OnFirstFrame can enter offline play again after a match.
  if (NeverDestroy* never = NeverDestroy::Instance(world())) never->WasOffline = true;
  room.SetNickName("Oyuncu");
}

void Launcher::OnConnectedToMaster() {
  RoomService& room = RoomService::Of(world());
  // Offline there is no lobby to join, so neither the lobby callback nor its version gate is
  // needed.
  if (!room.offlineMode()) room.JoinLobby();
  // Automatic scene synchronisation is always on in our room service: guests load what the
  // host loads.
}

void Launcher::OnJoinedLobby() {
  // Cleared before the waiting operation runs, so a call to InLobby from inside it is not queued
  // again.
  reconnecting_ = false;
  if (afterReconnect_) {
    // Moved out and reset before the call, because the operation may itself store a new one in
    // afterReconnect_. The explicit reset is needed since a moved-from std::function is not
    // guaranteed to be empty.
    auto then = std::move(afterReconnect_);
    afterReconnect_ = nullptr;
    then();
  }
  // A reconnect for a new nick name joins the lobby a second time; the flag keeps the gate from
  // opening its menu over the player's current one.
  if (!alreadyJoinedLobby) StartSequence(WaitLittle());
}

// A room server that speaks another version refuses the hello, so no lobby is ever joined: the
// gate still runs, and tells the player to update or to wait for the maintenance to end.
// Any other lost connection (the match controller tells the player why) leaves the menus that
// need one: back to the mode selection, to try again or play offline.
void Launcher::OnDisconnected(DisconnectCause cause) {
  if (cause == DisconnectCause::DisconnectByClientLogic || WasOffline(world())) return;
  // WaitLittle sets alreadyJoinedLobby, so a later refusal does not enter here again but falls
  // through to the mode selection.
  if (cause == DisconnectCause::InvalidVersion && !alreadyJoinedLobby) {
    versionRefused_ = true;
    StartSequence(WaitLittle());
    return;
  }
  if (MenuManager* menus = MenuManager::Instance(world())) menus->CloseMenus();
  ShowWait(false);
  // Lets the next lobby join run the version gate again.
  alreadyJoinedLobby = false;
  // Nothing is connected now, so NickIsStale must stay false until Connect stores a name.
  connectedNick_.clear();
  SetShown(SelectModePanel, true);
}

Sequence Launcher::WaitLittle() {
  // Set before the wait, so a second lobby join within the two seconds does not start a second
  // gate.
  alreadyJoinedLobby = true;
  co_await Wait(2);
  // The state is read after the wait: a version fetched or an offline choice made during it still
  // counts.
  if (!WasOffline(world())) {
    // A refusal outweighs an equal version: refused with "1.0" still opens the update menu.
    // Refused with the maintenance value falls through to the maintenance branch instead.
    if (versionRefused_ && GameVersion != Maintenance) {
      world().log().Info("the room server refused game version {}: update", ApplicationVersion);
      OpenMenu("UpdateMenu");
    } else if (GameVersion == ApplicationVersion && !LeftRoom(world())) {
      OpenMenu("Account");
    } else if (GameVersion == ApplicationVersion) {
      if (AccountManager* account = AccountManager::Instance(world())) StartSequence(account->LoginAfterLeftGame());
    } else if (GameVersion == Maintenance) {
      OpenMenu("MaintenanceMenu");
    } else {
      world().log().Info("the server asks for game version \"{}\", this is {}: update", GameVersion, ApplicationVersion);
      OpenMenu("UpdateMenu");
    }
  }
  // Reached on every path, offline included.
  RefreshGarage();
}

// Changes no name itself. A new nick name is picked up by Update, which compares it with the
// connected one.
void Launcher::ChangeUsername() { RefreshGarage(); }

void Launcher::RefreshGarage() {
  Garage* garage = Garage::Instance(world());
  if (!garage) return;
  garage->UpdateGarage();
  garage->UpdateBulletGarage();
}

void Launcher::HideModeSelection() { SetShown(SelectModePanel, false); }

// Shows one panel of three. With this build at "1.0": an empty version or "1.0" gives the title,
// "BAKIM" the maintenance panel, and something like "1.1" the update panel.
void Launcher::ShowOfflineGate() {
  // Offline play needs no server: a version that never arrived (no server reachable) is no
  // reason to stop it. A server that answered with another version still asks for an update.
  if (GameVersion.empty()) SetShown(OfflineTitleMenu, true);
  else if (GameVersion == Maintenance) SetShown(OfflineMaintenanceMenu, true);
  else if (GameVersion != ApplicationVersion) SetShown(OfflineUpdateMenu, true);
  else SetShown(OfflineTitleMenu, true);
}

// Online the menu manager opens the title. Offline panels are outside its control, so the settings
// panel has to be hidden by hand.
void Launcher::OpenTitleMenu() {
  if (!Offline()) {
    OpenMenu("Title");
    return;
  }
  SetShown(OfflineSettingsMenu, false);
  SetShown(OfflineTitleMenu, true);
}

// Only raises the flag, so the current frame still runs to its end.
void Launcher::QuitGame() { world().Service<QuitRequest>().requested = true; }

void Launcher::OpenInGameTutorial() { SetShown(Offline() ? OfflineInGameTutorialPanel : InGameTutorialPanel, true); }

void Launcher::OpenInMenuTutorial() { SetShown(Offline() ? OfflineInMenuTutorialPanel : InMenuTutorialPanel, true); }

// --- room side ---------------------------------------------------------------------------------

std::string_view Launcher::SceneOfMap(std::string_view choice) {
  struct Entry {
    std::string_view choice, scene;
  };
  // The choices are compared exactly, Turkish letters included, so they must match the drop-down's
  // texts character for character.
  static constexpr Entry kMaps[] = {
      {"Saldırı", Scenes::War},         {"Boss", Scenes::Boss},           {"Savunma", Scenes::Defend},
      {"Üs Savunma", Scenes::BaseDefense}, {"Karışıklık", Scenes::Conqueror},
  };
  for (const Entry& e : kMaps)
    if (e.choice == choice) return e.scene;
  // StartTheGame takes an empty scene as "nothing to start".
  return {};
}

void Launcher::CreateRoom() {
  RoomService& room = RoomService::Of(world());
  if (Offline()) {
    // The panels are switched here because OnJoinedRoom returns at once when offline.
    room.CreateRoom("Offline Room");
    SetShown(OfflineRoomMenu, true);
    SetShown(OfflineGarageMenu, false);
    SetShown(OfflineTitleMenu, false);
    return;
  }
  if (!roomNameInputField) return;
  // Forgets an earlier drawn name, so that a name the player typed is never swapped for a random
  // one when it is taken.
  drawnRoomName_.clear();
  if (roomNameInputField->text.empty()) {
    drawnRoomName_ = DrawRoomName();
    // Three redraws after the first try make at most four attempts.
    roomNameRedraws_ = 3;
    roomNameInputField->SetText(drawnRoomName_);
  }
  std::string name = roomNameInputField->text;
  roomNameInputField->SetText("");
  OpenMenu("Loading");
  // The name is captured by value because the operation may run only after a reconnect, long after
  // this method has returned.
  InLobby([this, name] { RoomService::Of(world()).CreateRoom(name); });
}

// The generator is static, so it is seeded once and goes on from call to call. The range 100 to
// 999 gives 900 names, each with exactly three digits, such as "Yeni Oda 427".
std::string Launcher::DrawRoomName() {
  static std::mt19937 names{std::random_device{}()};
  char digits[8];
  std::snprintf(digits, sizeof digits, "%03d", std::uniform_int_distribution<int>(100, 999)(names));
  return "Yeni Oda " + std::string(digits);
}

// Each taken drawn name uses up one redraw and asks again while the loading menu stays up: 3, 2,
// 1, then at 0 the failure is shown. A typed name leaves drawnRoomName_ empty and so fails at the
// first refusal.
void Launcher::OnCreateRoomFailed(int code, const std::string&) {
  // The player typed no name, so any free one will do.
  if (code == static_cast<int>(RoomErrorCode::NameInUse) && !drawnRoomName_.empty() && roomNameRedraws_ > 0) {
    --roomNameRedraws_;
    drawnRoomName_ = DrawRoomName();
    RoomService::Of(world()).CreateRoom(drawnRoomName_);
    return;
  }
  drawnRoomName_.clear();
  OpenMenu("PlayMenu");
  if (PopUp* popUp = PopUp::Instance(world())) popUp->CouldntCreateRoom();
}

// A room that filled, closed or went between the list and the click: back to the list.
void Launcher::OnJoinRoomFailed(int code, const std::string&) {
  OpenMenu("PlayMenu");
  PopUp* popUp = PopUp::Instance(world());
  // The pop-up gets the code first; the general message appears only when it returns false.
  if (popUp && !popUp->RoomRequestRefused(code)) popUp->CouldntJoinRoom();
}

void Launcher::JoinRoom(const RoomInfo& info) {
  PlayHit();
  // This is the state from when the list was built. A room that closes later is caught by
  // OnJoinRoomFailed.
  if (!info.isOpen) {
    if (PopUp* popUp = PopUp::Instance(world())) popUp->RoomAlreadyStarted();
    return;
  }
  OpenMenu("Loading");
  // Copies the name instead of keeping `info`, which may belong to a list row destroyed before the
  // operation runs.
  InLobby([this, name = info.name] { RoomService::Of(world()).JoinRoom(name); });
}

void Launcher::OnJoinedRoom() {
  if (Offline()) return;
  RoomService& room = RoomService::Of(world());
  OpenMenu("Room");
  if (roomNameText) roomNameText->text = room.roomName();
  if (playerListContent)
    for (Transform* row : playerListContent->children()) world().Destroy(&row->gameObject());
  for (const Player& player : room.PlayerList()) AddPlayerRow(player);
  SetHostControls();
  TracePlayers();
}

void Launcher::OnMasterClientSwitched(const Player&) {
  // Asks the room service who is host instead of using the argument, so the same code serves both
  // joining and a change of host.
  SetHostControls();
  TracePlayers();
}

void Launcher::OnPlayerEnteredRoom(const Player& player) {
  AddPlayerRow(player);
  TracePlayers();
}

// The player list as it stands on screen, and whether this player may choose and start.
void Launcher::TracePlayers() {
  // Leaves before building any JSON when nothing is traced.
  if (!world().tracing() || !playerListContent) return;
  nlohmann::json names = nlohmann::json::array();
  for (Transform* row : playerListContent->children())
    if (auto* item = row->gameObject().GetComponent<PlayerListItem>(); item && !row->gameObject().pendingDestroy())
      names.push_back(item->text ? item->text->text : item->player.nickName);
  world().Trace({{"event", "players"}, {"count", names.size()}, {"names", names},
                 {"host", RoomService::Of(world()).IsMasterClient()}});
}

void Launcher::SetHostControls() {
  // Guests keep seeing the controls but cannot use them. This must run again on each change of
  // host, or the new host could not start the match.
  const bool host = RoomService::Of(world()).IsMasterClient();
  for (GameObject* control : {selectMapButton.get(), startGameButton.get()}) {
    if (!control) continue;
    // The drop-down or button is the control itself or its first widget below.
    for (Selectable* widget : control->GetComponentsInChildren<Selectable>()) widget->interactable = host;
  }
}

void Launcher::AddPlayerRow(const Player& player) {
  if (!playerListContent || playerListItemTemplate.empty()) return;
  SpawnParams params;
  params.parent = playerListContent.get();
  GameObject* row = world().Instantiate(playerListItemTemplate.name, params);
  if (!row) return;
  if (auto* item = row->GetComponent<PlayerListItem>()) item->SetUp(player);
  // Places all rows again, 44 apart, so the third row sits at -88.
  Stack(*playerListContent, 44);
}

void Launcher::LeaveRoom() {
  PlayHit();
  RoomService::Of(world()).LeaveRoom();
  // Online the loading menu stays until OnLeftRoom opens the title. Offline OnLeftRoom does
  // nothing, so the panels are switched here.
  if (!Offline()) {
    OpenMenu("Loading");
    return;
  }
  SetShown(OfflineTitleMenu, true);
  SetShown(OfflineRoomMenu, false);
}

void Launcher::OnLeftRoom() {
  if (!Offline()) OpenMenu("Title");
}

// Every old row is destroyed and the list is built again from `changed` alone, so a room not in it
// disappears from the screen. Rooms marked as removed get no row.
void Launcher::OnRoomListUpdate(const std::vector<RoomInfo>& changed) {
  if (!roomListContent) return;
  for (Transform* row : roomListContent->children()) world().Destroy(&row->gameObject());
  nlohmann::json rows = nlohmann::json::array();
  for (const RoomInfo& info : changed) {
    if (info.removedFromList || roomListItemTemplate.empty()) continue;
    SpawnParams params;
    params.parent = roomListContent.get();
    GameObject* row = world().Instantiate(roomListItemTemplate.name, params);
    if (!row) continue;
    if (auto* item = row->GetComponent<RoomListItem>()) item->SetUp(info);
    // A started room stays listed but turns red, and JoinRoom answers a click on it with a
    // message.
    if (!info.isOpen)
      if (auto* background = row->GetComponent<Image>()) background->color = Color{1, 0.2f, 0.2f, 1};
    if (world().tracing()) rows.push_back({{"name", info.name}, {"players", info.playerCount}, {"open", info.isOpen}});
  }
  Stack(*roomListContent, 56);
  if (world().tracing()) world().Trace({{"event", "rooms"}, {"count", rows.size()}, {"rooms", rows}});
}

void Launcher::Stack(Transform& content, float rowHeight) {
  // Rows marked for destruction still sit in the list until the frame ends: skip them.
  float y = 0;
  for (Transform* row : content.children()) {
    if (row->gameObject().pendingDestroy()) continue;
    // Negative y goes down: with a height of 56 the rows land at 0, -56 and -112. A row without a
    // RectTransform is not moved but still takes up its height.
    if (auto* rect = row->gameObject().GetComponent<RectTransform>()) rect->anchoredPosition = {0, -y};
    y += rowHeight;
  }
}

void Launcher::UpdateMapText() {
  RoomService& room = RoomService::Of(world());
  // Only the online host, owning the view, may send; a guest whose text is changed by the RPC
  // cannot send it back.
  if (!PV || !PV->IsMine() || !room.IsMasterClient() || room.offlineMode() || !mapSelectText) return;
  // Sent to the others only, since the host's own drop-down already shows the choice.
  PV->RPC(&Launcher::RPC_UpdateMapText, RpcTarget::Others, mapSelectText->text);
}

void Launcher::RPC_UpdateMapText(std::string hostText) {
  if (mapSelectText) mapSelectText->text = std::move(hostText);
}

void Launcher::UpdateMapImage() {
  // A missing view is let through because offline play needs none; online without one, only the
  // click sound follows.
  if (PV && !PV->IsMine()) return;
  PlayHit();
  if (Offline()) {
    ShowMapRecord(OfflineMapSelectText.get(), OfflineMapImage.get(), OfflineMapDescription.get());
    return;
  }
  // Goes to everyone, the host included, and carries no map name: each machine looks up its own
  // mapSelectText. The text must therefore have been sent first, or guests would show the previous
  // map.
  if (PV) PV->RPC(&Launcher::RPC_UpdateMapImage, RpcTarget::All);
}

void Launcher::RPC_UpdateMapImage() { ShowMapRecord(mapSelectText.get(), mapImage.get(), mapDescription.get()); }

void Launcher::ShowMapRecord(const Text* choice, Image* image, Text* description) {
  if (!choice) return;
  // The loop does not stop at a match, so with duplicate titles the last one wins. With no match
  // the previous picture and description stay.
  for (const MapMission& mission : mapMission) {
    if (mission.title != choice->text) continue;
    if (image) image->sprite = mission.sprite;
    if (description) description->text = mission.description;
  }
  world().Trace({{"event", "map"}, {"name", choice->text}});
}

void Launcher::StartGame() {
  ShowWait(true);
  // Closed before the sequence begins, so that nobody joins during the half-second wait before the
  // level loads.
  RoomService::Of(world()).SetRoomOpen(false);
  StartSequence(StartTheGame());
}

Sequence Launcher::StartTheGame() {
  RoomService& room = RoomService::Of(world());
  // Spawned through the room service, not the local world, so that it is a room object and not
  // just the host's own.
  room.Instantiate(std::string(Templates::LoadingScreen), {}, 0);
  co_await Wait(0.5);
  // Read after the wait, from the drop-down that belongs to the current mode.
  const Text* choice = (room.offlineMode() ? OfflineMapSelectText : mapSelectText).get();
  std::string_view scene = choice ? SceneOfMap(choice->text) : std::string_view{};
  if (scene.empty()) {
    world().log().Warning("no map is called \"{}\": nothing to start", choice ? choice->text : std::string());
    co_return;
  }
  room.LoadLevel(std::string(scene));
}

// --- helpers -----------------------------------------------------------------------------------

bool Launcher::Offline() const { return RoomService::Of(world()).offlineMode(); }

// Like the other helpers below, it does nothing when its manager is not in the world.
void Launcher::PlayHit() {
  if (SoundManager* sound = SoundManager::Instance(world())) sound->Play("Hit");
}

void Launcher::ShowWait(bool shown) {
  if (PopUp* popUp = PopUp::Instance(world())) popUp->WaitScreen(shown);
}

void Launcher::OpenMenu(std::string_view name) {
  if (MenuManager* menus = MenuManager::Instance(world())) menus->OpenMenu(std::string(name));
}

}  // namespace zirh
