// AccountManager: the signed-in account and its player record in the cloud database, the
// ownership caches the garage reads, and the record operations that pay rewards and count deaths.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "account/remembered_sign_in.h"
#include "platform/cloud/account_service.h"
#include "platform/cloud/cloud_database.h"
#include "platform/scene/component.h"
#include "platform/scene/field_codec.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Button;
class InputField;
class Text;
class Toggle;

class AccountManager : public Component {
  ZIRH_COMPONENT(AccountManager)
 public:
  static AccountManager* Instance(World& world);

  // Set by the sign-in flow: the services' readiness, their handles and the signed-in account.
  DependencyStatus dependencyStatus = DependencyStatus::Unavailable;
  AccountService* auth = nullptr;
  std::optional<CloudUser> User;
  std::optional<DatabaseReference> DBreference;

  // Widgets of the menu's sign-in, registration, scoreboard and shop screens.
  Ref<InputField> emailLoginField, passwordLoginField;
  Ref<InputField> usernameRegisterField, emailRegisterField, passwordRegisterField;
  TemplateRef scoreElement;
  Ref<Transform> scoreboardContent;
  TemplateRef scoreElementIG;
  Ref<Transform> scoreboardContentIG;
  TemplateRef roomScoreItemEG;
  Ref<Button> tankBlueButton, tankGreenButton, tankRedButton, tankWhiteButton, tankOpButton, tankDShooterButton,
      tankAllyButton;
  Ref<Text> tankBlueButtonText, tankGreenButtonText, tankRedButtonText, tankWhiteButtonText, tankOpButtonText,
      tankDShooterButtonText, tankAllyButtonText;
  Ref<Button> allyBulletButton, missileButton, penetratorButton;
  Ref<Text> allyBulletButtonText, missileButtonText, penetratorButtonText;
  Ref<Text> imDataText;
  Ref<GameObject> ScoreboardIG;
  Ref<GameObject> AccountCreatedPopUp;
  Ref<Toggle> rememberToggle;

  // Ownership for the garage; only membership is read.
  std::set<std::string> myTanks;
  std::set<std::string> myBullets{"player"};
  bool UpdateIGScores_isRunning = false;

  // Record operations: timed sequences, always started on this manager so they outlive their
  // caller (a shell removed on impact still has its reward written).
  // Sets "users"/<id>/<variable>.
  Sequence UpdateIntegerVar(std::string variable, int value);
  Sequence UpdateTank(std::string tankId, bool _bool);
  Sequence UpdateBullet(std::string bulletId, bool _bool);
  Sequence UpdateBoolVar(std::string variable, bool value);
  // Adds value (negative subtracts) to "users"/<id>/<variable>.
  Sequence IntegerOperation(std::string variable, int value);
  // Starts IntegerOperation here and returns at once.
  void UpdateVar(std::string variable, int value);
  // "true" or "false" exactly; anything else is logged and reads as false.
  bool ToBool(const std::string& text);
  // --- sign-in and registration ---
  // Readies the cloud services and fills the sign-in form from what the device remembers.
  void ConnectToCloud();
  void InitializeCloud();
  void LoginButton();
  Sequence Login(std::string _email, std::string _password, bool login);
  // The silent sign-in after a match, with the remembered e-mail and password.
  Sequence LoginAfterLeftGame();
  void RegisterButton();
  Sequence Register(std::string _email, std::string _password, std::string _username);
  Sequence UpdateUsernameAuth(std::string _username);
  Sequence UpdateUsernameDatabase(std::string _username);
  // Keeps only ASCII letters and digits in the registration username field.
  void NoSpecialCharacters();
  void SignOutButton();
  void ClearLoginFields();
  void ClearRegisterFields();
  // Offline play offers the first four tanks and the standard bullet only.
  void TrimToOffline();

  // Shows the record's money in the shop.
  Sequence LoadIMData();

  // --- shop (account_shop.cpp) ---
  void BuyBlueTank();
  void BuyGreenTank();
  void BuyRedTank();
  void BuyWhiteTank();
  void BuyOpTank();
  void BuyDShooterTank();
  void BuyAllyTank();
  void BuyAllyBullet();
  void BuyMissileBullet();
  void BuyPenetratorBullet();
  // A purchase: the price off the money and the ownership flag on, in one update on the server
  // that is refused whole when the money would go below 0.
  Sequence BuyTank(std::string tankId, int price);
  Sequence BuyBullet(std::string bulletId, int price);
  // The shop refresh: marks what the record owns as bought, fills the ownership caches and
  // redraws the garage.
  Sequence UpdateShopButtons();
  // Labels the unowned basic tanks "Satın Al [500]".
  Sequence SetTextToBuy();
  void LoadMoneyInShop();
  Sequence LoadShopMoney();
  void DataButton();
  Sequence DataButtonCoroutine();
  // The garage page of a tank id; the warning and page 0 for one outside the table.
  int GaragePageOf(const std::string& tankId);

  // --- scoreboards and level reads (account_scores.cpp) ---
  // How many rows the global board shows: its query asks for no more.
  static constexpr int GlobalBoardRows = 10;
  void ScoreboardButton();
  Sequence LoadScoreboardData();
  // Opens the in-match board; offline it holds one row saying there is none.
  void LoadScoresIG();
  Sequence LoadScoresIGCoroutine();
  // Reloads the in-match board every 20 seconds while UpdateIGScores_isRunning stays set.
  Sequence UpdateIGScores();
  void LoadScoresEG();
  Sequence LoadScoresEGCoroutine();
  // The level of the record's "xp", into the tank's field; run on the tank that holds it, so the
  // field outlives the read. A failed read leaves it as it was.
  Sequence GetCurrentLevel(int& currentLevel);
  Sequence GetLastLevel(int& lastLevel);
  // A new account's record, written in one all-or-nothing update.
  TaskPtr<Unit> SaveNewPlayerData();

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;

 private:
  // The signed-in player's record; nothing in offline play or before a sign-in.
  std::optional<DatabaseReference> Record();
  void ShowWaitScreen();
  void HideWaitScreen();
  // The pop-up of an account service error kind; none for the kinds outside the two tables.
  void ShowAccountError(CloudError error, bool registering);
  RememberedSignIn& Remembered();
  // The cloud error pop-up with the wait screen hidden.
  void ShowCloudError();
  Sequence WriteValue(std::string task, std::string key, DatabaseValue value);
  // The warning of a failed request, with its error kind and message.
  template <class T> void WarnFailed(std::string_view task, const TaskPtr<T>& request);
  // The warning and the pop-up of a failed request.
  template <class T> void ReportFailure(std::string_view task, std::string_view key, const TaskPtr<T>& request);
  // An ownership flag of a record, read lower-cased; a flag the record lacks is not owned.
  bool Owned(const DataSnapshot& record, const std::string& flagPath);
  // Marks the shop buttons from a record and fills the ownership caches.
  void ApplyOwnership(const DataSnapshot& record);
  // The shop's buttons back as the scene set them, and the caches as at creation: a sign-out.
  void ForgetOwnership();
  Sequence Buy(std::string task, std::string flagPath, int price);
  // The records of the room's players, most kills first; empty when the read failed.
  Sequence ReadRoomRecords(std::vector<DataSnapshot>& records, bool& failed);
  std::vector<std::string> sceneShopLabels_;
};

}  // namespace zirh
