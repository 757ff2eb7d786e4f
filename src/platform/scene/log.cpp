// The per-world log.
#include "platform/scene/log.h"

#include <cstdio>

namespace zirh {

// Keeps each message in a queue that Contains and Count scan from the oldest on, so they see just
// the newest kMaxRecords messages. Echoing to standard error comes first, because the text is then
// moved into its record.
void Log::Write(LogLevel level, std::string text) {
  if (echo && level >= echoLevel) {
    // Indexed by the level's value, so the order must match LogLevel.
    static const char* names[] = {"info", "warning", "error"};
    std::fprintf(stderr, "%s%s: %s\n", prefix.c_str(), names[static_cast<int>(level)], text.c_str());
  }
  records_.push_back({level, std::move(text)});
  if (records_.size() > kMaxRecords) records_.pop_front();
}

bool Log::Contains(std::string_view text, LogLevel level) const {
  for (auto& r : records_)
    if (r.level == level && r.text.find(text) != std::string::npos) return true;
  return false;
}

bool Log::Contains(std::string_view text) const {
  for (auto& r : records_)
    if (r.text.find(text) != std::string::npos) return true;
  return false;
}

size_t Log::Count(LogLevel level) const {
  size_t n = 0;
  for (auto& r : records_) n += r.level == level;
  return n;
}

}  // namespace zirh
