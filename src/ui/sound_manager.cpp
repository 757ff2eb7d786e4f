// The sound effect controller.
#include "ui/sound_manager.h"

#include <algorithm>

#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"
#include "platform/widgets/screen_widgets.h"

namespace zirh {

void Sound::Describe(FieldList<Sound>& t) {
  t.Field("name", &Sound::name).Field("clip", &Sound::clip).Field("volume", &Sound::volume).Field("loop", &Sound::loop);
}

Ref<AudioSource> AddEntrySource(GameObject& object, const AudioClipRef& clip, float volume, bool loop) {
  auto& source = object.AddComponent<AudioSource>();
  source.clip = clip;
  source.volume = volume;
  source.loop = loop;
  return Ref<AudioSource>(&source);
}

void SoundManager::Describe(TypeBuilder<SoundManager>& t) {
  t.Field("sounds", &SoundManager::sounds).Field("volume", &SoundManager::volume).Operation("Play", &SoundManager::Play);
}
ZIRH_REGISTER_COMPONENT(SoundManager, Component)

SoundManager* SoundManager::Instance(World& world) { return world.GetInstance<SoundManager>(); }

void SoundManager::OnCreate() {
  // The first controller stays; a later copy (a map's own persistent root) stays silent.
  if (Instance(world())) return;
  world().SetInstance(this);
  // A button's click sound is not what the button does, for scripts and the trace.
  auto& feedback = world().Service<FeedbackCalls>().methods;
  if (std::find(feedback.begin(), feedback.end(), "SoundManager.Play") == feedback.end())
    feedback.push_back("SoundManager.Play");
  for (Sound& s : sounds) s.source = AddEntrySource(gameObject(), s.clip, s.volume, s.loop);
}

void SoundManager::Play(std::string name) {
  for (Sound& s : sounds)
    if (s.name == name) {
      // AudioSource::Play restarts a clip that is still playing, so one sound never layers.
      if (s.source) s.source->Play();
      return;
    }
}

}  // namespace zirh
