// MusicManager: the menu's background music, an endless play list of the two tracks, and the
// music volume setting.
#pragma once

#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Slider;

struct Music {
  std::string name;
  AudioClipRef clip;
  float volume = 1;  // 0 to 1, the track's start volume
  Ref<AudioSource> source;  // created on start
  ZIRH_RECORD(Music)
};

class MusicManager : public Component {
  ZIRH_COMPONENT(MusicManager)
 public:
  static MusicManager* Instance(World& world);

  Ref<Slider> musicVolumeSlider;
  std::vector<Music> musics;
  Ref<AudioSource> currentMusic;
  float volume = 1;  // kept for the settings screen; the slider sets the tracks' volumes

  // Starts the first track of that name; other tracks keep playing.
  void Play(std::string name);
  void Stop();
  // The slider's share of its maximum, halved: the full slider gives half volume.
  void MusicVolumeSlider();
  // Sets every track to half that share of full volume and keeps the share for the next start.
  void SetMusicVolume(float share);
  // "Arcade" four times, a pause, "Chiptune", a pause, for ever.
  Sequence PlayList();

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;

 private:
  void ApplyVolume(float share);
  bool IsPlaying(const std::string& name) const;
  // Play, then wait while that track is playing (tested once per frame).
  Sequence PlayThrough(std::string name);
};

}  // namespace zirh
