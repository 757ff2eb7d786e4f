// The account manager's creation and its record operations on the cloud database.
#include "account/account_manager.h"

#include <variant>

#include "account/player_record.h"
#include "platform/cloud/cloud_services.h"
#include "platform/net/room_service.h"
#include "platform/scene/type_builder.h"
#include "platform/widgets/button.h"
#include "platform/widgets/input_field.h"
#include "platform/widgets/text.h"
#include "platform/widgets/toggle.h"
#include "ui/pop_up.h"

namespace zirh {

// Exposes the manager's widgets and handlers under string names, then reads and writes the current
// user's record in the cloud database. Record() is the gate for the sequences here: when it yields
// nothing they end quietly, before any request is made. The Update functions that set a value
// funnel into WriteValue, while relative changes go through IntegerOperation and its server-side
// add. Failed requests end in ReportFailure, which logs and then shows the error pop-up.
// SaveNewPlayerData stands apart: it hands its pending request back, and awaiting it and checking
// for failure is the caller's job.
void AccountManager::Describe(TypeBuilder<AccountManager>& t) {
  t.Field("emailLoginField", &AccountManager::emailLoginField)
      .Field("passwordLoginField", &AccountManager::passwordLoginField)
      .Field("usernameRegisterField", &AccountManager::usernameRegisterField)
      .Field("emailRegisterField", &AccountManager::emailRegisterField)
      .Field("passwordRegisterField", &AccountManager::passwordRegisterField)
      .Field("scoreElement", &AccountManager::scoreElement)
      .Field("scoreboardContent", &AccountManager::scoreboardContent)
      .Field("scoreElementIG", &AccountManager::scoreElementIG)
      .Field("scoreboardContentIG", &AccountManager::scoreboardContentIG)
      .Field("roomScoreItemEG", &AccountManager::roomScoreItemEG)
      .Field("tankBlueButton", &AccountManager::tankBlueButton)
      .Field("tankGreenButton", &AccountManager::tankGreenButton)
      .Field("tankRedButton", &AccountManager::tankRedButton)
      .Field("tankWhiteButton", &AccountManager::tankWhiteButton)
      .Field("tankOpButton", &AccountManager::tankOpButton)
      .Field("tankDShooterButton", &AccountManager::tankDShooterButton)
      .Field("tankAllyButton", &AccountManager::tankAllyButton)
      .Field("tankBlueButtonText", &AccountManager::tankBlueButtonText)
      .Field("tankGreenButtonText", &AccountManager::tankGreenButtonText)
      .Field("tankRedButtonText", &AccountManager::tankRedButtonText)
      .Field("tankWhiteButtonText", &AccountManager::tankWhiteButtonText)
      .Field("tankOpButtonText", &AccountManager::tankOpButtonText)
      .Field("tankDShooterButtonText", &AccountManager::tankDShooterButtonText)
      .Field("tankAllyButtonText", &AccountManager::tankAllyButtonText)
      .Field("allyBulletButton", &AccountManager::allyBulletButton)
      .Field("missileButton", &AccountManager::missileButton)
      .Field("penetratorButton", &AccountManager::penetratorButton)
      .Field("allyBulletButtonText", &AccountManager::allyBulletButtonText)
      .Field("missileButtonText", &AccountManager::missileButtonText)
      .Field("penetratorButtonText", &AccountManager::penetratorButtonText)
      .Field("imDataText", &AccountManager::imDataText)
      .Field("ScoreboardIG", &AccountManager::ScoreboardIG)
      .Field("AccountCreatedPopUp", &AccountManager::AccountCreatedPopUp)
      .Field("rememberToggle", &AccountManager::rememberToggle)
      .Operation("LoginButton", &AccountManager::LoginButton)
      .Operation("RegisterButton", &AccountManager::RegisterButton)
      .Operation("NoSpecialCharacters", &AccountManager::NoSpecialCharacters)
      .Operation("SignOutButton", &AccountManager::SignOutButton)
      .Operation("ClearLoginFields", &AccountManager::ClearLoginFields)
      .Operation("ClearRegisterFields", &AccountManager::ClearRegisterFields)
      .Operation("BuyBlueTank", &AccountManager::BuyBlueTank)
      .Operation("BuyGreenTank", &AccountManager::BuyGreenTank)
      .Operation("BuyRedTank", &AccountManager::BuyRedTank)
      .Operation("BuyWhiteTank", &AccountManager::BuyWhiteTank)
      .Operation("BuyOpTank", &AccountManager::BuyOpTank)
      .Operation("BuyDShooterTank", &AccountManager::BuyDShooterTank)
      .Operation("BuyAllyTank", &AccountManager::BuyAllyTank)
      .Operation("BuyAllyBullet", &AccountManager::BuyAllyBullet)
      .Operation("BuyMissileBullet", &AccountManager::BuyMissileBullet)
      .Operation("BuyPenetratorBullet", &AccountManager::BuyPenetratorBullet)
      .Operation("LoadMoneyInShop", &AccountManager::LoadMoneyInShop)
      .Operation("DataButton", &AccountManager::DataButton)
      .Operation("ScoreboardButton", &AccountManager::ScoreboardButton)
      .Operation("LoadScoresIG", &AccountManager::LoadScoresIG);
}
ZIRH_REGISTER_COMPONENT(AccountManager, Component)

AccountManager* AccountManager::Instance(World& world) { return world.GetInstance<AccountManager>(); }

// The basic tanks are owned without any flag in the record, so they go into the cache before a
// record is read. The first manager created becomes the world's instance; a later one leaves it in
// place.
void AccountManager::OnCreate() {
  myTanks.insert(TankIds::Basic.begin(), TankIds::Basic.end());
  if (!Instance(world())) world().SetInstance(this);
}

void AccountManager::OnFirstFrame() {
  // The shop's labels as the scene set them, for a sign-out to put back.
  sceneShopLabels_.clear();
  // The order is fixed and an unset label still takes a slot as an empty string, so positions
  // hold: missileButtonText is index 8 whichever others are missing.
  for (const Ref<Text>* label : {&tankBlueButtonText, &tankGreenButtonText, &tankRedButtonText, &tankWhiteButtonText,
                                 &tankOpButtonText, &tankDShooterButtonText, &tankAllyButtonText, &allyBulletButtonText,
                                 &missileButtonText, &penetratorButtonText})
    sceneShopLabels_.push_back(*label ? (*label)->text : std::string());
}

std::optional<DatabaseReference> AccountManager::Record() {
  // Offline play keeps away from the cloud even when a session from earlier is still open.
  if (RoomService::Of(world()).offlineMode()) return std::nullopt;
  CloudServices& cloud = CloudServices::Of(world());
  // Asked afresh on each call instead of taken from the User field, so the path follows whoever
  // the account service has signed in now.
  std::optional<CloudUser> user = cloud.accounts().CurrentUser();
  if (!user) return std::nullopt;
  return cloud.database().Root().Child(std::string(PlayerRecord::Root)).Child(user->uid);
}

void AccountManager::ShowWaitScreen() {
  if (PopUp* popUp = PopUp::Instance(world())) popUp->WaitScreen(true);
}

// Also takes down a wait screen that another flow put up, since there is one pop-up object for the
// world. Without a PopUp nothing is shown, and the log warning is the only trace.
void AccountManager::ShowCloudError() {
  PopUp* popUp = PopUp::Instance(world());
  if (!popUp) return;
  popUp->CloudError();
  popUp->WaitScreen(false);
}

template <class T> void AccountManager::WarnFailed(std::string_view task, const TaskPtr<T>& request) {
  world().log().Warning("Failed to register task with {}: {} ({})", task, CloudErrorName(request->Error()), request->ErrorMessage());
}
// The template's body is in this file alone, so a result type that another file passes needs an
// instantiation here, or that file fails to link.
template void AccountManager::WarnFailed(std::string_view, const TaskPtr<CloudUser>&);
template void AccountManager::WarnFailed(std::string_view, const TaskPtr<Unit>&);
template void AccountManager::WarnFailed(std::string_view, const TaskPtr<DataSnapshot>&);

template <class T>
void AccountManager::ReportFailure(std::string_view task, std::string_view key, const TaskPtr<T>& request) {
  // Task and key are joined for the log: "IntegerOperation" with "xp" reads "Failed to register
  // task with IntegerOperation xp: ...".
  WarnFailed(std::string(task) + " " + std::string(key), request);
  ShowCloudError();
}

// The strings and the value are taken by value because the sequence outlives the call that made
// it; a reference could dangle once it suspends. The record check comes before the wait screen, so
// offline play never raises a screen that nothing would lower.
Sequence AccountManager::WriteValue(std::string task, std::string key, DatabaseValue value) {
  std::optional<DatabaseReference> record = Record();
  if (!record) co_return;
  ShowWaitScreen();
  DatabaseReference target = record->Child(key);
  // The visit hands SetValue the type the variant holds, so a bool is stored as a bool and an
  // integer as an integer.
  TaskPtr<Unit> request = std::visit([&target](const auto& v) { return target.SetValue(v); }, value);
  co_await Completion(request);
  // On success the wait screen is left to the flow that started the write.
  if (request->Failed()) ReportFailure(task, key, request);
}

// Overwrites what the server holds, so a value worked out from an earlier read loses changes made
// since. Use IntegerOperation for gains and losses.
Sequence AccountManager::UpdateIntegerVar(std::string variable, int value) {
  return WriteValue("UpdateIntegerVar", std::move(variable), value);
}

// The key comes from PlayerRecord::TankFlag, the same helper the purchase and the new record use,
// so all three address one flag.
Sequence AccountManager::UpdateTank(std::string tankId, bool _bool) {
  return WriteValue("UpdateTank", PlayerRecord::TankFlag(tankId), _bool);
}

Sequence AccountManager::UpdateBullet(std::string bulletId, bool _bool) {
  return WriteValue("UpdateBullet", PlayerRecord::BulletFlag(bulletId), _bool);
}

// Uses the variable as the key unchanged, unlike UpdateTank and UpdateBullet, which derive theirs
// from an id.
Sequence AccountManager::UpdateBoolVar(std::string variable, bool value) {
  return WriteValue("UpdateBoolVar", std::move(variable), value);
}

// Runs without a wait screen, so rewards can be paid during play; a failure still brings up the
// pop-up. No floor is passed with the add, unlike a purchase, which gives 0 as its lower bound.
Sequence AccountManager::IntegerOperation(std::string variable, int value) {
  std::optional<DatabaseReference> record = Record();
  if (!record) co_return;
  // One atomic add on the server: a read followed by a write of the sum would let two overlapping
  // adds (or an add and a purchase) overwrite each other.
  TaskPtr<std::int32_t> request = record->Child(variable).Add(value);
  co_await Completion(request);
  if (request->Failed()) ReportFailure("IntegerOperation", variable, request);
}

// The caller gets no result back: a failure shows only in the log and the pop-up.
void AccountManager::UpdateVar(std::string variable, int value) { StartSequence(IntegerOperation(std::move(variable), value)); }

// Case matters: "True" is logged as an error and reads as false, so text has to be lower-cased
// before it gets here.
bool AccountManager::ToBool(const std::string& text) {
  if (text == "true") return true;
  if (text == "false") return false;
  world().log().Error("Misstyped: Not true or false.");
  return false;
}

// Fetches the whole record and picks the money out of it. On failure the label keeps its old text.
Sequence AccountManager::LoadIMData() {
  std::optional<DatabaseReference> record = Record();
  if (!record) co_return;
  TaskPtr<DataSnapshot> request = record->GetValue();
  co_await Completion(request);
  if (request->Failed()) {
    ReportFailure("LoadIMData", PlayerRecord::Money, request);
    co_return;
  }
  // The result is touched only after the failure check above, and the label is tested after the
  // wait because it may be unset.
  if (imDataText) imDataText->text = request->Result().Child(std::string(PlayerRecord::Money)).Text();
}

// Needs a signed-in user, since the paths are built from the uid. It does not go through Record(),
// so offline mode is not checked here.
TaskPtr<Unit> AccountManager::SaveNewPlayerData() {
  // One multi-path update, awaited by the caller before the record is read: separate writes
  // left running could be overtaken by that read on the worker threads.
  CloudServices& cloud = CloudServices::Of(world());
  std::optional<CloudUser> user = cloud.accounts().CurrentUser();
  // Update paths start at the database root, not at the record: for uid "abc" the first write goes
  // to "abc" under PlayerRecord::Root, then the kills key.
  const std::string base = std::string(PlayerRecord::Root) + "/" + (user ? user->uid : std::string()) + "/";
  std::vector<std::pair<std::string, DatabaseValue>> writes;
  for (std::string_view key : {PlayerRecord::Kills, PlayerRecord::Deaths, PlayerRecord::Score, PlayerRecord::Xp})
    writes.emplace_back(base + std::string(key), std::int32_t{0});
  writes.emplace_back(base + std::string(PlayerRecord::Money), std::int32_t{PlayerRecord::StartingMoney});
  // Flags start as an explicit false, though a missing flag counts as not owned too.
  for (std::string_view id : TankIds::All) writes.emplace_back(base + PlayerRecord::TankFlag(id), false);
  for (std::string_view id : BulletIds::Bought)
    writes.emplace_back(base + PlayerRecord::BulletFlag(id), false);
  // Nothing is reported here if the update fails; the returned request carries the error.
  return cloud.database().UpdateChildren(std::move(writes));
}

}  // namespace zirh
