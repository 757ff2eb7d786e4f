// E-mail address checks: one '@', a local part, and a domain of at least two labels.
#include "backend/email_address.h"

#include <algorithm>

namespace zirh::server {

// Works byte by byte and changes only A to Z: 'Q' (81) becomes 81 - 65 + 97 = 113, 'q'. Bytes
// outside ASCII pass unchanged, whatever the locale.
std::string EmailAddress::Normalize(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return out;
}

bool EmailAddress::IsValid(std::string_view email) {
  if (email.size() < 3 || email.size() > 254) return false;
  std::size_t at = email.find('@');
  if (at == std::string_view::npos || at == 0 || email.find('@', at + 1) != std::string_view::npos) return false;
  for (char c : email.substr(0, at)) {
    if (c <= ' ' || c > '~') return false;
  }
  std::string_view domain = email.substr(at + 1);
  std::size_t labels = 0;
  std::size_t start = 0;
  // The bound is <= so that an empty last label is still looked at: for "example.com." start ends
  // up equal to the size, the label is empty and the address is refused. An empty domain fails the
  // same way.
  while (start <= domain.size()) {
    std::size_t dot = domain.find('.', start);
    std::string_view label = domain.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.front() == '-' || label.back() == '-') return false;
    for (char c : label) {
      bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
      if (!ok) return false;
    }
    ++labels;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return labels >= 2;
}

}  // namespace zirh::server
