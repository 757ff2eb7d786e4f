// AudioSource: playing and stopping through the world's audio service.
#include "platform/audio/audio_source.h"

#include <cmath>

#include "platform/audio/audio.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"

namespace zirh {

void AudioSource::Describe(TypeBuilder<AudioSource>& t) {
  t.Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume)
      .Field("loop", &AudioSource::loop)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Operation("Play", &AudioSource::Play)
      .Operation("Stop", &AudioSource::Stop);
}
ZIRH_REGISTER_COMPONENT(AudioSource, Component)

void AudioSource::Play() {
  // A disabled or inactive source ignores the call, and a clip it still holds is left as it is.
  if (!isActiveAndEnabled()) return;
  // Halting first frees the old clip and channel, so a restart counts from zero. It also means
  // that playing an empty or unknown clip name ends the sound that was running.
  Stop();
  if (clip.empty()) return;
  Audio& audio = Audio::Of(world());
  playing_ = audio.FindClip(clip.name);
  if (!playing_ || playing_->samples.empty()) {
    playing_.reset();
    return;
  }
  startTime_ = world().clock().time();
  audio.Start(*this);
}

void AudioSource::Stop() {
  // A clip or a channel alone is enough to need halting. With neither, the call is a no-op, so
  // OnDisable followed by OnDestroy halts once.
  if (!playing_ && channel_ < 0) return;
  playing_.reset();
  if (Audio* audio = world().FindService<Audio>()) audio->Halt(*this);
}

bool AudioSource::isPlaying() const {
  if (!playing_) return false;
  return loop || world().clock().time() - startTime_ < playing_->length();
}

double AudioSource::time() const {
  if (!playing_) return 0;
  double t = world().clock().time() - startTime_;
  double len = playing_->length();
  // Five seconds into a 2 second clip, a loop reads 1 and a single play reads 2. The length test
  // keeps fmod from dividing by zero.
  return loop && len > 0 ? std::fmod(t, len) : std::min(t, len);
}

void AudioSource::Update() {
  if (!playing_) return;
  Audio* audio = world().FindService<Audio>();
  if (!isPlaying()) {
    playing_.reset();
    if (audio) audio->Halt(*this);
    return;
  }
  if (audio) audio->ApplyVolume(*this);
}

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

}  // namespace zirh
