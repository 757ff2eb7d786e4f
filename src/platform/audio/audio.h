// Audio: a world's sound service. It finds clips (synthesised from content/data/Sounds.json) and
// plays sources on the mixer when a device is open; otherwise everything is silent. It has no
// frame hooks of its own (sources keep their channels in step), so it may be made at any moment,
// a remote call's sound inside network delivery included.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace zirh {

class World;
class AudioSource;

class Audio {
 public:
  explicit Audio(World& world);
  ~Audio();
  static Audio& Of(World& world);

  // Opens the audio device (shared by every world of the process). Returns false with error
  // filled when there is none; the world then stays silent.
  bool OpenDevice(std::string& error);
  bool hasDevice() const { return device_; }
  // Multiplies every source's volume.
  float masterVolume = 1;

  // The clip of that name: synthesised from the content's recipes on first use, or added.
  std::shared_ptr<const AudioClip> FindClip(std::string_view name);
  void AddClip(std::shared_ptr<const AudioClip> clip);

  // Called by AudioSource.
  void Start(AudioSource& source);
  void Halt(AudioSource& source);
  // Sets the mixer channel's volume from the source's (and the master) volume.
  void ApplyVolume(const AudioSource& source);

 private:
  World& world_;
  bool device_ = false;
  std::vector<std::shared_ptr<const AudioClip>> added_;
  std::vector<AudioSource*> playing_;
};

}  // namespace zirh
