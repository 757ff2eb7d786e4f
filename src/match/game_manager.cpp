// The match controller's state, head counts, level table, mission announcements, chat, and the
// end of a match with leaving.
#include "match/game_manager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "account/account_manager.h"
#include "account/garage.h"
#include "account/level_table.h"
#include "account/player_record.h"
#include "match/connection_check.h"
#include "match/match_entry.h"
#include "match/persistent.h"
#include "platform/net/room_service.h"
#include "platform/render/camera.h"
#include "platform/render/drawables.h"
#include "platform/scene/content.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"
#include "platform/widgets/dropdown.h"
#include "platform/widgets/input_field.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/text.h"
#include "ui/auto_complete.h"
#include "ui/bestiary.h"
#include "ui/display_settings.h"
#include "ui/pop_up.h"
#include "ui/sound_manager.h"
#include "vocabulary/combat_vocabulary.h"

namespace zirh {

void Lvl::Describe(FieldList<Lvl>& t) {
  t.Field("sprite", &Lvl::sprite).Field("reward", &Lvl::reward).Field("requiredExp", &Lvl::requiredExp);
}
void LevelSystem::Describe(FieldList<LevelSystem>& t) { t.Field("Levels", &LevelSystem::Levels); }
void Icon::Describe(FieldList<Icon>& t) { t.Field("iconName", &Icon::iconName).Field("icon", &Icon::icon); }

void GameManager::Describe(TypeBuilder<GameManager>& t) {
  t.Field("moneyMultiplier", &GameManager::moneyMultiplier)
      .Field("Level", &GameManager::Level)
      .Field("mainCam", &GameManager::mainCam)
      .Field("killfeedContent", &GameManager::killfeedContent)
      .Field("enemyCountText", &GameManager::enemyCountText)
      .Field("botOrderLabel", &GameManager::botOrderLabel)
      .Field("bestiary", &GameManager::bestiary)
      .Field("graphicsText", &GameManager::graphicsText)
      .Field("lvlSlider", &GameManager::lvlSlider)
      .Field("ShootEffect", &GameManager::ShootEffect)
      .Field("Icons", &GameManager::Icons)
      .Field("chat", &GameManager::chat)
      .Field("chatText", &GameManager::chatText)
      .Field("chatTextChild", &GameManager::chatTextChild)
      .Field("chatField", &GameManager::chatField)
      .Field("tinyChatField", &GameManager::tinyChatField)
      .Field("LevelUpPopUp", &GameManager::LevelUpPopUp)
      .Field("LevelUpPopUpText", &GameManager::LevelUpPopUpText)
      .Field("MissionPopUp", &GameManager::MissionPopUp)
      .Field("MissionPopUpText", &GameManager::MissionPopUpText)
      .Field("WinPopUp", &GameManager::WinPopUp)
      .Field("LosePopUp", &GameManager::LosePopUp)
      .Field("OfflineWinPopUp", &GameManager::OfflineWinPopUp)
      .Field("ConnectionLostNotice", &GameManager::ConnectionLostNotice)
      .Field("waitingForPlayers", &GameManager::waitingForPlayers)
      .Field("dieText", &GameManager::dieText)
      .Field("dieTextView", &GameManager::dieTextView)
      .Field("botText", &GameManager::botText)
      .Operation("SetGraphics", &GameManager::SetGraphics)
      .Operation("SET_Graphics", &GameManager::SetGraphics)
      .Operation("TextChanged", &GameManager::TextChanged)
      .Operation("ToggleChat", &GameManager::ToggleChat)
      .Operation("LeaveRoom", &GameManager::LeaveRoom)
      .Operation("BackToMainMenu", &GameManager::BackToMainMenu)
      .Operation("ConnectToGame", &GameManager::ConnectToGame)
      .Operation("OfflineConnectToGame", &GameManager::OfflineConnectToGame)
      .Operation("OnFailedToConnectToServer", &GameManager::OnFailedToConnectToServer)
      .Rpc("RPC_UpdateEnemyCount", &GameManager::RPC_UpdateEnemyCount)
      .Rpc("RPC_UpdateAllyCount", &GameManager::RPC_UpdateAllyCount)
      .Rpc("RPC_ShareCounts", &GameManager::RPC_ShareCounts)
      .Rpc("RPC_SendMessage", &GameManager::RPC_SendMessage)
      .Rpc("RPC_SendLvlUpMessage", &GameManager::RPC_SendLvlUpMessage)
      .Rpc("RPC_LeftMessage", &GameManager::RPC_LeftMessage)
      .Rpc("RPC_LeaveRoomEveryone", &GameManager::RPC_LeaveRoomEveryone);
}
ZIRH_REGISTER_COMPONENT(GameManager, Component)

GameManager* GameManager::Instance(World& world) { return world.GetInstance<GameManager>(); }

void GameManager::OnCreate() {
  // The first controller stays: a later copy never replaces a live one.
  if (Instance(world())) return;
  world().SetInstance(this);
  // The tutorial pages live below this folder; they reach the flag through this hook.
  world().Service<TutorialEnd>().raiseMissionText = [self = Ref<GameManager>(this)] {
    if (self && !self->missionAnnounced) self->showMissionText = true;
  };
  // The account side reads levels through the live controller of the moment of the read.
  LevelTable& levels = world().Service<LevelTable>();
  World* w = &world();
  levels.levelOf = [w](int xp) {
    GameManager* gm = Instance(*w);
    return gm ? gm->GetLevel(xp) : 0;
  };
  levels.badgeOf = [w](int level) {
    GameManager* gm = Instance(*w);
    if (!gm || level < 0 || gm->Level.Levels.empty()) return SpriteRef{};
    // The top level, past the last threshold, wears the last badge.
    const size_t entry = std::min(static_cast<size_t>(level), gm->Level.Levels.size() - 1);
    return gm->Level.Levels[entry].sprite;
  };
}

void GameManager::OnEnable() { RoomService::Of(world()).AddCallbackTarget(this); }

void GameManager::OnDisable() {
  if (auto* room = world().FindService<RoomService>()) room->RemoveCallbackTarget(this);
}

void GameManager::OnFirstFrame() {
  PV = Ref<NetworkView>(GetComponent<NetworkView>());
  if (botOrderLabel) botText = botOrderLabel->text;
  world().clock().targetFrameRate = 60;
  ApplyGraphicsChoice();
  graphicsChangedId_ = DisplaySettings::Of(world()).changed.Subscribe([this] { ApplyGraphicsChoice(); });
}

void GameManager::OnDestroy() {
  if (auto* settings = world().FindService<DisplaySettings>()) settings->changed.Unsubscribe(graphicsChangedId_);
}

void GameManager::ApplyGraphicsChoice() {
  if (!graphicsText) return;
  // The graphics choice's own caption may be this label; it is applied all the same.
  graphicsText->text = DisplaySettings::Of(world()).graphics();
  SetGraphics();
}

void GameManager::SetGraphics() {
  if (!graphicsText || !mainCam) return;
  Camera* camera = mainCam->GetComponent<Camera>();
  if (!camera) return;
  int details = world().content().NameToLayer(kDetailsLayer);
  if (details < 0) return;
  const bool high = graphicsText->text == "Yüksek";
  if (!high && graphicsText->text != "Orta") return;
  // In a match the tank's camera, a copy of the main one taken at spawn, is the one on screen.
  std::vector<Camera*> cameras = world().Service<Drawables>().cameras.items();
  cameras.push_back(camera);
  for (Camera* c : cameras) {
    if (high) c->cullingMask |= 1u << details;
    else c->cullingMask &= ~(1u << details);
  }
}

void GameManager::TextChanged() {
  if (botOrderLabel) botText = botOrderLabel->text;
}

void GameManager::UpdateEnemyCount(int amount) {
  if (PV) PV->RPC(&GameManager::RPC_UpdateEnemyCount, RpcTarget::All, amount);
  else RPC_UpdateEnemyCount(amount);
}

void GameManager::UpdateAllyCount(int amount) {
  if (PV) PV->RPC(&GameManager::RPC_UpdateAllyCount, RpcTarget::All, amount);
  else RPC_UpdateAllyCount(amount);
}

void GameManager::RPC_UpdateEnemyCount(int amount) {
  if (HeldByAwaitedCounts()) return;
  enemyCount += amount;
  RefreshCountText();
  TestMatchEnd();
}

void GameManager::RPC_UpdateAllyCount(int amount) {
  if (HeldByAwaitedCounts()) return;
  allyCount += amount;
  RefreshCountText();
}

bool GameManager::HeldByAwaitedCounts() const {
  return countsFrom_ != 0 && RoomService::Of(world()).rpcSender() == countsFrom_;
}

void GameManager::RPC_ShareCounts(int actor, int allies, int enemies) {
  if (countsFrom_ == 0 || actor != RoomService::Of(world()).localActor()) return;
  countsFrom_ = 0;
  // On top of what came from the others and this machine's own units since the join. No end
  // test: a match the joiner missed the end of is not won or lost by its arrival.
  allyCount += allies;
  enemyCount += enemies;
  RefreshCountText();
}

void GameManager::RefreshCountText() {
  if (enemyCountText) enemyCountText->text = std::to_string(allyCount) + " vs " + std::to_string(enemyCount);
}

bool GameManager::TakeBotOrder(const std::string& line) {
  static const std::vector<std::string> orders(BotOrders::All.begin(), BotOrders::All.end());
  // Whole orders are taken as typed; a "/" command may be any unambiguous beginning of one.
  std::string order;
  for (const std::string& o : orders)
    if (AutoComplete::SameWord(o, line)) order = o;
  if (order.empty() && line.starts_with("/")) order = AutoComplete::Complete(orders, line);
  if (order.empty()) return false;
  // Through the bot-order control, so it shows the order and tells TextChanged.
  Dropdown* control = botOrderLabel ? botOrderLabel->gameObject().GetComponentInParent<Dropdown>() : nullptr;
  const auto index = std::find(orders.begin(), orders.end(), order) - orders.begin();
  if (control && index < static_cast<long>(control->options.size()) && control->options[index] == order) {
    control->SetValue(static_cast<int>(index));
  } else if (botOrderLabel) {
    botOrderLabel->text = order;
  }
  TextChanged();
  if (!botOrderLabel) botText = order;
  world().Trace({{"event", "botOrder"}, {"order", order}});
  return true;
}

void GameManager::ToggleChat() {
  chatOpen = chat ? !chat->activeSelf() : !chatOpen;
  if (chat) chat->SetActive(chatOpen);
  // The open window takes the typed letters at once; a closed one gives them back to the game.
  if (!chatText) return;
  if (chatOpen) chatText->ActivateInputField();
  else chatText->DeactivateInputField();
}

void GameManager::SendMessage(const Transform*) {
  if (!chatText) return;
  const std::string message = chatText->text;
  // A bot order goes to this machine's bot, not to the others' chat.
  if (TakeBotOrder(message)) {
    chatText->SetText("");
    if (chatTextChild) chatTextChild->text.clear();
    return;
  }
  // Lines that start with a slash or a space are kept back for commands.
  if (message.empty() || message[0] == '/' || message[0] == ' ') return;
  const std::string& user = RoomService::Of(world()).NickName();
  if (PV) PV->RPC(&GameManager::RPC_SendMessage, RpcTarget::All, user, message);
  else RPC_SendMessage(user, message);
  chatText->SetText("");
  if (chatTextChild) chatTextChild->text.clear();
}

void GameManager::SendLvlUpMessage(int level, int money) {
  const std::string& user = RoomService::Of(world()).NickName();
  if (PV) PV->RPC(&GameManager::RPC_SendLvlUpMessage, RpcTarget::All, user, std::to_string(level), std::to_string(money));
  else RPC_SendLvlUpMessage(user, std::to_string(level), std::to_string(money));
}

void GameManager::RPC_SendMessage(std::string user, std::string message) {
  AppendChatLine("\n<color=#dcdde1>" + user + "</color>: " + message);
}

void GameManager::RPC_SendLvlUpMessage(std::string user, std::string level, std::string money) {
  AppendChatLine("\n<color=#dcdde1><color=#4cd137>" + user + "</color><color=#FFC000> " + level +
                 ".</color> seviyeye ulaştı ve<color=#00C0FF> $" + money + "</color> kazandı!</color>");
}

void GameManager::RPC_LeftMessage(std::string user) {
  AppendChatLine("\n<color=#ff1100>" + user + " oyundan ayrıldı.</color>");
}

void GameManager::AppendChatLine(const std::string& line) {
  // Both texts keep the whole match; nothing is ever taken out.
  world().Trace({{"event", "chat"}, {"line", line.substr(line.starts_with('\n') ? 1 : 0)}});
  if (chatField) chatField->text += line;
  if (tinyChatField) tinyChatField->text += line;
}

// --- match end and leaving -------------------------------------------------------------------

void GameManager::TestMatchEnd() {
  RoomService& room = RoomService::Of(world());
  // Each machine decides from its own counts, with nothing to agree on. A count that comes back
  // to 0 later in the same match (a summon, then its death) neither pays nor ends it again.
  if (enemyCount == 0 && !wonMatch) {
    wonMatch = true;
    const bool offline = room.offlineMode();
    if (GameObject* popUp = (offline ? OfflineWinPopUp : WinPopUp).get()) popUp->SetActive(true);
    if (SoundManager* sounds = SoundManager::Instance(world())) sounds->Play("Notification");
    world().Trace({{"event", "match"}, {"result", "victory"}});
    StartSequence(LateWin());
    // Run on the account manager, so the reward lands even after this root is gone.
    if (!offline)
      if (AccountManager* account = AccountManager::Instance(world())) account->UpdateVar(std::string(PlayerRecord::Money), 100);
  }
  TestDefeat();
}

void GameManager::BaseFell() {
  allyBase.Reset();
  TestDefeat();
}

void GameManager::TestDefeat() {
  if (lostMatch || world().activeSceneName() != Scenes::BaseDefense || allyBase) return;
  lostMatch = true;
  if (LosePopUp) LosePopUp->SetActive(true);
  world().Trace({{"event", "match"}, {"result", "defeat"}});
  StartSequence(LateLose());
}

Sequence GameManager::LateWin() {
  if (RoomService::Of(world()).offlineMode()) {
    co_await Wait(5);
    LeaveRoom();
    co_return;
  }
  co_await Wait(10);
  if (NeverDestroy* never = NeverDestroy::Instance(world())) never->LeftRoom = true;
  RoomService& room = RoomService::Of(world());
  room.Instantiate(std::string(Templates::GameResultsScreen), {}, 0);
  room.LoadLevel(std::string(Scenes::GameResults));
}

Sequence GameManager::LateLose() {
  co_await Wait(5);
  if (PV) PV->RPC(&GameManager::RPC_LeaveRoomEveryone, RpcTarget::All);
  else RPC_LeaveRoomEveryone();
}

void GameManager::RPC_LeaveRoomEveryone() { LeaveRoom(); }

void GameManager::LeaveRoom() {
  if (PV) PV->RPC(&GameManager::RPC_LeftMessage, RpcTarget::Others, RoomService::Of(world()).NickName());
  LeaveMatch();
}

void GameManager::BackToMainMenu() { LeaveMatch(); }

void GameManager::LeaveMatch() {
  // LeftRoom makes the menu re-enter the last mode; wasInGame makes the room-left notice reload it.
  if (NeverDestroy* never = NeverDestroy::Instance(world())) never->LeftRoom = true;
  wasInGame = true;
  RoomService::Of(world()).LeaveRoom();
}

void GameManager::RefreshWaitingText() {
  if (!waitingForPlayers) return;
  RoomService& room = RoomService::Of(world());
  // Only an open room can still fill: a match started alone (the room closed) or offline waits
  // for nobody.
  const bool alone = inGame && !room.offlineMode() && room.InRoom() && room.roomIsOpen() && room.IsMasterClient() &&
                     room.PlayerList().size() < 2;
  waitingForPlayers->SetActive(alone);
}

void GameManager::OnJoinedRoom() {
  RoomService& room = RoomService::Of(world());
  countsFrom_ = room.offlineMode() || room.IsMasterClient() ? 0 : room.masterClientActor();
}

void GameManager::OnPlayerEnteredRoom(const Player& player) {
  RefreshWaitingText();
  RoomService& room = RoomService::Of(world());
  if (PV && room.IsMasterClient())
    PV->RPC(&GameManager::RPC_ShareCounts, RpcTarget::All, player.actorNumber, allyCount, enemyCount);
}

void GameManager::CountOutDeparted(int ownerActor, bool ally) {
  const auto players = RoomService::Of(world()).PlayerList();
  const bool present = std::any_of(players.begin(), players.end(), [&](const Player& p) { return p.actorNumber == ownerActor; });
  // The server removes a leaver's units just before it says the player left: wait for that word.
  if (present) departedUnits_.push_back({ownerActor, ally, world().clock().time()});
  else if (ally) RPC_UpdateAllyCount(-1);
  else RPC_UpdateEnemyCount(-1);
}

void GameManager::OnPlayerLeftRoom(const Player& player) {
  // Units removed alive long before (a scene unloading) were not the leaver's departure.
  constexpr double kDepartureWindow = 5;
  const double now = world().clock().time();
  std::vector<DepartedUnit> units;
  units.swap(departedUnits_);
  for (const DepartedUnit& u : units) {
    if (now - u.removedAt > kDepartureWindow) continue;
    if (u.ownerActor != player.actorNumber) departedUnits_.push_back(u);
    else if (u.ally) RPC_UpdateAllyCount(-1);
    else RPC_UpdateEnemyCount(-1);
  }
  RefreshWaitingText();
}

void GameManager::OnMasterClientSwitched(const Player&) {
  // A host who left before answering never will: his calls count from here on.
  countsFrom_ = 0;
  RefreshWaitingText();
}

void GameManager::OnLeftRoom() {
  if (waitingForPlayers) waitingForPlayers->SetActive(false);
  // The copy a map carries for standalone runs leaves this to the live controller.
  if (Instance(world()) != this || !wasInGame) return;
  if (mainCam) mainCam->SetActive(true);
  RoomService::Of(world()).LoadLevel(std::string(Scenes::Menu));
  // The reloaded menu brings a fresh root; the old one, this controller included, goes.
  if (DontDestroy* root = DontDestroy::Instance(world())) world().Destroy(&root->gameObject());
}

// Why the room server ended the connection or refused a request reaches the player, in the
// menu and in a match alike.
void GameManager::OnDisconnected(DisconnectCause cause) {
  if (Instance(world()) != this) return;
  if (PopUp* popUp = PopUp::Instance(world())) popUp->RoomDisconnected(cause);
}

void GameManager::OnRequestFailed(int code, const std::string&) {
  if (Instance(world()) != this) return;
  if (PopUp* popUp = PopUp::Instance(world())) popUp->RoomRequestRefused(code);
}

void GameManager::OnFailedToConnectToServer() {
  RoomService& room = RoomService::Of(world());
  if (PV) PV->RPC(&GameManager::RPC_LeftMessage, RpcTarget::Others, room.NickName());
  if (!PV || !PV->IsMine()) return;
  room.LoadLevel(std::string(Scenes::Loading));
  connectionLost = true;
}

// --- match entry ----------------------------------------------------------------------------

namespace {

MatchEntry* Launcher(World& world) {
  auto* slot = world.FindService<MatchEntrySlot>();
  return slot ? slot->Get() : nullptr;
}

void ShowWait(World& world, bool shown) {
  if (PopUp* popUp = PopUp::Instance(world)) popUp->WaitScreen(shown);
}

}  // namespace

void GameManager::ConnectToGame() { StartSequence(OnlineEntry()); }

void GameManager::OfflineConnectToGame() { StartSequence(OfflineEntry()); }

Sequence GameManager::OnlineEntry() {
  ShowWait(world(), true);
  if (MatchEntry* launcher = Launcher(world())) launcher->HideModeSelection();
  if (AccountManager* account = AccountManager::Instance(world())) account->ConnectToCloud();
  if (MatchEntry* launcher = Launcher(world())) launcher->ConnectToServer();
  co_await Wait(3);
  ShowWait(world(), false);
  co_await CheckConnectionLost();
}

Sequence GameManager::OfflineEntry() {
  ShowWait(world(), true);
  if (MatchEntry* launcher = Launcher(world())) launcher->HideModeSelection();
  // Offline play offers the first four tanks and the first bullet kind only.
  if (AccountManager* account = AccountManager::Instance(world())) account->TrimToOffline();
  if (Garage* garage = Garage::Instance(world())) garage->RemoveOnlinePages();
  if (MatchEntry* launcher = Launcher(world())) launcher->OfflineConnectToServer();
  co_await Wait(3);
  // The wait screen goes in the same frame, first, so the menu is traced as the player sees it.
  ShowWait(world(), false);
  if (MatchEntry* launcher = Launcher(world())) launcher->ShowOfflineGate();
  if (MatchEntry* launcher = Launcher(world())) launcher->RefreshGarage();
}

Sequence GameManager::CheckConnectionLost() {
  std::shared_ptr<WebRequest> request = StartConnectionCheck(world());
  co_await AwaitConnectionCheck(&world(), request);
  NeverDestroy* never = NeverDestroy::Instance(world());
  if (ConnectionReachable(*request) || (never && never->WasOffline)) co_return;
  if (inGame) {
    if (SoundManager* sounds = SoundManager::Instance(world())) sounds->Play("Notification");
    if (ConnectionLostNotice) ConnectionLostNotice->SetActive(true);
  } else if (PopUp* popUp = PopUp::Instance(world())) {
    popUp->ConnectionLost_();
  }
}

// --- levels and missions ---------------------------------------------------------------------

// Experience past the last threshold keeps the last level: falling back to 0 would strip a
// veteran's badge and make the next read look like a level lost.
int GameManager::GetLevel(int xp) const {
  for (size_t i = 0; i < Level.Levels.size(); ++i)
    if (Level.Levels[i].requiredExp > xp) return static_cast<int>(i);
  return static_cast<int>(Level.Levels.size());
}

std::string_view GameManager::MissionText(std::string_view scene) {
  struct Entry {
    std::string_view scene, text;
  };
  static constexpr Entry kMissions[] = {
      {Scenes::War, "Üsden çık ve bütün düşmanları yok et."},
      {Scenes::Boss, "Bütün düşmanları ve Boss'u yok et."},
      {Scenes::DefendBase, "Üssü düşman baskınına karşı savun."},
      {Scenes::Defend, "Bölgeyi bütün düşmanlara karşı savun."},
      {Scenes::BigWar, "Müttefikleri takip et ve düşmanları yok et."},
      {Scenes::BaseDefense, "Drop arayıp üsse kur ve düşmanlara karşı üssü savun."},
      {Scenes::Bushes, "Diğer oyunculara karşı savaş!"},
      {Scenes::Conqueror, "Farklı farklı yerlerdeki düşmanları bul ve yok et."},
      {Scenes::SeaCastle, "Köprüden geç, kaleye gir ve kaledeki bütün düşmanları yok et."},
  };
  for (auto& e : kMissions)
    if (e.scene == scene) return e.text;
  return {};
}

Sequence GameManager::AnnounceMission() {
  missionAnnounced = true;
  co_await Wait(1);
  if (MissionPopUp) MissionPopUp->SetActive(true);
  if (MissionPopUpText)
    MissionPopUpText->text = "<color=#00C0FF>Görev</color>\n" + std::string(MissionText(world().activeSceneName()));
  co_await Wait(8);
  if (MissionPopUp) MissionPopUp->SetActive(false);
}

}  // namespace zirh
