// The display choices in the local settings store.
#include "ui/display_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/scene/world.h"
#include "platform/store/settings_store.h"

namespace zirh {

namespace {
// Keeps two display choices as text under the keys below. The setters bring a value into its
// allowed form and pass it to Set, which writes it to the store, or to memory_ when there is no
// file, and then raises changed. The getters check the text again on reading, because the file may
// have been edited in between.
constexpr const char* kMusicVolume = "MusicVolume";
constexpr const char* kGraphics = "Graphics";
}  // namespace

DisplaySettings::DisplaySettings(std::filesystem::path file) {
  if (!file.empty()) store_ = std::make_unique<SettingsStore>(std::move(file));
  if (store_) error_ = store_->LoadError();
}

// Defined here, where SettingsStore is complete; the header only declares it, and unique_ptr needs
// the full type to delete it.
DisplaySettings::~DisplaySettings() = default;

DisplaySettings& DisplaySettings::Of(World& world) {
  if (auto* s = world.FindService<DisplaySettings>()) return *s;
  return world.Service<DisplaySettings>(std::filesystem::path());
}

std::optional<float> DisplaySettings::musicVolume() const {
  const std::string text = Get(kMusicVolume);
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const float share = std::strtof(text.c_str(), &end);
  // A hand-edited value that is no number counts as never set.
  if (end == text.c_str() || !std::isfinite(share)) return std::nullopt;
  // A stored "1.7" reads as 1.
  return std::clamp(share, 0.0f, 1.0f);
}

std::string DisplaySettings::graphics() const { return Get(kGraphics) == Medium ? Medium : High; }

bool DisplaySettings::SetMusicVolume(float share) {
  char text[32];
  // The finite test comes first because clamp would let a NaN through. Three decimals are kept:
  // 0.12345 is stored as "0.123".
  std::snprintf(text, sizeof text, "%.3f", std::clamp(std::isfinite(share) ? share : 0.0f, 0.0f, 1.0f));
  return Set(kMusicVolume, text);
}

bool DisplaySettings::SetGraphics(const std::string& label) { return Set(kGraphics, label == Medium ? Medium : High); }

std::string DisplaySettings::Get(const std::string& key) const {
  if (store_) return store_->GetString(key);
  auto found = memory_.find(key);
  return found == memory_.end() ? std::string() : found->second;
}

bool DisplaySettings::Set(const std::string& key, const std::string& value) {
  bool ok = true;
  if (store_) {
    ok = store_->SetString(key, value);
    // A successful write also clears the message of an earlier failure.
    error_ = ok ? std::string() : store_->Error();
  } else {
    memory_[key] = value;
  }
  // The choice holds for this run even when it could not be kept.
  changed.Invoke();
  return ok;
}

}  // namespace zirh
