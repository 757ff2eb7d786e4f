// The background music controller.
#include "ui/music_manager.h"

#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"
#include "platform/widgets/slider.h"
#include "ui/display_settings.h"
#include "ui/sound_manager.h"

namespace zirh {

// The source is left out, because OnCreate makes it at run time from the clip and volume given
// here.
void Music::Describe(FieldList<Music>& t) {
  t.Field("name", &Music::name).Field("clip", &Music::clip).Field("volume", &Music::volume);
}

void MusicManager::Describe(TypeBuilder<MusicManager>& t) {
  t.Field("musicVolumeSlider", &MusicManager::musicVolumeSlider)
      .Field("musics", &MusicManager::musics)
      .Field("volume", &MusicManager::volume)
      .Operation("Play", &MusicManager::Play)
      .Operation("Stop", &MusicManager::Stop)
      .Operation("MusicVolumeSlider", &MusicManager::MusicVolumeSlider)
      .Operation("SetMusicVolume", &MusicManager::SetMusicVolume);
}
ZIRH_REGISTER_COMPONENT(MusicManager, Component)

MusicManager* MusicManager::Instance(World& world) { return world.GetInstance<MusicManager>(); }

// The first controller in a world becomes its instance and makes one source per track. A later one
// returns before that, so its sources stay empty, which is why the methods below test each source
// before using it.
void MusicManager::OnCreate() {
  if (Instance(world())) return;
  world().SetInstance(this);
  for (Music& m : musics) m.source = AddEntrySource(gameObject(), m.clip, m.volume, false);
}

void MusicManager::OnFirstFrame() {
  // Only the controller that owns the sources plays; a second copy would run an empty list.
  if (Instance(world()) != this) return;
  // The volume chosen in an earlier run; until the player first moves a slider each track
  // keeps its own.
  if (auto share = DisplaySettings::Of(world()).musicVolume()) {
    // Before the list starts, so the first track already plays at the kept volume.
    ApplyVolume(*share);
    if (musicVolumeSlider) {
      Slider& s = *musicVolumeSlider;
      // On a slider from 0 to 10 a share of 0.3 sets 3, which MusicVolumeSlider would read back as
      // 0.3.
      s.SetValueWithoutNotify(s.minValue + *share * (s.maxValue - s.minValue));
    }
  }
  StartSequence(PlayList());
}

// A name that no track has changes nothing, not even currentMusic.
void MusicManager::Play(std::string name) {
  for (Music& m : musics)
    if (m.name == name) {
      if (m.source) m.source->Play();
      currentMusic = m.source;
      return;
    }
}

void MusicManager::Stop() {
  for (Music& m : musics)
    if (m.source) m.source->Stop();
}

void MusicManager::MusicVolumeSlider() {
  // A maximum of 0 would make the division below give infinity or NaN as the volume.
  if (!musicVolumeSlider || musicVolumeSlider->maxValue == 0) return;
  SetMusicVolume(musicVolumeSlider->value / musicVolumeSlider->maxValue);
}

void MusicManager::SetMusicVolume(float share) {
  // Applied first, so the player hears the change even when keeping it fails; a failure is only
  // logged.
  ApplyVolume(share);
  DisplaySettings& settings = DisplaySettings::Of(world());
  if (!settings.SetMusicVolume(share))
    world().log().Warning("the music volume could not be kept for the next start: {}; it holds until then", settings.error());
}

void MusicManager::ApplyVolume(float share) {
  // Replaces the track's own volume rather than scaling it: a share of 0.4 gives 0.2 on every
  // track.
  for (Music& m : musics)
    if (m.source) m.source->volume = share * 0.5f;
}

// Looks at the first track of that name, the same one Play starts. A missing track or source
// counts as not playing, so PlayThrough ends at once instead of waiting for ever.
bool MusicManager::IsPlaying(const std::string& name) const {
  for (const Music& m : musics)
    if (m.name == name) return m.source && m.source->isPlaying();
  return false;
}

// The name is taken by value, so the coroutine holds its own copy across the frames it waits.
Sequence MusicManager::PlayThrough(std::string name) {
  Play(name);
  while (IsPlaying(name)) co_await NextFrame();
}

// Stopping the music from elsewhere does not end this list: the wait in PlayThrough finishes and
// the next step begins.
Sequence MusicManager::PlayList() {
  for (;;) {
    co_await PlayThrough("Arcade");
    // One play above and three here make four, with no pause between them.
    for (int i = 0; i < 3; ++i) {
      Stop();
      co_await PlayThrough("Arcade");
    }
    Stop();
    co_await Wait(2.5);
    co_await PlayThrough("Chiptune");
    Stop();
    co_await Wait(2.5);
  }
}

}  // namespace zirh
