// A per-world log with info, warning and error levels; tests read the records back.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include <fmt/core.h>

namespace zirh {

enum class LogLevel { Info, Warning, Error };

struct LogRecord {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  // Records kept for reading back; older ones are dropped so a long run stays bounded.
  static constexpr size_t kMaxRecords = 4096;

  void Write(LogLevel level, std::string text);
  void Info(std::string text) { Write(LogLevel::Info, std::move(text)); }
  void Warning(std::string text) { Write(LogLevel::Warning, std::move(text)); }
  void Error(std::string text) { Write(LogLevel::Error, std::move(text)); }

  template <class... A> void Info(fmt::format_string<A...> f, A&&... a) { Info(fmt::format(f, std::forward<A>(a)...)); }
  template <class... A> void Warning(fmt::format_string<A...> f, A&&... a) { Warning(fmt::format(f, std::forward<A>(a)...)); }
  template <class... A> void Error(fmt::format_string<A...> f, A&&... a) { Error(fmt::format(f, std::forward<A>(a)...)); }

  const std::deque<LogRecord>& records() const { return records_; }
  // True when some record of the level contains the text.
  bool Contains(std::string_view text, LogLevel level) const;
  bool Contains(std::string_view text) const;
  size_t Count(LogLevel level) const;
  void Clear() { records_.clear(); }

  // Records at or above this level are also printed to standard error.
  LogLevel echoLevel = LogLevel::Warning;
  bool echo = true;
  std::string prefix;  // printed before echoed lines, e.g. the machine's name

 private:
  std::deque<LogRecord> records_;
};

}  // namespace zirh
