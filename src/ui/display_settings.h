// DisplaySettings: the player's display choices, kept in the local settings store between runs:
// the music volume and the graphics quality. One per world, shared by every settings screen.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/scene/event.h"

namespace zirh {

class SettingsStore;
class World;

class DisplaySettings {
 public:
  static constexpr const char* High = "Yüksek";
  static constexpr const char* Medium = "Orta";

  // The user's settings file; an empty path keeps the choices for this run only.
  explicit DisplaySettings(std::filesystem::path file);
  ~DisplaySettings();
  // The world's settings: those the program put in place on the user's settings file, else
  // choices kept for this run only (test worlds never touch the user's file).
  static DisplaySettings& Of(World& world);

  // The music slider's share of its range, 0 to 1; none before the player first moved one.
  std::optional<float> musicVolume() const;
  // "Yüksek" unless the player chose "Orta".
  std::string graphics() const;
  // Both return false when the choice could not be written; error() says why.
  bool SetMusicVolume(float share);
  bool SetGraphics(const std::string& label);
  const std::string& error() const { return error_; }

  // After either choice changed.
  Event<> changed;

 private:
  std::string Get(const std::string& key) const;
  bool Set(const std::string& key, const std::string& value);

  std::unique_ptr<SettingsStore> store_;
  std::map<std::string, std::string> memory_;
  std::string error_;
};

}  // namespace zirh
