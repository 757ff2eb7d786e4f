// The account manager's scoreboards (global, in-match, end-of-match) and the level reads of the
// player's tank.
#include <algorithm>
#include <charconv>

#include <nlohmann/json.hpp>

#include "account/account_manager.h"
#include "account/level_table.h"
#include "account/menu_opener.h"
#include "account/player_record.h"
#include "account/room_accounts.h"
#include "account/room_score_item.h"
#include "account/score_element.h"
#include "platform/cloud/cloud_services.h"
#include "platform/net/room_service.h"
#include "platform/render/rect_transform.h"
#include "platform/scene/world.h"
#include "platform/widgets/text.h"
#include "ui/pop_up.h"
#include "ui/sound_manager.h"

namespace zirh {

// Fills three scoreboards from the player records in the cloud database and turns xp into levels.
// The global board queries the records with the highest kills, while the in-match and end-of-match
// boards share ReadRoomRecords, which reads one record per room player through the actor-to-user
// map. Each cloud loader is a sequence that suspends on its reads, then adds rows, stacks them and
// hands the board to the trace. A refilled board is cleared only after its reads have succeeded,
// and StackRows runs after the new rows are in. Levels and badges come from callbacks in
// LevelTable, and read as 0 and an empty sprite when none is set.
int LevelTable::GetLevel(World& world, int xp) {
  auto* table = world.FindService<LevelTable>();
  return table && table->levelOf ? table->levelOf(xp) : 0;
}

SpriteRef LevelTable::Badge(World& world, int level) {
  auto* table = world.FindService<LevelTable>();
  return table && table->badgeOf ? table->badgeOf(level) : SpriteRef{};
}

// Registering the same actor number again replaces the earlier user id.
void RoomAccounts::Register(World& world, int actor, const std::string& userId) {
  world.Service<RoomAccounts>().userIdOfActor[actor] = userId;
}

// Walks the room's current players rather than the map, so entries of actors who have left are
// ignored and the ids follow the player list's order. A player with no registered id is skipped,
// so the result can be shorter than the room.
std::vector<std::string> RoomAccounts::OfRoomPlayers(World& world) {
  std::vector<std::string> ids;
  auto* accounts = world.FindService<RoomAccounts>();
  if (!accounts) return ids;
  for (const Player& player : RoomService::Of(world).PlayerList())
    if (auto it = accounts->userIdOfActor.find(player.actorNumber); it != accounts->userIdOfActor.end())
      ids.push_back(it->second);
  return ids;
}

namespace {

// A record's integer; a missing or damaged value reads as 0.
int IntOf(const DataSnapshot& record, std::string_view key) {
  const std::string text = record.Child(std::string(key)).Text();
  int value = 0;
  // Parsing stops at the first character that doesn't fit, and value keeps its 0 when nothing
  // parses or the number overflows an int: "12.5" gives 12, "" and "abc" give 0.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::string NameOf(const DataSnapshot& record) { return record.Child(std::string(PlayerRecord::Username)).Text(); }

void ClearRows(World& world, Transform* content) {
  if (!content) return;
  for (Transform* row : content->children()) world.Destroy(&row->gameObject());
}

// Lays the live rows of a board one under another, each as high as its own rectangle.
void StackRows(Transform& content) {
  float y = 0;
  for (Transform* row : content.children()) {
    // A cleared row can still be among the children here; counting its height would push the new
    // rows down.
    if (row->gameObject().pendingDestroy()) continue;
    auto* rect = row->gameObject().GetComponent<RectTransform>();
    if (!rect) continue;
    // y is a growing depth, negated for the anchor: rows 40, 40 and 30 high land at 0, -40 and
    // -80.
    rect->anchoredPosition = {0, -y};
    y += rect->sizeDelta.y;
  }
}

// Returns null when the board or template is absent, the spawn fails or the new object has no Row
// component; the callers then go on to the next record.
template <class Row> Row* AddRow(World& world, const TemplateRef& rowTemplate, Transform* content) {
  if (!content || rowTemplate.empty()) return nullptr;
  SpawnParams params;
  params.parent = content;
  GameObject* row = world.Instantiate(rowTemplate.name, params);
  return row ? row->GetComponent<Row>() : nullptr;
}

// The trace's record of a filled board, row by row as the player reads it.
void TraceBoard(World& world, const char* board, Transform* content) {
  if (!world.tracing() || !content) return;
  nlohmann::json rows = nlohmann::json::array();
  for (Transform* row : content->children()) {
    if (row->gameObject().pendingDestroy()) continue;
    auto of = [](const Ref<Text>& text) { return text ? text->text : std::string(); };
    // Generic because the two row types are unrelated here and share only the names of these three
    // labels.
    auto add = [&](const auto& r) {
      rows.push_back({{"username", of(r.usernameText)}, {"kills", of(r.killsText)}, {"deaths", of(r.deathsText)}});
    };
    if (auto* e = row->gameObject().GetComponent<ScoreElement>()) add(*e);
    else if (auto* r = row->gameObject().GetComponent<RoomScoreItem>()) add(*r);
  }
  world.Trace({{"event", "scoreboard"}, {"board", board}, {"rows", rows}});
}

}  // namespace

void AccountManager::ScoreboardButton() {
  if (SoundManager* sound = SoundManager::Instance(world())) sound->Play("Hit");
  StartSequence(LoadScoreboardData());
}

Sequence AccountManager::LoadScoreboardData() {
  ShowWaitScreen();
  // The top rows only, answered from the server's index: never every record.
  DatabaseQuery query = CloudServices::Of(world()).database().Root().Child(std::string(PlayerRecord::Root))
                            .OrderByChild(std::string(PlayerRecord::Kills))
                            .LimitToLast(GlobalBoardRows);
  TaskPtr<DataSnapshot> read = query.GetValue();
  co_await Completion(read);
  // Leaves before ClearRows, so the rows of an earlier load stay on the board when the query
  // fails.
  if (read->Failed()) {
    WarnFailed("LoadScoreboardData", read);
    if (PopUp* popUp = PopUp::Instance(world())) popUp->CloudError();
    HideWaitScreen();
    co_return;
  }
  ClearRows(world(), scoreboardContent.get());
  const auto& children = read->Result().Children();
  // The query answers in ascending kills, so it is walked backwards to put the best player on top:
  // 3, 7, 12 become rows 12, 7, 3.
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (auto* row = AddRow<ScoreElement>(world(), scoreElement, scoreboardContent.get()))
      row->NewScoreElement(NameOf(*it), IntOf(*it, PlayerRecord::Kills), IntOf(*it, PlayerRecord::Deaths),
                           IntOf(*it, PlayerRecord::Score), IntOf(*it, PlayerRecord::Money),
                           LevelTable::GetLevel(world(), IntOf(*it, PlayerRecord::Xp)));
  if (scoreboardContent) StackRows(*scoreboardContent);
  TraceBoard(world(), "global", scoreboardContent.get());
  MenuOpener::Open(world(), "Scoreboard");
  HideWaitScreen();
}

void AccountManager::LoadScoresIG() {
  if (ScoreboardIG) ScoreboardIG->SetActive(true);
  if (!RoomService::Of(world()).offlineMode()) {
    StartSequence(LoadScoresIGCoroutine());
    return;
  }
  // Offline there are no room records to read, so a single row carries the notice in its name
  // column, with zeros for the numbers.
  ClearRows(world(), scoreboardContentIG.get());
  if (auto* row = AddRow<ScoreElement>(world(), scoreElementIG, scoreboardContentIG.get()))
    row->NewScoreElement("ÇEVRİMDIŞI MODDA SKOR TABLOSU YOKTUR", 0, 0, 0, 0, 0);
  if (scoreboardContentIG) StackRows(*scoreboardContentIG);
  TraceBoard(world(), "in-match", scoreboardContentIG.get());
}

// Both references point into the caller's frame and are written after suspensions, so the caller
// has to keep them alive until this sequence ends. Nothing is added to records unless every read
// succeeded.
Sequence AccountManager::ReadRoomRecords(std::vector<DataSnapshot>& records, bool& failed) {
  // One read per room player, by user id, side by side: the board needs exactly these records,
  // wherever they stand on the global board.
  failed = false;
  DatabaseReference users = CloudServices::Of(world()).database().Root().Child(std::string(PlayerRecord::Root));
  std::vector<TaskPtr<DataSnapshot>> reads;
  // All reads start before the first one is awaited, so the total wait is about that of the
  // slowest read, not the sum.
  for (const std::string& uid : RoomAccounts::OfRoomPlayers(world())) reads.push_back(users.Child(uid).GetValue());
  for (const TaskPtr<DataSnapshot>& read : reads) {
    co_await Completion(read);
    // The loop goes on after a failure, so every read is awaited and each failed one is logged.
    if (!read->Failed()) continue;
    WarnFailed("LoadRoomScores", read);
    failed = true;
  }
  if (failed) co_return;
  for (const TaskPtr<DataSnapshot>& read : reads)
    if (read->Result().Exists()) records.push_back(read->Result());
  // Highest kills first. The stable sort keeps ties in player list order, so equal players don't
  // swap places between refreshes while that order holds.
  std::stable_sort(records.begin(), records.end(), [](const DataSnapshot& a, const DataSnapshot& b) {
    return IntOf(a, PlayerRecord::Kills) > IntOf(b, PlayerRecord::Kills);
  });
}

Sequence AccountManager::LoadScoresIGCoroutine() {
  std::vector<DataSnapshot> records;
  bool failed = false;
  co_await ReadRoomRecords(records, failed);
  if (failed) co_return;  // the board keeps its earlier rows
  // Cleared only once the new records are here, so the old rows stay visible during the reads.
  ClearRows(world(), scoreboardContentIG.get());
  for (const DataSnapshot& record : records)
    if (auto* row = AddRow<ScoreElement>(world(), scoreElementIG, scoreboardContentIG.get()))
      row->NewScoreElement(NameOf(record), IntOf(record, PlayerRecord::Kills), IntOf(record, PlayerRecord::Deaths),
                           IntOf(record, PlayerRecord::Score), 0,
                           LevelTable::GetLevel(world(), IntOf(record, PlayerRecord::Xp)));
  if (scoreboardContentIG) StackRows(*scoreboardContentIG);
  TraceBoard(world(), "in-match", scoreboardContentIG.get());
}

Sequence AccountManager::UpdateIGScores() {
  UpdateIGScores_isRunning = true;
  while (UpdateIGScores_isRunning) {
    // Started, not awaited, so a slow read doesn't stretch the interval between refreshes.
    // Resetting the flag ends the loop at its next test, after the wait in progress.
    StartSequence(LoadScoresIGCoroutine());
    co_await Wait(20);
  }
}

void AccountManager::LoadScoresEG() { StartSequence(LoadScoresEGCoroutine()); }

Sequence AccountManager::LoadScoresEGCoroutine() {
  std::vector<DataSnapshot> records;
  bool failed = false;
  co_await ReadRoomRecords(records, failed);
  if (failed) co_return;
  // Looked up after the reads, because the scene can change while the sequence is suspended; with
  // no board the records are dropped.
  GameObject* board = world().Find("ENDGAME_SCOREBOARD");
  if (!board) co_return;
  for (const DataSnapshot& record : records)
    if (auto* row = AddRow<RoomScoreItem>(world(), roomScoreItemEG, &board->transform()))
      row->NewScoreElement(NameOf(record), IntOf(record, PlayerRecord::Kills), IntOf(record, PlayerRecord::Deaths));
  StackRows(board->transform());
  TraceBoard(world(), "end-of-match", &board->transform());
}

// currentLevel is written only after a successful read, so the caller's value stands when there is
// no record reference or the read fails. The referenced variable has to outlive the sequence.
Sequence AccountManager::GetCurrentLevel(int& currentLevel) {
  std::optional<DatabaseReference> record = Record();
  if (!record) co_return;
  TaskPtr<DataSnapshot> read = record->GetValue();
  co_await Completion(read);
  if (read->Failed()) co_return;
  currentLevel = LevelTable::GetLevel(world(), IntOf(read->Result(), PlayerRecord::Xp));
}

// Reads the same stored xp as GetCurrentLevel, so the two differ only by when the caller runs
// them.
Sequence AccountManager::GetLastLevel(int& lastLevel) { return GetCurrentLevel(lastLevel); }

}  // namespace zirh
