// Synthesizer: renders a sound recipe (notes on square, triangle, saw, sine and noise voices,
// with envelopes, pitch slides and arrangements of patterns) into PCM.
//
// A recipe: {"bpm": 120, "volume": 0.8, "tracks": [{"wave": "square", "duty": 0.25, "volume": 0.5,
//   "octave": 0, "envelope": {"attack": 0.01, "decay": 0.1, "sustain": 0.6, "release": 0.05},
//   "slide": -24, "vibrato": [6, 0.2], "patterns": {"A": "C4/2 E4 G4 - C5/4"}, "order": "A A"}]}
// A note is a pitch (C4, F#3, Bb2, "x" for a noise hit), "-" for a rest, with an optional
// "/beats" (default one beat, fractions allowed: "/0.5"). "notes" can stand in for patterns and
// order. "slide" bends each note by semitones per second.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/audio/audio_clip.h"

namespace zirh {

// Throws DataError naming what is wrong in the recipe.
AudioClip SynthesizeClip(const std::string& name, const nlohmann::json& recipe, int sampleRate);

}  // namespace zirh
