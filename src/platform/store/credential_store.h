// The protected credential store: secrets by entry name in the Secret Service (libsecret) when
// one is reachable, otherwise only in memory for the life of the process. Never a plain file.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace zirh {

class Log;

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;

  // The Secret Service when reachable; else the in-memory store, with a warning to `log` (and
  // to standard error when `log` is null).
  static std::unique_ptr<CredentialStore> Open(Log* log = nullptr);

  // True when secrets outlive the process in the platform's keyring.
  virtual bool IsProtected() const = 0;
  virtual std::optional<std::string> Read(const std::string& entry) = 0;
  virtual bool Write(const std::string& entry, const std::string& secret) = 0;
  virtual bool Erase(const std::string& entry) = 0;
};

}  // namespace zirh
