// Account requests over the HTTP API's /v1/accounts, /v1/sessions and /v1/profile.
#include "platform/cloud/account_service.h"

#include "platform/cloud/cloud_client.h"

namespace zirh {

// A failed request is an answer here, not an error: the task completes as Unavailable instead of
// failing.
TaskPtr<DependencyStatus> AccountService::CheckDependencies() {
  // The job holds its own reference to the client, so the client outlives this service if need be
  // until the job has run. The other requests do the same.
  return client_->Start<DependencyStatus>([client = client_](Task<DependencyStatus>& task) {
    CloudReply reply = client->Request("GET", "/healthz");
    task.Complete(reply.error == CloudError::None ? DependencyStatus::Available : DependencyStatus::Unavailable);
  });
}

// Signing in and creating an account differ only in the route; both expect the user's fields and a
// token in the reply.
TaskPtr<CloudUser> AccountService::StartSession(const std::string& route, const std::string& email, const std::string& password) {
  nlohmann::json body{{"email", email}, {"password", password}};
  return client_->Start<CloudUser>([client = client_, route, body = std::move(body)](Task<CloudUser>& task) {
    CloudReply reply = client->Request("POST", route, body);
    if (reply.error != CloudError::None) return task.Fail(reply.error, reply.message);
    // A field absent from the reply becomes an empty string.
    CloudUser user{reply.body.value("uid", ""), reply.body.value("email", ""), reply.body.value("displayName", "")};
    // The session is in place before the task reads as done.
    client->SetSession(user, reply.body.value("token", ""));
    task.Complete(std::move(user));
  });
}

std::optional<CloudUser> AccountService::CurrentUser() const { return client_->CurrentUser(); }

TaskPtr<CloudUser> AccountService::SignIn(const std::string& email, const std::string& password) {
  return StartSession("/v1/sessions", email, password);
}

TaskPtr<CloudUser> AccountService::CreateAccount(const std::string& email, const std::string& password) {
  return StartSession("/v1/accounts", email, password);
}

TaskPtr<Unit> AccountService::UpdateDisplayName(const std::string& displayName) {
  return client_->Start<Unit>([client = client_, displayName](Task<Unit>& task) {
    CloudReply reply = client->Request("PUT", "/v1/profile", nlohmann::json{{"displayName", displayName}});
    if (reply.error != CloudError::None) return task.Fail(reply.error, reply.message);
    // The local name changes only once the server has accepted the new one, and stays untouched if
    // the user has signed out meanwhile.
    client->SetDisplayName(displayName);
    task.Complete({});
  });
}

TaskPtr<Unit> AccountService::SignOut() {
  // Runs on the caller's thread before the job is queued, so CurrentUser is empty when SignOut
  // returns. A failing DELETE does not bring the session back.
  std::string token = client_->ClearSession();
  return client_->Start<Unit>([client = client_, token](Task<Unit>& task) {
    // Nobody was signed in, so there is nothing to tell the server.
    if (token.empty()) return task.Complete({});
    // The token is gone from the client already, so it is sent by hand here.
    CloudReply reply = client->RequestWithToken("DELETE", "/v1/sessions", token);
    if (reply.error != CloudError::None) return task.Fail(reply.error, reply.message);
    task.Complete({});
  });
}

}  // namespace zirh
