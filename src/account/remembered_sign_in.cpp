// The remembered e-mail, toggle and password.
#include "account/remembered_sign_in.h"

#include "platform/scene/log.h"

namespace zirh {

// Keeps the sign-in details between runs: the e-mail and the toggle go through the settings store,
// the password through the credential store. The password methods first run MoveOldPassword, so an
// old plain entry is dealt with before the protected one is read, written or erased. Failed writes
// end in Report, which logs a warning and lets the caller go on.
RememberedSignIn::RememberedSignIn(Log& log) : RememberedSignIn(log, SettingsStore::DefaultPath(), CredentialStore::Open(&log)) {}

RememberedSignIn::RememberedSignIn(Log& log, std::filesystem::path settingsFile, std::unique_ptr<CredentialStore> credentials)
    : log_(log), settings_(std::move(settingsFile)), credentials_(std::move(credentials)) {
  if (!settings_.LoadError().empty()) log_.Warning("{}", settings_.LoadError());
}

void RememberedSignIn::MoveOldPassword() {
  if (moved_) return;
  // Set before the work, so the move is tried once per object even when a store refuses.
  moved_ = true;
  if (!settings_.HasKey("LastPassword")) return;
  if (!credentials_->Read(PasswordEntry)) Report(credentials_->Write(PasswordEntry, settings_.GetString("LastPassword")), "keep the password");
  Report(settings_.DeleteKey("LastPassword"), "delete the old plain password");
}

std::string RememberedSignIn::Password() {
  MoveOldPassword();
  return credentials_->Read(PasswordEntry).value_or("");
}

void RememberedSignIn::SetLastEmail(const std::string& email) { Report(settings_.SetString("LastEmail", email), "keep the e-mail"); }

void RememberedSignIn::SetRememberMe(bool on) {
  Report(settings_.SetString("RememberMe", on ? "true" : "false"), "keep the remember-me choice");
}

void RememberedSignIn::SetPassword(const std::string& password) {
  MoveOldPassword();
  Report(credentials_->Write(PasswordEntry, password), "keep the password");
}

void RememberedSignIn::ForgetPassword() {
  // Without the move first, a later Password() would find no protected entry and copy the old
  // plain password back in.
  MoveOldPassword();
  credentials_->Erase(PasswordEntry);
}

void RememberedSignIn::Report(bool ok, const char* what) {
  if (ok) return;
  log_.Warning("cannot {} for the next sign-in: {}", what, settings_.Error().empty() ? "the credential store refused" : settings_.Error());
}

}  // namespace zirh
