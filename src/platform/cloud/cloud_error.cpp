// Names of the cloud error kinds and their mapping from the HTTP API's error names.
#include "platform/cloud/cloud_error.h"

#include <array>
#include <utility>

namespace zirh {

namespace {

// One table ties each error kind to its API name and is searched both ways: by kind to print a
// name, by name to classify a failed reply. A reply whose name isn't in the table is classified by
// its HTTP status instead. The mapping from the API has no path that returns None, so a failure
// can't come out as a success.
constexpr std::array<std::pair<CloudError, std::string_view>, 17> kNames{{
    {CloudError::None, "none"},
    {CloudError::InvalidEmail, "invalid-email"},
    {CloudError::WrongPassword, "wrong-password"},
    {CloudError::UserNotFound, "user-not-found"},
    {CloudError::MissingEmail, "missing-email"},
    {CloudError::MissingPassword, "missing-password"},
    {CloudError::EmailAlreadyInUse, "email-already-in-use"},
    {CloudError::WeakPassword, "weak-password"},
    {CloudError::TooManyAttempts, "too-many-attempts"},
    {CloudError::NotSignedIn, "not-signed-in"},
    {CloudError::PermissionDenied, "permission-denied"},
    {CloudError::Conflict, "conflict"},
    {CloudError::BelowFloor, "below-floor"},
    {CloudError::QuotaExceeded, "quota-exceeded"},
    {CloudError::BadRequest, "bad-request"},
    {CloudError::Network, "network"},
    {CloudError::Server, "server"},
}};

}  // namespace

std::string_view CloudErrorName(CloudError error) {
  for (const auto& [kind, name] : kNames) {
    if (kind == error) return name;
  }
  // Reached only by a value outside the enumeration, since the table holds each kind.
  return "server";
}

CloudError CloudErrorFromApi(std::string_view name, int status) {
  for (const auto& [kind, known] : kNames) {
    // "none" is passed over, so a reply carrying that name still gets an error kind from its
    // status.
    if (known == name && kind != CloudError::None) return kind;
  }
  if (status == 401) return CloudError::NotSignedIn;
  if (status == 403) return CloudError::PermissionDenied;
  if (status == 409) return CloudError::Conflict;
  if (status == 429) return CloudError::TooManyAttempts;
  // Must follow the exact statuses, which lie in the same range: 404 ends here as BadRequest,
  // while 503 goes on to Server.
  if (status >= 400 && status < 500) return CloudError::BadRequest;
  return CloudError::Server;
}

}  // namespace zirh
