// SoundManager: plays the game's short sound effects by name, each from its own audio source.
#pragma once

#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

struct Sound {
  std::string name;
  AudioClipRef clip;
  float volume = 1;  // 0 to 1
  bool loop = false;
  Ref<AudioSource> source;  // created on start
  ZIRH_RECORD(Sound)
};

// A new audio source on the object for one entry of a sound or music list.
Ref<AudioSource> AddEntrySource(GameObject& object, const AudioClipRef& clip, float volume, bool loop);

class SoundManager : public Component {
  ZIRH_COMPONENT(SoundManager)
 public:
  static SoundManager* Instance(World& world);

  std::vector<Sound> sounds;
  float volume = 1;  // kept for the settings screen; every sound plays at its own volume

  // Starts the first sound of that name from its beginning; an unknown name plays nothing.
  void Play(std::string name);

 protected:
  void OnCreate() override;
};

}  // namespace zirh
