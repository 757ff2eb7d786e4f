// The audio service and the process's one mixer device. Playing time is kept by the game clock,
// so a silent world and one with a device agree on when a clip ends.
#include "platform/audio/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/audio/audio_source.h"
#include "platform/audio/synthesizer.h"
#include "platform/scene/content.h"
#include "platform/scene/content_file.h"
#include "platform/scene/world.h"

namespace zirh {

namespace {

constexpr int kDefaultSampleRate = 22050;

// The mixer is one per process; worlds share it and the last one closes it.
struct Mixer {
  int users = 0;
  int channels = 32;
  uint64_t nextOwner = 1;
  std::vector<uint64_t> owners;  // per channel: the source playback that holds it
  struct Chunk {
    std::vector<int16_t> stereo;
    Mix_Chunk* chunk = nullptr;
  };
  std::map<const AudioClip*, Chunk> chunks;
};

Mixer& TheMixer() {
  static Mixer mixer;
  return mixer;
}

std::mutex& ClipMutex() {
  static std::mutex m;
  return m;
}

Mix_Chunk* ChunkFor(const AudioClip& clip) {
  Mixer& m = TheMixer();
  auto& c = m.chunks[&clip];
  if (c.chunk) return c.chunk;
  // The device was opened at the clips' rate, in stereo.
  c.stereo.resize(clip.samples.size() * 2);
  for (size_t i = 0; i < clip.samples.size(); ++i) c.stereo[2 * i] = c.stereo[2 * i + 1] = clip.samples[i];
  c.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(c.stereo.data()), static_cast<Uint32>(c.stereo.size() * 2));
  return c.chunk;
}

std::map<std::string, std::shared_ptr<const AudioClip>>& SynthCache() {
  static std::map<std::string, std::shared_ptr<const AudioClip>> cache;
  return cache;
}

}  // namespace

Audio::Audio(World& world) : world_(world) {}

Audio::~Audio() {
  while (!playing_.empty()) Halt(*playing_.back());
  if (!device_) return;
  Mixer& m = TheMixer();
  if (--m.users > 0) return;
  Mix_HaltChannel(-1);
  for (auto& [clip, c] : m.chunks)
    if (c.chunk) Mix_FreeChunk(c.chunk);
  m.chunks.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Audio& Audio::Of(World& world) { return world.Service<Audio>(world); }

bool Audio::OpenDevice(std::string& error) {
  if (device_) return true;
  Mixer& m = TheMixer();
  if (m.users == 0) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error = std::string("no audio: ") + SDL_GetError() + "; the game runs silent";
      return false;
    }
    // No format changes allowed: SDL converts, so the clips' own samples can be queued as they are.
    if (Mix_OpenAudioDevice(kDefaultSampleRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
      error = std::string("no audio device: ") + Mix_GetError() + "; the game runs silent";
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    m.channels = Mix_AllocateChannels(32);
    m.owners.assign(static_cast<size_t>(m.channels), 0);
  }
  ++m.users;
  device_ = true;
  return true;
}

void Audio::AddClip(std::shared_ptr<const AudioClip> clip) {
  std::erase_if(added_, [&](auto& c) { return c->name == clip->name; });
  added_.push_back(std::move(clip));
}

std::shared_ptr<const AudioClip> Audio::FindClip(std::string_view name) {
  for (auto& c : added_)
    if (c->name == name) return c;
  const ContentFile* file = world_.content().FindData("Sounds");
  const nlohmann::json* recipe = nullptr;
  int rate = kDefaultSampleRate;
  if (file && file->data.is_object()) {
    auto clips = file->data.find("clips");
    if (clips != file->data.end() && clips->is_object()) {
      auto it = clips->find(std::string(name));
      if (it != clips->end()) recipe = &*it;
    }
  }
  if (!recipe) {
    world_.log().Error("no sound recipe named '{}' in content/data/Sounds.json", name);
    return nullptr;
  }
  // The same recipe gives the same samples: worlds in one process share them.
  std::string key = std::string(name) + "|" + recipe->dump();
  std::lock_guard lock(ClipMutex());
  auto& slot = SynthCache()[key];
  if (!slot) {
    try {
      slot = std::make_shared<const AudioClip>(SynthesizeClip(std::string(name), *recipe, rate));
    } catch (const DataError& e) {
      world_.log().Error("{} (in {})", e.what(), file->file);
      SynthCache().erase(key);
      return nullptr;
    }
  }
  added_.push_back(slot);
  return slot;
}

void Audio::Start(AudioSource& source) {
  if (std::find(playing_.begin(), playing_.end(), &source) == playing_.end()) playing_.push_back(&source);
  if (!device_ || !source.playing_) return;
  Mix_Chunk* chunk = ChunkFor(*source.playing_);
  if (!chunk) return;
  Mixer& m = TheMixer();
  int channel = Mix_PlayChannel(-1, chunk, source.loop ? -1 : 0);
  if (channel < 0 && m.channels < 256) {
    m.channels = Mix_AllocateChannels(m.channels * 2);
    m.owners.resize(static_cast<size_t>(m.channels), 0);
    channel = Mix_PlayChannel(-1, chunk, source.loop ? -1 : 0);
  }
  if (channel < 0) return;  // every channel busy: this one stays silent
  m.owners[static_cast<size_t>(channel)] = m.nextOwner;
  source.channel_ = channel;
  source.owner_ = m.nextOwner++;
  ApplyVolume(source);
}

void Audio::Halt(AudioSource& source) {
  std::erase(playing_, &source);
  if (!device_ || source.channel_ < 0) return;
  Mixer& m = TheMixer();
  size_t c = static_cast<size_t>(source.channel_);
  if (c < m.owners.size() && m.owners[c] == source.owner_) {
    Mix_HaltChannel(source.channel_);
    m.owners[c] = 0;
  }
  source.channel_ = -1;
}

void Audio::ApplyVolume(const AudioSource& source) {
  if (device_ && source.channel_ >= 0)
    Mix_Volume(source.channel_, static_cast<int>(std::clamp(source.volume * masterVolume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace zirh
