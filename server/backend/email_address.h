// Checking and normalising the e-mail addresses accounts are keyed by.
#pragma once

#include <string>
#include <string_view>

namespace zirh::server {

class EmailAddress {
 public:
  // Lower-cased, so that addresses compare without regard to case.
  static std::string Normalize(std::string_view text);
  // something@something.tld, 3 to 254 bytes, printable ASCII with no spaces.
  static bool IsValid(std::string_view normalized);
};

}  // namespace zirh::server
