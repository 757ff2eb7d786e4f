// AudioClip: synthesised sound as PCM samples, and the name by which data refers to one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene/field_codec.h"

namespace zirh {

struct AudioClipTag;
using AudioClipRef = NamedRef<AudioClipTag>;

struct AudioClip {
  std::string name;
  int sampleRate = 22050;
  std::vector<int16_t> samples;  // mono
  double length() const { return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0; }
};

}  // namespace zirh
