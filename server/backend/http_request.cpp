// Header lookup and the decoding of request targets.
#include "backend/http_request.h"

#include <strings.h>

#include <optional>

namespace zirh::server {

namespace {

// The value 0 to 15 of a hex digit in either case, or -1 for any other character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX escapes, and '+' as a space in a query.
std::optional<std::string> Decode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+' && plusIsSpace) {
      out += ' ';
    } else if (c == '%') {
      // Both digits must lie inside the text: "%41" has size 3 and passes with i = 0, while "%4"
      // has size 2 and is refused.
      if (i + 2 >= text.size()) return std::nullopt;
      int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string HttpRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    // Lengths are compared first because strncasecmp sees only that many bytes; without this a
    // longer key would match by its beginning.
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
  }
  return {};
}

// An absent parameter and an empty one both give ""; HasParam tells them apart.
std::string HttpRequest::Param(const std::string& name) const {
  auto found = query.find(name);
  return found == query.end() ? std::string() : found->second;
}

bool HttpRequest::SetTarget(std::string_view target) {
  std::size_t mark = target.find('?');
  // The target is split before it is decoded, so an escaped "%3F" or "%26" stays data and doesn't
  // act as a separator.
  std::optional<std::string> decoded = Decode(target.substr(0, mark), false);
  if (!decoded) return false;
  path = std::move(*decoded);
  query.clear();
  if (mark == std::string_view::npos) return true;
  std::string_view rest = target.substr(mark + 1);
  while (!rest.empty()) {
    std::size_t end = rest.find('&');
    std::string_view pair = rest.substr(0, end);
    std::size_t equals = pair.find('=');
    auto name = Decode(pair.substr(0, equals), true);
    auto value = Decode(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1), true);
    if (!name || !value) return false;
    // A parameter without '=' gets an empty value, and empty pairs, as in "a=1&&b=2", are skipped.
    // emplace leaves an existing name alone.
    if (!name->empty()) query.emplace(std::move(*name), std::move(*value));
    // Must stop here: npos + 1 wraps to 0, so the loop would never advance.
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return true;
}

}  // namespace zirh::server
