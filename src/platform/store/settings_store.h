// The local settings store: string values by key, in a JSON file under the user's config
// directory, rewritten atomically on every change.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace zirh {

class SettingsStore {
 public:
  // $XDG_CONFIG_HOME/zirh/settings.json, or ~/.config/zirh/settings.json.
  static std::filesystem::path DefaultPath();

  // Loads the file if it exists. A file that cannot be read as settings is kept aside as
  // <file>.damaged and the store starts empty; LoadError() then says so. An empty path keeps
  // the values in memory for this run only.
  explicit SettingsStore(std::filesystem::path file = DefaultPath());

  bool HasKey(const std::string& key) const { return values_.count(key) > 0; }
  std::string GetString(const std::string& key, const std::string& fallback = "") const;
  // Each change is on disk when these return true; on false, Error() says why. A change keeps
  // what other holders of the same file wrote meanwhile.
  bool SetString(const std::string& key, const std::string& value);
  bool DeleteKey(const std::string& key);

  const std::string& LoadError() const { return loadError_; }
  const std::string& Error() const { return error_; }
  const std::filesystem::path& File() const { return file_; }

 private:
  void Reload();
  bool Save();

  std::filesystem::path file_;
  std::map<std::string, std::string> values_;
  std::string loadError_;
  std::string error_;
};

}  // namespace zirh
