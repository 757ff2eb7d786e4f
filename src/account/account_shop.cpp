// The account manager's shop: the purchases, the refresh of the bought marks and the ownership
// caches, and the money label.
#include <array>
#include <utility>

#include "account/account_manager.h"
#include "account/garage.h"
#include "account/menu_opener.h"
#include "account/player_record.h"
#include "platform/cloud/cloud_services.h"
#include "platform/scene/world.h"
#include "platform/widgets/button.h"
#include "platform/widgets/text.h"
#include "ui/pop_up.h"

namespace zirh {

namespace {

// Keeps the shop's buttons and labels and the account manager's ownership caches in step with the
// player's record. Entries pairs each button with its label, and the loops here rely on its order
// to match an id to its widgets. UpdateShopButtons reads the record, lets ApplyOwnership mark and
// cache what is owned, and only then has the garage redraw from those caches. ForgetOwnership goes
// the other way and restores the unbought look.
constexpr const char* kBought = "Satın Alındı";
constexpr const char* kBuyBasic = "Satın Al [500]";

// Points at the manager's own Ref fields, so an entry must not outlive the manager. A Ref may
// itself be empty, which is why users test the dereferenced value.
struct ShopEntry {
  Ref<Button>* button;
  Ref<Text>* label;
};

// The tank entries in the record's order (TankIds::All), then the bullet entries (BulletIds::Bought).
std::array<ShopEntry, 10> Entries(AccountManager& a) {
  return {{{&a.tankBlueButton, &a.tankBlueButtonText},
           {&a.tankGreenButton, &a.tankGreenButtonText},
           {&a.tankRedButton, &a.tankRedButtonText},
           {&a.tankWhiteButton, &a.tankWhiteButtonText},
           {&a.tankOpButton, &a.tankOpButtonText},
           {&a.tankDShooterButton, &a.tankDShooterButtonText},
           {&a.tankAllyButton, &a.tankAllyButtonText},
           {&a.allyBulletButton, &a.allyBulletButtonText},
           {&a.missileButton, &a.missileButtonText},
           {&a.penetratorButton, &a.penetratorButtonText}}};
}

void MarkBought(const ShopEntry& entry) {
  if (*entry.button) (*entry.button)->interactable = false;
  if (*entry.label) (*entry.label)->text = kBought;
}

bool IsBasic(std::string_view id) {
  for (std::string_view basic : TankIds::Basic)
    if (basic == id) return true;
  return false;
}

// Flags are read lower-cased: a stored "True" is still owned.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}


}  // namespace

// The inverse of Garage::TankIdOfPage, found by trying pages 0 to 6. An unknown id logs a warning
// and falls back to page 0, the blue tank.
int AccountManager::GaragePageOf(const std::string& tankId) {
  for (int page = 0; page < 7; ++page)
    if (Garage::TankIdOfPage(page) == tankId) return page;
  world().log().Warning("Tank Id Bulunamadı. Mavi tank seçildi.");
  return 0;
}

bool AccountManager::Owned(const DataSnapshot& record, const std::string& flagPath) {
  DataSnapshot flag = record.Child(flagPath);
  return flag.Exists() && ToBool(Lower(flag.Text()));
}

// Cached tanks are not rebuilt from nothing: an owned one is added, an unowned basic one is
// removed, and an unowned tank outside the basic set is left as it was.
void AccountManager::ApplyOwnership(const DataSnapshot& record) {
  auto entries = Entries(*this);
  for (size_t i = 0; i < TankIds::All.size(); ++i) {
    const std::string id(TankIds::All[i]);
    if (Owned(record, PlayerRecord::TankFlag(id))) {
      MarkBought(entries[i]);
      myTanks.insert(id);
    } else if (IsBasic(id)) {
      // The basic tanks are put in the cache before a record is known, so the record has to be
      // able to take them out again.
      myTanks.erase(id);
    }
  }
  for (size_t i = 0; i < BulletIds::Bought.size(); ++i) {
    const std::string id(BulletIds::Bought[i]);
    if (!Owned(record, PlayerRecord::BulletFlag(id))) continue;
    // Bullets follow the seven tank entries: i = 1 gives index 8, the missile.
    MarkBought(entries[TankIds::All.size() + i]);
    myBullets.insert(id);
  }
}

Sequence AccountManager::UpdateShopButtons() {
  std::optional<DatabaseReference> record = Record();
  if (!record) co_return;
  TaskPtr<DataSnapshot> read = record->GetValue();
  co_await Completion(read);
  if (read->Failed()) {
    ReportFailure("UpdateShopButtons", "", read);
    co_return;
  }
  ApplyOwnership(read->Result());
  // The garage tests ownership against the caches, so it is refreshed after they are filled.
  if (Garage* garage = Garage::Instance(world())) {
    garage->UpdateGarage();
    garage->UpdateBulletGarage();
  }
}

Sequence AccountManager::SetTextToBuy() {
  std::optional<DatabaseReference> record = Record();
  if (!record) co_return;
  TaskPtr<DataSnapshot> read = record->GetValue();
  co_await Completion(read);
  if (read->Failed()) {
    ReportFailure("SetTextToBuy", "", read);
    co_return;
  }
  auto entries = Entries(*this);
  // The same i indexes Basic and the entries, so Basic has to keep the order of the first tank
  // entries. Owned tanks are skipped to leave their bought label alone.
  for (size_t i = 0; i < TankIds::Basic.size(); ++i) {
    if (Owned(read->Result(), PlayerRecord::TankFlag(TankIds::Basic[i]))) continue;
    if (*entries[i].label) (*entries[i].label)->text = kBuyBasic;
  }
}

void AccountManager::LoadMoneyInShop() { StartSequence(LoadShopMoney()); }

Sequence AccountManager::LoadShopMoney() {
  ShowWaitScreen();
  co_await LoadIMData();
  HideWaitScreen();
}

void AccountManager::DataButton() { StartSequence(DataButtonCoroutine()); }

Sequence AccountManager::DataButtonCoroutine() {
  ShowWaitScreen();
  co_await UpdateShopButtons();
  HideWaitScreen();
  // Opens even after a failed read, since UpdateShopButtons reports the failure itself and returns
  // normally.
  MenuOpener::Open(world(), "Title");
}

void AccountManager::ForgetOwnership() {
  auto entries = Entries(*this);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (*entries[i].button) (*entries[i].button)->interactable = true;
    // The kept scene labels follow the order of Entries; an entry beyond their end keeps its
    // current text.
    if (*entries[i].label && i < sceneShopLabels_.size()) (*entries[i].label)->text = sceneShopLabels_[i];
  }
  myTanks.clear();
  // Starts again from the basic tanks and the standard shell; ApplyOwnership later drops the basic
  // tanks that the next record doesn't own.
  myTanks.insert(TankIds::Basic.begin(), TankIds::Basic.end());
  myBullets = {std::string(BulletIds::Player)};
}

}  // namespace zirh
