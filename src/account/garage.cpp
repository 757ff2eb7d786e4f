// The garage's pages, its ownership test and the stored choice.
#include "account/garage.h"

#include <charconv>

#include "account/account_manager.h"
#include "account/garage_choice.h"
#include "account/player_record.h"
#include "platform/net/room_service.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/text.h"
#include "ui/sound_manager.h"

namespace zirh {

// Pages through tanks and bullets, shows the current pair and stores it as the player's choice
// when it may be used. A tank arrow or SETPAGE changes currentTank and calls UpdateGarage, which
// sets tankSuitable, draws the tank and, online, goes on to UpdateBulletGarage, which sets
// bulletSuitable and stores the pair. SetSelectButton reads both flags, so it runs after each is
// set. Page numbers serve both as list indexes and as cases in TankIdOfPage and BulletIdOfPage, so
// the lists have to keep the order of those switches. Ownership comes from the account manager's
// caches; offline there is no such test, and a second set of widgets is drawn.
void Garage::Tank::Describe(FieldList<Garage::Tank>& t) {
  t.Field("name", &Tank::name)
      .Field("sprite", &Tank::sprite)
      .Field("_firePower", &Tank::_firePower)
      .Field("_moveSpeed", &Tank::_moveSpeed)
      .Field("_health", &Tank::_health)
      .Field("damage", &Tank::damage)
      .Field("bulletSpeed", &Tank::bulletSpeed)
      .Field("accuracy", &Tank::accuracy)
      .Field("magazineSize", &Tank::magazineSize)
      .Field("reloadTime", &Tank::reloadTime)
      .Field("fireRate", &Tank::fireRate)
      .Field("health", &Tank::health);
}

void Garage::Bullet_::Describe(FieldList<Garage::Bullet_>& t) { t.Field("name", &Bullet_::name).Field("sprite", &Bullet_::sprite); }

void Garage::Describe(TypeBuilder<Garage>& t) {
  t.Field("tanks", &Garage::tanks)
      .Field("bullets", &Garage::bullets)
      .Field("currentTank", &Garage::currentTank)
      .Field("currentBullet", &Garage::currentBullet)
      .Field("tankNameText", &Garage::tankNameText)
      .Field("tankStatsText", &Garage::tankStatsText)
      .Field("playerNameText", &Garage::playerNameText)
      .Field("selectTankButtonText", &Garage::selectTankButtonText)
      .Field("bulletNameText", &Garage::bulletNameText)
      .Field("selectTankButton", &Garage::selectTankButton)
      .Field("selectBulletLeftButton", &Garage::selectBulletLeftButton)
      .Field("selectBulletRightButton", &Garage::selectBulletRightButton)
      .Field("damageBar", &Garage::damageBar)
      .Field("movementBar", &Garage::movementBar)
      .Field("healthBar", &Garage::healthBar)
      .Field("tankImage", &Garage::tankImage)
      .Field("bulletImage", &Garage::bulletImage)
      .Field("tankNameTextOffline", &Garage::tankNameTextOffline)
      .Field("tankStatsTextOffline", &Garage::tankStatsTextOffline)
      .Field("selectTankButtonTextOffline", &Garage::selectTankButtonTextOffline)
      .Field("selectTankButtonOffline", &Garage::selectTankButtonOffline)
      .Field("damageBarOffline", &Garage::damageBarOffline)
      .Field("movementBarOffline", &Garage::movementBarOffline)
      .Field("healthBarOffline", &Garage::healthBarOffline)
      .Field("tankImageOffline", &Garage::tankImageOffline)
      .Field("firstText", &Garage::firstText)
      .Operation("UpdateGarage", &Garage::UpdateGarage)
      .Operation("UpdateBulletGarage", &Garage::UpdateBulletGarage)
      .Operation("BUTTON_LEFTARROW", &Garage::BUTTON_LEFTARROW)
      .Operation("BUTTON_RIGHTARROW", &Garage::BUTTON_RIGHTARROW)
      .Operation("BULLETBUTTON_LEFTARROW", &Garage::BULLETBUTTON_LEFTARROW)
      .Operation("BULLETBUTTON_RIGHTARROW", &Garage::BULLETBUTTON_RIGHTARROW)
      .Operation("SETPAGE", &Garage::SETPAGE);
}
ZIRH_REGISTER_COMPONENT(Garage, Component)

void GarageChoice::StoreTank(World& world, const std::string& name) {
  // Does nothing when no service or callback is installed, so callers need no test. Sign-out
  // passes an empty name here to drop the previous account's choice.
  if (auto* choice = world.FindService<GarageChoice>(); choice && choice->storeTank) choice->storeTank(name);
}

void GarageChoice::StoreBullet(World& world, const std::string& name) {
  if (auto* choice = world.FindService<GarageChoice>(); choice && choice->storeBullet) choice->storeBullet(name);
}

namespace {

// Special tank pages and the bullet page each always fires.
constexpr int kDShooterPage = 4, kAllyPage = 5, kOpPage = 6;
constexpr int kAllyBulletPage = 1, kPenetratorPage = 3;

std::string PlainNumber(float value) {
  // The shortest text that reads back as the value: 1.5, 10, 0.8.
  char buffer[32];
  // to_chars ignores the locale, so the decimal separator is always a point. It writes no
  // terminating zero, hence the string built from buffer to end; 32 characters are ample for the
  // shortest form of a float.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

bool Offline(World& world) { return RoomService::Of(world).offlineMode(); }

bool Owns(World& world, std::string_view id, bool bullet) {
  AccountManager* account = AccountManager::Instance(world);
  // With no account manager nothing counts as owned; the standard shell stays usable because
  // UpdateBulletGarage accepts it before asking here.
  if (!account) return false;
  const auto& cache = bullet ? account->myBullets : account->myTanks;
  return cache.contains(std::string(id));
}

void PlayHit(World& world) {
  if (SoundManager* sound = SoundManager::Instance(world)) sound->Play("Hit");
}

void SetBar(Slider* bar, int value) {
  if (bar) bar->SetValue(static_cast<float>(value));
}

}  // namespace

Garage* Garage::Instance(World& world) { return world.GetInstance<Garage>(); }

void Garage::OnCreate() { world().SetInstance(this); }

void Garage::OnFirstFrame() {
  // Takes the button's scene text before a lock label can replace it; SetSelectButton puts this
  // text back whenever the choice is allowed.
  Text* label = Offline(world()) ? selectTankButtonTextOffline.get() : selectTankButtonText.get();
  if (label) firstText = label->text;
}

// Page 0 and any number outside 1 to 6 read as the blue tank. AccountManager::GaragePageOf
// searches this mapping backwards, so each tank needs a page of its own.
std::string_view Garage::TankIdOfPage(int page) {
  switch (page) {
    case 1: return TankIds::Green;
    case 2: return TankIds::Red;
    case 3: return TankIds::White;
    case kDShooterPage: return TankIds::DShooter;
    case kAllyPage: return TankIds::Ally;
    case kOpPage: return TankIds::Op;
    default: return TankIds::Blue;
  }
}

// Page 0 and unknown pages read as the standard shell, which passes the ownership test.
// UpdateBulletGarage therefore checks the list range separately before it stores anything.
std::string_view Garage::BulletIdOfPage(int page) {
  switch (page) {
    case kAllyBulletPage: return BulletIds::Ally;
    case 2: return BulletIds::Missile;
    case kPenetratorPage: return BulletIds::Penetrator;
    default: return BulletIds::Player;
  }
}

std::string Garage::StatsText(const Tank& tank) {
  return "Hasar: " + PlainNumber(tank.damage) + "\nMermi hızı: " + PlainNumber(tank.bulletSpeed) +
         "\nİsabetlilik: " + tank.accuracy + "\nŞarjör boyutu: " + std::to_string(tank.magazineSize) +
         "\nŞarjör değiştirme: " + tank.reloadTime + "\nAtış hızı: " + tank.fireRate +
         "\nCan: " + PlainNumber(tank.health);
}

// Serves both the online and the offline widgets, and skips those that are null. The bars take the
// underscored integers while the text uses the other fields, so changing one doesn't move the
// other.
void Garage::ShowTank(const Tank& tank, Text* name, Text* stats, Slider* damage, Slider* movement, Slider* health,
                      Image* image) {
  if (name) name->text = tank.name;
  SetBar(damage, tank._firePower);
  SetBar(movement, tank._moveSpeed);
  SetBar(health, tank._health);
  if (image) image->sprite = tank.sprite;
  if (stats) stats->text = StatsText(tank);
}

void Garage::UpdateGarage() {
  PlayHit(world());
  const bool offline = Offline(world());
  // Set before the range check below, so the select button is updated even for a page with no tank
  // to draw.
  tankSuitable = offline || Owns(world(), TankIdOfPage(currentTank), false);
  SetSelectButton();
  // SETPAGE takes any number and the list may be empty; in both cases the widgets keep the tank
  // drawn last and no choice is stored.
  if (currentTank < 0 || currentTank >= static_cast<int>(tanks.size())) return;
  const Tank& tank = tanks[static_cast<size_t>(currentTank)];
  if (offline) {
    ShowTank(tank, tankNameTextOffline.get(), tankStatsTextOffline.get(), damageBarOffline.get(),
             movementBarOffline.get(), healthBarOffline.get(), tankImageOffline.get());
    // Offline every page left is allowed, and the bullet stays the standard shell.
    GarageChoice::StoreTank(world(), tank.name);
    return;
  }
  ShowTank(tank, tankNameText.get(), tankStatsText.get(), damageBar.get(), movementBar.get(), healthBar.get(),
           tankImage.get());
  if (playerNameText) playerNameText->text = RoomService::Of(world()).NickName();
  // The bullet part runs after every online tank change, because a special tank forces its bullet
  // and the pair is stored there.
  UpdateBulletGarage();
}

void Garage::UpdateBulletGarage() {
  PlayHit(world());
  const bool fixedBullet = currentTank == kAllyPage || currentTank == kDShooterPage || currentTank == kOpPage;
  if (selectBulletLeftButton) selectBulletLeftButton->interactable = !fixedBullet;
  if (selectBulletRightButton) selectBulletRightButton->interactable = !fixedBullet;
  // Tank page 5 forces bullet page 1, pages 4 and 6 force page 3. The forced page stays current
  // afterwards: going from tank 6 to tank 0 leaves bullet 3 selected, which the player then has to
  // own.
  if (currentTank == kAllyPage) currentBullet = kAllyBulletPage;
  else if (fixedBullet) currentBullet = kPenetratorPage;
  const std::string_view bulletId = BulletIdOfPage(currentBullet);
  bulletSuitable = bulletId == BulletIds::Player || Owns(world(), bulletId, true);
  // Has to come before the special tank case below, which may overrule the lock it sets.
  SetSelectButton();
  const bool shown = currentBullet >= 0 && currentBullet < static_cast<int>(bullets.size());
  if (shown) {
    const Bullet_& bullet = bullets[static_cast<size_t>(currentBullet)];
    if (bulletNameText) bulletNameText->text = bullet.name;
    if (bulletImage) bulletImage->sprite = bullet.sprite;
  }
  bool selectable = tankSuitable && bulletSuitable;
  // An owned special tank is chosen with its own bullet kind, owned or not.
  if (fixedBullet && Owns(world(), TankIdOfPage(currentTank), false)) {
    // With an owned tank on page 4 and no penetrator, SetSelectButton has just written "Mermi
    // Kilitli" and disabled the button; both are undone here.
    selectable = true;
    if (selectTankButton) selectTankButton->interactable = true;
    if (selectTankButtonText) selectTankButtonText->text = firstText;
  }
  // Only a choice the player may play goes into the next match; a locked page shown last leaves
  // the previous choice in place.
  if (!selectable || !shown || currentTank < 0 || currentTank >= static_cast<int>(tanks.size())) return;
  // Tank and bullet are stored together, so the stored choice is a pair that was allowed at the
  // same moment.
  GarageChoice::StoreTank(world(), tanks[static_cast<size_t>(currentTank)].name);
  GarageChoice::StoreBullet(world(), bullets[static_cast<size_t>(currentBullet)].name);
}

void Garage::SetSelectButton() {
  const char* label = nullptr;
  // Both locks are tested first, since either of the single tests would also match that case. A
  // label left null means nothing is locked.
  if (!bulletSuitable && !tankSuitable) label = "Seçimler Kilitli";
  else if (!tankSuitable) label = "Tank Kilitli";
  else if (!bulletSuitable) label = "Mermi Kilitli";
  if (selectTankButton) selectTankButton->interactable = label == nullptr;
  if (selectTankButtonText) selectTankButtonText->text = label ? std::string(label) : firstText;
}

void Garage::BUTTON_LEFTARROW() {
  // Wraps to the last page: with seven tanks, left from 0 gives 6. An empty list gives -1, which
  // the range check in UpdateGarage stops.
  if (--currentTank < 0) currentTank = static_cast<int>(tanks.size()) - 1;
  UpdateGarage();
}

void Garage::BUTTON_RIGHTARROW() {
  // Wraps the other way: with seven tanks, right from 6 gives 0.
  if (++currentTank >= static_cast<int>(tanks.size())) currentTank = 0;
  UpdateGarage();
}

void Garage::BULLETBUTTON_LEFTARROW() {
  // Wraps like the tank pages. On a special tank's page the new value doesn't last, as
  // UpdateBulletGarage sets the forced bullet again.
  if (--currentBullet < 0) currentBullet = static_cast<int>(bullets.size()) - 1;
  UpdateBulletGarage();
}

void Garage::BULLETBUTTON_RIGHTARROW() {
  if (++currentBullet >= static_cast<int>(bullets.size())) currentBullet = 0;
  UpdateBulletGarage();
}

// Uses the numbering that AccountManager::GaragePageOf returns. The page is not clamped here;
// UpdateGarage checks it before indexing the list.
void Garage::SETPAGE(int page) {
  currentTank = page;
  UpdateGarage();
}

// Erases from the highest index down, so each removal leaves the lower positions where they were.
// Seven tanks shrink to pages 0 to 3 and four bullets to page 0; from those sizes a second call
// removes nothing more.
void Garage::RemoveOnlinePages() {
  // Positions 6, 5, 4 of the tanks and 3, 2, 1 of the bullets, as far as the lists reach.
  for (size_t i : {6u, 5u, 4u})
    if (i < tanks.size()) tanks.erase(tanks.begin() + static_cast<std::ptrdiff_t>(i));
  for (size_t i : {3u, 2u, 1u})
    if (i < bullets.size()) bullets.erase(bullets.begin() + static_cast<std::ptrdiff_t>(i));
  // A current page that no longer exists goes back to the first: page 5 with four tanks left
  // becomes 0. The widgets are not redrawn here.
  if (currentTank >= static_cast<int>(tanks.size())) currentTank = 0;
  if (currentBullet >= static_cast<int>(bullets.size())) currentBullet = 0;
}

}  // namespace zirh
