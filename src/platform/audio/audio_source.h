// AudioSource: plays a clip by name, with a volume and an optional loop. Without an audio device
// it plays silently, and isPlaying still follows the clip's length in game time.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio/audio_clip.h"
#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class AudioSource : public Component {
  ZIRH_COMPONENT(AudioSource)
 public:
  AudioClipRef clip;
  float volume = 1;  // 0 to 1
  bool loop = false;
  bool playOnAwake = false;

  // Starts the clip from its beginning (again, if it was playing).
  void Play();
  void Stop();
  bool isPlaying() const;
  // Seconds since the clip started (within the current loop).
  double time() const;

 protected:
  // Follows volume changes and lets the channel go when the clip has ended.
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class Audio;
  std::shared_ptr<const AudioClip> playing_;
  double startTime_ = 0;
  int channel_ = -1;
  uint64_t owner_ = 0;  // which use of the mixer channel is ours
};

}  // namespace zirh
