// RememberedSignIn: what the device keeps between runs for the next sign-in: "LastEmail" and
// "RememberMe" in the local settings store, the password in the protected credential store only.
#pragma once

#include <memory>
#include <string>

#include "platform/store/credential_store.h"
#include "platform/store/settings_store.h"

namespace zirh {

class Log;

// Put in a world by the program: its sign-in is remembered in the user's settings file and the
// platform's credential store. Worlds without it (tests) remember for the run only.
struct UserSignInStores {};

class RememberedSignIn {
 public:
  // The credential store's entry for the game's account password.
  static constexpr const char* PasswordEntry = "zirh-account-password";

  // The user's settings file and the platform's credential store: the program's own.
  explicit RememberedSignIn(Log& log);
  // An empty settings path keeps the e-mail and the toggle for this run only.
  RememberedSignIn(Log& log, std::filesystem::path settingsFile, std::unique_ptr<CredentialStore> credentials);

  std::string LastEmail() const { return settings_.GetString("LastEmail"); }
  bool RememberMe() const { return settings_.GetString("RememberMe") == "true"; }
  // Empty text when none is kept.
  std::string Password();
  void SetLastEmail(const std::string& email);
  void SetRememberMe(bool on);
  void SetPassword(const std::string& password);
  void ForgetPassword();

 private:
  // A plain "LastPassword" of an older build moves into the credential store, once.
  void MoveOldPassword();
  void Report(bool ok, const char* what);

  Log& log_;
  SettingsStore settings_;
  std::unique_ptr<CredentialStore> credentials_;
  bool moved_ = false;
};

}  // namespace zirh
