// Garage: the menu screen that pages through the tanks and the bullet kinds, shows each tank's
// picture, bars and figures, and stores the shown choice for the next match. Ownership, read
// from the account manager's caches, decides whether the choice can be selected.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/render/sprite.h"
#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Button;
class Image;
class Slider;
class Text;

class Garage : public Component {
  ZIRH_COMPONENT(Garage)
 public:
  // One tank page: its name (also the stored choice), picture, bar values and stats lines.
  struct Tank {
    std::string name;
    SpriteRef sprite;
    int _firePower = 0, _moveSpeed = 0, _health = 0;
    float damage = 0, bulletSpeed = 0;
    std::string accuracy;
    int magazineSize = 0;
    std::string reloadTime, fireRate;
    float health = 0;
    ZIRH_RECORD(Tank)
  };
  // One bullet page.
  struct Bullet_ {
    std::string name;
    SpriteRef sprite;
    ZIRH_RECORD(Bullet_)
  };

  static Garage* Instance(World& world);

  std::vector<Tank> tanks;
  std::vector<Bullet_> bullets;
  int currentTank = 0;
  int currentBullet = 0;
  Ref<Text> tankNameText, tankStatsText, playerNameText, selectTankButtonText, bulletNameText;
  Ref<Button> selectTankButton, selectBulletLeftButton, selectBulletRightButton;
  Ref<Slider> damageBar, movementBar, healthBar;
  Ref<Image> tankImage, bulletImage;
  Ref<Text> tankNameTextOffline, tankStatsTextOffline, selectTankButtonTextOffline;
  Ref<Button> selectTankButtonOffline;
  Ref<Slider> damageBarOffline, movementBarOffline, healthBarOffline;
  Ref<Image> tankImageOffline;
  std::string firstText;
  bool tankSuitable = false;
  bool bulletSuitable = false;

  // Redraws the tank page (online: the bullet page too) and stores the shown tank.
  void UpdateGarage();
  // Redraws the bullet page, forcing the special tanks' own kind, and stores the shown bullet.
  void UpdateBulletGarage();
  // The select button and its label from tankSuitable and bulletSuitable.
  void SetSelectButton();
  void BUTTON_LEFTARROW();
  void BUTTON_RIGHTARROW();
  void BULLETBUTTON_LEFTARROW();
  void BULLETBUTTON_RIGHTARROW();
  void SETPAGE(int page);
  // Offline play keeps the first four tank pages and the first bullet page only.
  void RemoveOnlinePages();

  // The ids of the ownership tests by page; out-of-table pages count as the basic ones.
  static std::string_view TankIdOfPage(int page);
  static std::string_view BulletIdOfPage(int page);
  // The stats text of a tank page.
  static std::string StatsText(const Tank& tank);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;

 private:
  void ShowTank(const Tank& tank, Text* name, Text* stats, Slider* damage, Slider* movement, Slider* health,
                Image* image);
};

}  // namespace zirh
