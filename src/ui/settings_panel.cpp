// A settings screen's controls.
#include "ui/settings_panel.h"

#include <algorithm>

#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"
#include "platform/widgets/dropdown.h"
#include "platform/widgets/slider.h"
#include "ui/display_settings.h"
#include "ui/music_manager.h"

namespace zirh {

// Ties a music slider and a graphics dropdown to the shared DisplaySettings in both directions. A
// player's change goes through the listeners to the settings or the music manager; the settings'
// changed event and each enabling run Refresh, which writes the controls silently so the circle
// ends there. Either control may be unset.
void SettingsPanel::Describe(TypeBuilder<SettingsPanel>& t) {
  t.Field("musicVolumeSlider", &SettingsPanel::musicVolumeSlider)
      .Field("graphicsDropdown", &SettingsPanel::graphicsDropdown)
      .Operation("Refresh", &SettingsPanel::Refresh);
}
ZIRH_REGISTER_COMPONENT(SettingsPanel, Component)

void SettingsPanel::OnCreate() {
  if (musicVolumeSlider) musicVolumeSlider->onValueChanged.AddListener([this](float) { MusicChanged(); });
  if (graphicsDropdown) graphicsDropdown->onValueChanged.AddListener([this](int option) { GraphicsChanged(option); });
  // Another screen's change shows here too, also while this one is open.
  changedId_ = DisplaySettings::Of(world()).changed.Subscribe([this] { Refresh(); });
}

void SettingsPanel::OnEnable() { Refresh(); }

void SettingsPanel::OnDestroy() {
  // The subscribed lambda holds this, so it must be removed before the component is gone; the
  // settings service itself may no longer be found.
  if (auto* settings = world().FindService<DisplaySettings>()) settings->changed.Unsubscribe(changedId_);
}

void SettingsPanel::Refresh() {
  const DisplaySettings& settings = DisplaySettings::Of(world());
  if (musicVolumeSlider) {
    if (auto share = settings.musicVolume()) {
      Slider& s = *musicVolumeSlider;
      // The share is stretched over the slider's range: 0.25 on a slider from 0 to 10 gives 2.5.
      // Notifying here would run MusicChanged and store the value again.
      s.SetValueWithoutNotify(s.minValue + *share * (s.maxValue - s.minValue));
    }
  }
  if (graphicsDropdown) {
    const auto& options = graphicsDropdown->options;
    auto found = std::find(options.begin(), options.end(), settings.graphics());
    // A stored label that is not among the options leaves the dropdown as it was.
    if (found != options.end()) graphicsDropdown->SetValueWithoutNotify(static_cast<int>(found - options.begin()));
  }
}

void SettingsPanel::MusicChanged() {
  const float share = musicVolumeSlider->normalizedValue();
  // The music plays in the menu; in a match the choice is kept for it.
  if (MusicManager* music = MusicManager::Instance(world())) music->SetMusicVolume(share);
  else Report(DisplaySettings::Of(world()).SetMusicVolume(share));
}

void SettingsPanel::GraphicsChanged(int option) {
  const auto& options = graphicsDropdown->options;
  // The index is checked before the cast to size_t: with two options, -1 and 2 are both ignored.
  if (option < 0 || option >= static_cast<int>(options.size())) return;
  Report(DisplaySettings::Of(world()).SetGraphics(options[static_cast<size_t>(option)]));
}

void SettingsPanel::Report(bool kept) {
  if (!kept)
    world().log().Warning("the display settings could not be kept for the next start: {}; the choice holds until then",
                          DisplaySettings::Of(world()).error());
}

}  // namespace zirh
