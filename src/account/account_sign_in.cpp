// The account manager's sign-in, registration and sign-out, with the remembered sign-in.

#include "account/account_manager.h"
#include "account/garage_choice.h"
#include "account/menu_opener.h"
#include "account/player_record.h"
#include "platform/cloud/cloud_services.h"
#include "platform/net/room_service.h"
#include "platform/store/memory_credential_store.h"
#include "platform/scene/world.h"
#include "platform/widgets/input_field.h"
#include "platform/widgets/toggle.h"
#include "ui/pop_up.h"
#include "ui/sound_manager.h"

namespace zirh {

void MenuOpener::Open(World& world, const std::string& menuName) {
  if (auto* opener = world.FindService<MenuOpener>(); opener && opener->open) opener->open(menuName);
}

namespace {

void PlayHit(World& world) {
  if (SoundManager* sound = SoundManager::Instance(world)) sound->Play("Hit");
}

std::string TextOf(const Ref<InputField>& field) { return field ? field->text : std::string(); }

void Empty(Ref<InputField>& field) {
  if (field) field->SetText("");
}

}  // namespace

RememberedSignIn& AccountManager::Remembered() {
  // One per machine: the menu reload brings a new manager, not a new device. Opened on first
  // use, so a run that never signs in never asks for the keyring.
  if (auto* kept = world().FindService<RememberedSignIn>()) return *kept;
  if (world().FindService<UserSignInStores>()) return world().Service<RememberedSignIn>(world().log());
  return world().Service<RememberedSignIn>(world().log(), std::filesystem::path(), std::make_unique<MemoryCredentialStore>());
}

void AccountManager::HideWaitScreen() {
  if (PopUp* popUp = PopUp::Instance(world())) popUp->WaitScreen(false);
}

void AccountManager::ConnectToCloud() {
  // The check's answer arrives as a task; a sequence on this manager takes it on the game thread.
  TaskPtr<DependencyStatus> check = CloudServices::Of(world()).accounts().CheckDependencies();
  StartSequence([](AccountManager* self, TaskPtr<DependencyStatus> request) -> Sequence {
    co_await Completion(request);
    self->dependencyStatus = request->Failed() ? DependencyStatus::Unavailable : request->Result();
    if (self->dependencyStatus == DependencyStatus::Available) self->InitializeCloud();
    else self->world().log().Error("Could not resolve all cloud dependencies: {}", "Unavailable");
  }(this, check));
  RememberedSignIn& remembered = Remembered();
  if (emailLoginField) emailLoginField->SetText(remembered.LastEmail());
  if (!remembered.RememberMe()) return;
  if (passwordLoginField) passwordLoginField->SetText(remembered.Password());
  if (rememberToggle) rememberToggle->SetIsOn(true);
}

void AccountManager::InitializeCloud() {
  CloudServices& cloud = CloudServices::Of(world());
  auth = &cloud.accounts();
  DBreference = cloud.database().Root();
}

void AccountManager::LoginButton() {
  PlayHit(world());
  RememberedSignIn& remembered = Remembered();
  remembered.SetLastEmail(TextOf(emailLoginField));
  // Kept whatever the toggle says: the silent sign-in after a match needs it.
  remembered.SetPassword(TextOf(passwordLoginField));
  remembered.SetRememberMe(rememberToggle && rememberToggle->isOn);
  StartSequence(Login(TextOf(emailLoginField), TextOf(passwordLoginField), true));
}

void AccountManager::ShowAccountError(CloudError error, bool registering) {
  PopUp* popUp = PopUp::Instance(world());
  if (!popUp) return;
  switch (error) {
    case CloudError::InvalidEmail: popUp->InvalidEmail(); break;
    case CloudError::MissingEmail: popUp->MissingEmail(); break;
    case CloudError::MissingPassword: popUp->MissingPassword(); break;
    case CloudError::WrongPassword: if (!registering) popUp->WrongPassword(); break;
    case CloudError::UserNotFound: if (!registering) popUp->UserNotFound(); break;
    case CloudError::EmailAlreadyInUse: if (registering) popUp->EmailAlreadyInUse(); break;
    case CloudError::WeakPassword: if (registering) popUp->WeakPassword(); break;
    default:
      // A request that never reached the backend still tells the player something went wrong.
      if (error == CloudError::Network) popUp->CloudError();
      break;
  }
}

Sequence AccountManager::Login(std::string _email, std::string _password, bool login) {
  ShowWaitScreen();
  TaskPtr<CloudUser> signIn = CloudServices::Of(world()).accounts().SignIn(_email, _password);
  co_await Completion(signIn);
  if (signIn->Failed()) {
    WarnFailed("SignIn", signIn);
    ShowAccountError(signIn->Error(), false);
    HideWaitScreen();
    co_return;
  }
  User = signIn->Result();
  if (login) co_await SetTextToBuy();
  MenuOpener::Open(world(), "Title");
  std::optional<DatabaseReference> record = Record();
  if (!record) {
    HideWaitScreen();
    co_return;
  }
  TaskPtr<DataSnapshot> read = record->GetValue();
  co_await Completion(read);
  if (read->Failed()) {
    WarnFailed("LoadPlayerRecord", read);
    ShowCloudError();
    co_return;
  }
  RoomService::Of(world()).SetNickName(read->Result().Child(std::string(PlayerRecord::Username)).Text());
  co_await UpdateShopButtons();
  HideWaitScreen();
}

Sequence AccountManager::LoginAfterLeftGame() {
  RememberedSignIn& remembered = Remembered();
  co_await Login(remembered.LastEmail(), remembered.Password(), true);
  MenuOpener::Open(world(), "Title");
}

void AccountManager::RegisterButton() {
  PlayHit(world());
  RememberedSignIn& remembered = Remembered();
  remembered.SetLastEmail(TextOf(emailRegisterField));
  remembered.SetPassword(TextOf(passwordRegisterField));
  StartSequence(Register(TextOf(emailRegisterField), TextOf(passwordRegisterField), TextOf(usernameRegisterField)));
}

Sequence AccountManager::Register(std::string _email, std::string _password, std::string _username) {
  if (_username.empty()) {
    if (PopUp* popUp = PopUp::Instance(world())) popUp->MissingUsername();
    co_return;
  }
  ShowWaitScreen();
  AccountService& accounts = CloudServices::Of(world()).accounts();
  TaskPtr<CloudUser> created = accounts.CreateAccount(_email, _password);
  co_await Completion(created);
  if (created->Failed()) {
    WarnFailed("CreateAccount", created);
    ShowAccountError(created->Error(), true);
    HideWaitScreen();
    co_return;
  }
  User = created->Result();
  TaskPtr<Unit> named = accounts.UpdateDisplayName(_username);
  co_await Completion(named);
  if (named->Failed()) {
    WarnFailed("UpdateDisplayName", named);
    if (PopUp* popUp = PopUp::Instance(world())) popUp->UsernameCouldntSet();
    HideWaitScreen();
    co_return;
  }
  co_await UpdateUsernameAuth(_username);
  // The starting values first, in one update that is awaited; the username last, so a record
  // with a username is always a whole one.
  TaskPtr<Unit> saved = SaveNewPlayerData();
  co_await Completion(saved);
  if (saved->Failed()) {
    WarnFailed("SaveNewPlayerData", saved);
    ShowCloudError();
    co_return;
  }
  co_await UpdateUsernameDatabase(_username);
  co_await Login(_email, _password, false);
  MenuOpener::Open(world(), "Title");
  if (AccountCreatedPopUp) AccountCreatedPopUp->SetActive(true);
  HideWaitScreen();
  ClearLoginFields();
  ClearRegisterFields();
}

Sequence AccountManager::UpdateUsernameAuth(std::string _username) {
  ShowWaitScreen();
  TaskPtr<Unit> named = CloudServices::Of(world()).accounts().UpdateDisplayName(_username);
  co_await Completion(named);
  if (named->Failed()) WarnFailed("UpdateDisplayName", named);
}

Sequence AccountManager::UpdateUsernameDatabase(std::string _username) {
  ShowWaitScreen();
  std::optional<DatabaseReference> record = Record();
  if (!record) co_return;
  TaskPtr<Unit> written = record->Child(std::string(PlayerRecord::Username)).SetValue(_username);
  co_await Completion(written);
  if (written->Failed()) WarnFailed("UpdateUsernameDatabase", written);
}

void AccountManager::NoSpecialCharacters() {
  if (!usernameRegisterField) return;
  // Only ASCII letters and digits stay; every byte of a Turkish letter goes with it.
  std::string kept;
  for (char c : usernameRegisterField->text)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) kept += c;
  // Without notice: this runs on the field's own change notice.
  if (kept != usernameRegisterField->text) usernameRegisterField->SetTextWithoutNotify(kept);
}

void AccountManager::SignOutButton() {
  PlayHit(world());
  CloudServices::Of(world()).accounts().SignOut();
  User.reset();
  // The next account on this menu starts from its own record: no bought marks, no cached
  // ownership and no choice of this one's in the garage.
  ForgetOwnership();
  GarageChoice::StoreTank(world(), "");
  GarageChoice::StoreBullet(world(), "");
  // Signing out forgets the password and the toggle: the next start asks for them again.
  RememberedSignIn& remembered = Remembered();
  remembered.ForgetPassword();
  remembered.SetRememberMe(false);
  MenuOpener::Open(world(), "Account");
  ClearRegisterFields();
  if (!rememberToggle || !rememberToggle->isOn) ClearLoginFields();
}

void AccountManager::ClearLoginFields() { Empty(passwordLoginField); }

void AccountManager::ClearRegisterFields() {
  Empty(usernameRegisterField);
  Empty(emailRegisterField);
  Empty(passwordRegisterField);
}

void AccountManager::TrimToOffline() {
  myTanks.clear();
  myTanks.insert(TankIds::Basic.begin(), TankIds::Basic.end());
  myBullets = {std::string(BulletIds::Player)};
}

}  // namespace zirh
