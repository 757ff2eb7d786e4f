// Error kinds of the cloud services' requests, the account service's among them.
#pragma once

#include <string_view>

namespace zirh {

enum class CloudError {
  None,
  // The account service's kinds.
  InvalidEmail,
  WrongPassword,
  UserNotFound,
  MissingEmail,
  MissingPassword,
  EmailAlreadyInUse,
  WeakPassword,
  // Everything else a request can meet.
  TooManyAttempts,   // sign-ins for this e-mail are slowed down; try later
  NotSignedIn,       // no session, or it expired
  PermissionDenied,  // the path belongs to someone else
  Conflict,          // not an integer, or the add would overflow
  BelowFloor,        // an add would take the value below its floor; nothing of the update was written
  QuotaExceeded,     // the write would take the player record over its size quota
  BadRequest,        // a bad path or value
  Network,           // the server could not be reached
  Server,            // the server failed
};

std::string_view CloudErrorName(CloudError error);
// The kind for an API error name ("wrong-password" ...), given the HTTP status for the rest.
CloudError CloudErrorFromApi(std::string_view name, int status);

}  // namespace zirh
