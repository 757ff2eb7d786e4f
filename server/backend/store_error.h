// The error a store operation throws: what kind of failure, and a message for the caller.
#pragma once

#include <stdexcept>
#include <string>

namespace zirh::server {

class StoreError : public std::runtime_error {
 public:
  enum class Kind {
    Conflict,     // the stored data forbids the operation (not an integer, overflow)
    Invalid,      // the request itself is malformed (overlapping paths, root write)
    Unavailable,  // the engine failed (disk, connection)
    Quota,        // the write would take a record over its size quota; nothing changed
    BelowFloor,   // an add would take a value below the floor its update set; nothing changed
  };

  StoreError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

}  // namespace zirh::server
