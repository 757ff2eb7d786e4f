// Settings file reading, and atomic writing: a temp file beside it, flushed, then renamed over.
#include "platform/store/settings_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace zirh {

std::filesystem::path SettingsStore::DefaultPath() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "zirh" / "settings.json";
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".config" / "zirh" / "settings.json";
  return std::filesystem::path("zirh-settings.json");
}

namespace {
enum class FileState { Missing, Read, Damaged };

// The file's values; a file that is not a JSON object of strings reads as damaged.
FileState ReadValues(const std::filesystem::path& file, std::map<std::string, std::string>& values) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return FileState::Missing;
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json data = nlohmann::json::parse(text.str(), nullptr, false);
  if (!data.is_object()) return FileState::Damaged;
  std::map<std::string, std::string> read;
  for (auto it = data.begin(); it != data.end(); ++it) {
    if (!it->is_string()) return FileState::Damaged;
    read[it.key()] = it->get<std::string>();
  }
  values = std::move(read);
  return FileState::Read;
}
}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)) {
  if (file_.empty()) return;
  if (ReadValues(file_, values_) != FileState::Damaged) return;
  values_.clear();
  std::filesystem::path aside = file_;
  aside += ".damaged";
  std::error_code ec;
  std::filesystem::rename(file_, aside, ec);
  loadError_ = "the settings file " + file_.string() + " was not a JSON object of strings; kept as " + aside.string() +
               " and started with empty settings";
}

// Several holders share one file (the sign-in and the display settings): each change starts
// from what the file holds now, so no holder writes back another's stale values.
void SettingsStore::Reload() {
  if (!file_.empty()) ReadValues(file_, values_);
}

std::string SettingsStore::GetString(const std::string& key, const std::string& fallback) const {
  auto found = values_.find(key);
  return found == values_.end() ? fallback : found->second;
}

bool SettingsStore::SetString(const std::string& key, const std::string& value) {
  Reload();
  values_[key] = value;
  return Save();
}

bool SettingsStore::DeleteKey(const std::string& key) {
  Reload();
  if (values_.erase(key) == 0) return true;
  return Save();
}

bool SettingsStore::Save() {
  if (file_.empty()) return true;
  std::error_code ec;
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
  std::string text = nlohmann::json(values_).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::filesystem::path temp = file_;
  temp += ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error_ = "cannot write " + temp.string() + ": " + std::strerror(errno);
    return false;
  }
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  int savedErrno = errno;
  ::close(fd);
  if (!ok || ::rename(temp.c_str(), file_.c_str()) != 0) {
    error_ = "cannot save " + file_.string() + ": " + std::strerror(ok ? errno : savedErrno);
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself is durable only once the directory is flushed.
  std::filesystem::path dir = file_.has_parent_path() ? file_.parent_path() : std::filesystem::path(".");
  int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  error_.clear();
  return true;
}

}  // namespace zirh
