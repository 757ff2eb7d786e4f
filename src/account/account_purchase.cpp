// The account manager's purchases: the ten buy operations and the one atomic update each makes.
#include <utility>

#include "account/account_manager.h"
#include "account/garage.h"
#include "account/menu_opener.h"
#include "account/player_record.h"
#include "platform/cloud/cloud_services.h"
#include "platform/scene/world.h"
#include "ui/pop_up.h"

namespace zirh {

namespace {

constexpr int kBasicPrice = 500;


}  // namespace

void AccountManager::BuyBlueTank() { StartSequence(BuyTank(std::string(TankIds::Blue), kBasicPrice)); }
void AccountManager::BuyGreenTank() { StartSequence(BuyTank(std::string(TankIds::Green), kBasicPrice)); }
void AccountManager::BuyRedTank() { StartSequence(BuyTank(std::string(TankIds::Red), kBasicPrice)); }
void AccountManager::BuyWhiteTank() { StartSequence(BuyTank(std::string(TankIds::White), kBasicPrice)); }
void AccountManager::BuyOpTank() { StartSequence(BuyTank(std::string(TankIds::Op), 10000)); }
void AccountManager::BuyDShooterTank() { StartSequence(BuyTank(std::string(TankIds::DShooter), 6000)); }
void AccountManager::BuyAllyTank() { StartSequence(BuyTank(std::string(TankIds::Ally), 2000)); }
void AccountManager::BuyAllyBullet() { StartSequence(BuyBullet(std::string(BulletIds::Ally), 600)); }
void AccountManager::BuyMissileBullet() { StartSequence(BuyBullet(std::string(BulletIds::Missile), 2000)); }
void AccountManager::BuyPenetratorBullet() { StartSequence(BuyBullet(std::string(BulletIds::Penetrator), 1200)); }

Sequence AccountManager::Buy(std::string task, std::string flagPath, int price) {
  // The money and the flag go in one update that the server refuses whole when the money would
  // fall below 0: a reward paid meanwhile is kept, and no failure takes the money alone.
  CloudServices& cloud = CloudServices::Of(world());
  std::optional<CloudUser> user = cloud.accounts().CurrentUser();
  std::optional<DatabaseReference> record = Record();
  if (!record || !user) co_return;
  // An item the record already owns is not paid for twice (a second game on the account, or a
  // shop whose marks are older than the record).
  TaskPtr<DataSnapshot> read = record->GetValue();
  co_await Completion(read);
  if (read->Failed()) {
    ReportFailure(task, flagPath, read);
    co_return;
  }
  if (Owned(read->Result(), flagPath)) co_return;
  const std::string base = std::string(PlayerRecord::Root) + "/" + user->uid + "/";
  std::vector<std::pair<std::string, DatabaseWrite>> writes;
  writes.emplace_back(base + std::string(PlayerRecord::Money), DatabaseAdd{-price, 0});
  writes.emplace_back(base + flagPath, true);
  TaskPtr<Unit> bought = cloud.database().UpdateChildren(std::move(writes));
  co_await Completion(bought);
  if (bought->Failed() && bought->Error() == CloudError::BelowFloor) {
    if (PopUp* popUp = PopUp::Instance(world())) popUp->NotEnoughMoney();
    HideWaitScreen();
    co_return;
  }
  if (bought->Failed()) ReportFailure(task, flagPath, bought);
}

Sequence AccountManager::BuyTank(std::string tankId, int price) {
  if (!Record()) co_return;
  ShowWaitScreen();
  const std::string flag = PlayerRecord::TankFlag(tankId);
  co_await Buy("BuyTank", flag, price);
  // Bought exactly when the flag reads true afterwards: the pop-ups of a refusal are shown.
  co_await UpdateShopButtons();
  if (!myTanks.contains(tankId)) co_return;
  co_await SetTextToBuy();
  co_await LoadIMData();
  if (Garage* garage = Garage::Instance(world())) garage->SETPAGE(GaragePageOf(tankId));
  MenuOpener::Open(world(), "Garage");
  if (PopUp* popUp = PopUp::Instance(world())) popUp->BoughtTank();
  HideWaitScreen();
}

Sequence AccountManager::BuyBullet(std::string bulletId, int price) {
  if (!Record()) co_return;
  ShowWaitScreen();
  co_await Buy("BuyBullet", PlayerRecord::BulletFlag(bulletId), price);
  co_await UpdateShopButtons();
  if (!myBullets.contains(bulletId)) co_return;
  co_await LoadIMData();
  if (PopUp* popUp = PopUp::Instance(world())) popUp->BoughtBullet();
  HideWaitScreen();
}

}  // namespace zirh
