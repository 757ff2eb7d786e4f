// The e-mail and password account service: readiness, sign-in, account creation, the signed-in
// user, display name and sign-out. Every request returns a task at once.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/cloud/cloud_user.h"
#include "platform/cloud/task.h"

namespace zirh {

class CloudClient;

enum class DependencyStatus { Available, Unavailable };

class AccountService {
 public:
  explicit AccountService(std::shared_ptr<CloudClient> client) : client_(std::move(client)) {}

  // Whether the backend answers its health check.
  TaskPtr<DependencyStatus> CheckDependencies();
  TaskPtr<CloudUser> SignIn(const std::string& email, const std::string& password);
  // Creates the account and signs it in.
  TaskPtr<CloudUser> CreateAccount(const std::string& email, const std::string& password);
  // Empty before the first sign-in and after a sign-out.
  std::optional<CloudUser> CurrentUser() const;
  TaskPtr<Unit> UpdateDisplayName(const std::string& displayName);
  // Forgets the session at once; the server is told on a worker thread.
  TaskPtr<Unit> SignOut();

 private:
  TaskPtr<CloudUser> StartSession(const std::string& route, const std::string& email, const std::string& password);

  std::shared_ptr<CloudClient> client_;
};

}  // namespace zirh
