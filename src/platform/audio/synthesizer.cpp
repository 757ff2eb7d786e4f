// A small sequencer: each track is a monophonic voice playing its notes in turn; tracks are mixed,
// softly limited and written as 16-bit samples. A looping recipe wraps the notes' tails around to
// its start, so the loop point has no gap.
#include "platform/audio/synthesizer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/data_error.h"

namespace zirh {

namespace {

using Json = nlohmann::json;
constexpr double kPi = 3.14159265358979323846;

[[noreturn]] void Fail(const std::string& m) { throw DataError(m); }

enum class Wave { Square, Triangle, Saw, Sine, Noise };

struct Note {
  double midi = -1;  // -1: a rest
  double beats = 1;
};

struct Envelope {
  // Attack, decay and release are in seconds; sustain is a level from 0 to 1.
  double attack = 0.005, decay = 0.1, sustain = 0.7, release = 0.05;
  // Follows the held curve until the gate closes, then falls in a straight line to zero. With the
  // defaults and a gate of 0.45 s, the level is 0.5 at 0.0025 s, 0.85 at 0.055 s, 0.7 from 0.105 s
  // and 0.35 at 0.475 s.
  double At(double t, double gate) const {
    // t seconds since the note began; the gate closes after gate seconds.
    auto held = [&](double u) {
      if (u < attack) return attack > 0 ? u / attack : 1.0;
      u -= attack;
      if (u < decay) return 1.0 - (1.0 - sustain) * (decay > 0 ? u / decay : 1.0);
      return sustain;
    };
    if (t < gate) return held(t);
    double r = t - gate;
    // The fall starts from the level reached at the gate, not from sustain, so a note cut short
    // during its attack does not jump. Testing r against release first also keeps a zero release
    // from dividing by zero.
    return r >= release ? 0.0 : held(gate) * (1.0 - r / release);
  }
};

struct Track {
  Wave wave = Wave::Square;
  double duty = 0.5, volume = 0.5, gate = 0.9, slide = 0, vibratoRate = 0, vibratoDepth = 0;
  int transpose = 0;
  Envelope env;
  std::vector<Note> notes;
};

// Returns a MIDI note number: C4 is 12 * 5 + 0 = 60, A4 is 69 and Bb2 is 36 + 11 - 1 = 46.
double ParsePitch(const std::string& s) {
  static const std::map<char, int> base = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
  if (s == "x") return 72;  // a noise hit with no pitch of its own
  if (s.empty() || !base.count(static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])))))
    Fail("\"" + s + "\" is not a note (C4, F#3, Bb2, - or x)");
  int semis = base.at(static_cast<char>(std::toupper(static_cast<unsigned char>(s[0]))));
  size_t i = 1;
  // Accidentals add up and are read from the second character on, so in "bb3" the first b is the
  // note B and the second a flat, giving 58.
  for (; i < s.size() && (s[i] == '#' || s[i] == 'b'); ++i) semis += s[i] == '#' ? 1 : -1;
  if (i >= s.size()) Fail("note \"" + s + "\" needs an octave number");
  int octave = 0;
  try {
    size_t used = 0;
    octave = std::stoi(s.substr(i), &used);
    // stoi stops quietly at the first character it cannot use, so "C4z" would pass as C4 without
    // this check. The throw lands in the handler below and is reported like any other bad octave.
    if (used != s.size() - i) throw std::invalid_argument(s);
  } catch (const std::exception&) {
    Fail("note \"" + s + "\" has a bad octave");
  }
  return 12.0 * (octave + 1) + semis;
}

// Reads "A4/0.5 (C5 E5)*2 -/2": notes, rests and repeated groups.
void ParseNotes(const std::string& text, size_t& pos, double step, std::vector<Note>& out, int depth) {
  // Limits the recursion, so a text of endless "(" cannot exhaust the stack. The outermost call
  // has depth 0, which allows eight nested groups.
  if (depth > 8) Fail("note groups nest too deep");
  while (pos < text.size()) {
    char c = text[pos];
    if (std::isspace(static_cast<unsigned char>(c))) { ++pos; continue; }
    // The ")" is left unread: the call that opened the group consumes it, and at the outermost
    // level ReadNotes sees text left over and reports it.
    if (c == ')') return;
    if (c == '(') {
      ++pos;
      // The group is parsed once into its own list and then copied, so nested counts multiply:
      // "((C4 D4)*2 E4)*3" yields 15 notes.
      std::vector<Note> group;
      ParseNotes(text, pos, step, group, depth + 1);
      if (pos >= text.size() || text[pos] != ')') Fail("a \"(\" has no matching \")\"");
      ++pos;
      int times = 1;
      if (pos < text.size() && text[pos] == '*') {
        size_t end = pos + 1;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        if (end == pos + 1) Fail("\"*\" after a group needs a count");
        times = std::stoi(text.substr(pos + 1, end - pos - 1));
        if (times < 1 || times > 1000) Fail("a group repeats 1 to 1000 times");
        pos = end;
      }
      for (int i = 0; i < times; ++i) out.insert(out.end(), group.begin(), group.end());
      continue;
    }
    // Parentheses end a token as white space does, so "(C5 E5)*2" needs no blanks inside. The
    // token has at least one character here, so the outer loop moves forward.
    size_t end = pos;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != '(' && text[end] != ')') ++end;
    std::string token = text.substr(pos, end - pos);
    pos = end;
    Note n;
    n.beats = step;
    size_t slash = token.find('/');
    std::string pitch = token.substr(0, slash);
    if (slash != std::string::npos) {
      try {
        n.beats = std::stod(token.substr(slash + 1));
      } catch (const std::exception&) {
        Fail("\"" + token + "\": the length after \"/\" must be a number of beats");
      }
      if (n.beats <= 0 || n.beats > 1000) Fail("\"" + token + "\": a length must be above 0 beats");
    }
    // A rest keeps its beats but gets -1, which RenderTrack takes as time passing without sound.
    n.midi = pitch == "-" ? -1 : ParsePitch(pitch);
    out.push_back(n);
  }
}

// "notes" wins when both forms are given. Otherwise each name in "order" has its pattern parsed
// and appended to the same list, so the order "A A" plays A twice.
std::vector<Note> ReadNotes(const Json& t) {
  double step = t.value("step", 1.0);
  std::vector<Note> notes;
  auto parse = [&](const std::string& s) {
    // Each text starts its own parse, so a group cannot open in one pattern and close in another.
    size_t pos = 0;
    ParseNotes(s, pos, step, notes, 0);
    if (pos < s.size()) Fail("a \")\" has no matching \"(\"");
  };
  if (auto n = t.find("notes"); n != t.end()) {
    if (!n->is_string()) Fail("\"notes\" must be text");
    parse(n->get<std::string>());
    return notes;
  }
  auto patterns = t.find("patterns");
  auto order = t.find("order");
  if (patterns == t.end() || order == t.end() || !patterns->is_object() || !order->is_string())
    Fail("a track needs \"notes\", or \"patterns\" with an \"order\"");
  std::string o = order->get<std::string>();
  size_t pos = 0;
  while (pos < o.size()) {
    while (pos < o.size() && std::isspace(static_cast<unsigned char>(o[pos]))) ++pos;
    size_t end = pos;
    while (end < o.size() && !std::isspace(static_cast<unsigned char>(o[end]))) ++end;
    // Only white space was left after the last name.
    if (end == pos) break;
    std::string name = o.substr(pos, end - pos);
    pos = end;
    auto p = patterns->find(name);
    if (p == patterns->end() || !p->is_string()) Fail("\"order\" names pattern \"" + name + "\", which is not in \"patterns\"");
    parse(p->get<std::string>());
  }
  return notes;
}

Wave ReadWave(const std::string& s) {
  if (s == "square") return Wave::Square;
  if (s == "triangle") return Wave::Triangle;
  if (s == "saw") return Wave::Saw;
  if (s == "sine") return Wave::Sine;
  if (s == "noise") return Wave::Noise;
  Fail("\"wave\" must be square, triangle, saw, sine or noise, not \"" + s + "\"");
}

Track ReadTrack(const Json& t) {
  if (!t.is_object()) Fail("each track must be a JSON object");
  Track tr;
  tr.wave = ReadWave(t.value("wave", std::string("square")));
  // Staying off 0 and 1 keeps a square wave switching between its two levels; at either end it
  // would be a constant.
  tr.duty = std::clamp(t.value("duty", 0.5), 0.05, 0.95);
  tr.volume = t.value("volume", 0.5);
  tr.gate = std::clamp(t.value("gate", 0.9), 0.05, 1.0);
  tr.slide = t.value("slide", 0.0);
  // Octaves fold into the semitone shift: transpose 3 with octave -1 gives -9.
  tr.transpose = t.value("transpose", 0) + 12 * t.value("octave", 0);
  if (auto v = t.find("vibrato"); v != t.end()) {
    if (!v->is_array() || v->size() != 2) Fail("\"vibrato\" is [rate in Hz, depth in semitones]");
    tr.vibratoRate = (*v)[0].get<double>();
    tr.vibratoDepth = (*v)[1].get<double>();
  }
  if (auto e = t.find("envelope"); e != t.end()) {
    tr.env.attack = e->value("attack", tr.env.attack);
    tr.env.decay = e->value("decay", tr.env.decay);
    tr.env.sustain = std::clamp(e->value("sustain", tr.env.sustain), 0.0, 1.0);
    tr.env.release = e->value("release", tr.env.release);
  }
  tr.notes = ReadNotes(t);
  return tr;
}

// A xorshift generator with a fixed seed, so the same recipe renders the same samples each time.
// The state must not be 0, from which it would never leave.
struct Noise {
  uint32_t state = 0x1234567u;
  double Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The low 16 bits map 0 to -1 and 65535 to 1.
    return (state & 0xffff) / 32767.5 - 1.0;
  }
};

// Adds one track into the shared mix, which must already have its final size. Note starts are
// summed in seconds and turned into sample positions note by note, so rounding does not pile up
// over a long track.
void RenderTrack(const Track& tr, double secondsPerBeat, int sr, bool loop, std::vector<float>& mix) {
  const size_t total = mix.size();
  double start = 0;
  Noise noise;
  for (const Note& n : tr.notes) {
    double length = n.beats * secondsPerBeat;
    if (n.midi >= 0) {
      double gate = length * tr.gate;
      // The release runs on after the gate and may overlap the next note. One beat at 120 bpm
      // lasts 0.5 s; a gate of 0.9 and a release of 0.05 s make 0.45 + 0.05 s, about 11025 samples
      // at 22050 Hz.
      size_t count = static_cast<size_t>((gate + tr.env.release) * sr);
      size_t first = static_cast<size_t>(start * sr);
      // holdPhase starts full so that a noise note draws a value on its first sample instead of
      // opening with silence.
      double phase = 0, held = 0, holdPhase = 1;
      // A steady note keeps one frequency and skips the costly pow and sin for each sample.
      const bool bends = tr.slide != 0 || tr.vibratoRate > 0;
      const double steadyFreq = 440.0 * std::pow(2.0, (n.midi + tr.transpose - 69) / 12.0);
      for (size_t k = 0; k < count; ++k) {
        size_t i = first + k;
        // A tail past the end goes back to the start once when looping, and is cut otherwise. What
        // would run past the end a second time is dropped.
        if (i >= total) {
          if (!loop) break;
          i -= total;
          if (i >= total) break;
        }
        double t = static_cast<double>(k) / sr;
        double freq = steadyFreq;
        if (bends) {
          double midi = n.midi + tr.transpose + tr.slide * t;
          if (tr.vibratoRate > 0) midi += tr.vibratoDepth * std::sin(2 * kPi * tr.vibratoRate * t);
          freq = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
        }
        // Summing the phase sample by sample keeps the wave continuous while the pitch bends.
        // Dropping the whole part holds it in 0 to 1, as the shapes below expect.
        phase += freq / sr;
        phase -= std::floor(phase);
        double v = 0;
        switch (tr.wave) {
          case Wave::Square: v = phase < tr.duty ? 1 : -1; break;
          case Wave::Triangle: v = 4 * std::abs(phase - 0.5) - 1; break;
          case Wave::Saw: v = 2 * phase - 1; break;
          case Wave::Sine: v = std::sin(2 * kPi * phase); break;
          case Wave::Noise:
            // Sample and hold: a higher pitch changes the value more often, a brighter hiss.
            holdPhase += std::min(1.0, freq * 16 / sr);
            // The step is capped at 1, so one draw per sample is enough. Pitch 72, about 523 Hz,
            // steps by 0.38 at 22050 Hz and changes value roughly every 2.6 samples.
            if (holdPhase >= 1) { holdPhase -= 1; held = noise.Next(); }
            v = held;
            break;
        }
        mix[i] += static_cast<float>(v * tr.env.At(t, gate) * tr.volume);
      }
    }
    start += length;
  }
}

}  // namespace

AudioClip SynthesizeClip(const std::string& name, const Json& recipe, int sampleRate) {
  if (!recipe.is_object()) Fail("sound '" + name + "': a recipe must be a JSON object");
  try {
    double bpm = recipe.value("bpm", 120.0);
    if (bpm <= 0 || bpm > 2000) Fail("\"bpm\" must be above 0");
    double spb = 60.0 / bpm;
    bool loop = recipe.value("loop", false);
    auto tracksJson = recipe.find("tracks");
    if (tracksJson == recipe.end() || !tracksJson->is_array() || tracksJson->empty()) Fail("needs a list \"tracks\"");
    std::vector<Track> tracks;
    for (size_t i = 0; i < tracksJson->size(); ++i) {
      try {
        tracks.push_back(ReadTrack((*tracksJson)[i]));
      } catch (const DataError& e) {
        // Adds the track's index; the handler at the end of the function then puts the sound's
        // name in front.
        Fail("track " + std::to_string(i) + ": " + e.what());
      }
    }
    // The longest track sets the length. Eight beats at 120 bpm make 4 s for a loop, and 4.05 s
    // for a single sound with the default release.
    double seconds = 0;
    for (auto& t : tracks) {
      double beats = 0;
      for (auto& n : t.notes) beats += n.beats;
      // A loop ends with its last beat; a sound lets its last note ring out.
      seconds = std::max(seconds, beats * spb + (loop ? 0 : t.env.release));
    }
    // A given length replaces the computed one: a longer one pads with silence, a shorter one cuts
    // the notes or, in a loop, wraps them.
    if (recipe.contains("seconds")) seconds = recipe["seconds"].get<double>();
    if (seconds <= 0 || seconds > 600) Fail("the sound must last between 0 and 600 seconds");
    std::vector<float> mix(static_cast<size_t>(seconds * sampleRate), 0.0f);
    for (auto& t : tracks) RenderTrack(t, spb, sampleRate, loop, mix);
    double volume = recipe.value("volume", 0.8);
    AudioClip clip;
    clip.name = name;
    clip.sampleRate = sampleRate;
    clip.samples.resize(mix.size());
    // The last 1/200 s, 110 samples at 22050 Hz, fades out so that a sound cut off mid-wave does
    // not end in a click. A loop gets no fade, since a dip would be heard at each pass.
    const size_t fade = loop ? 0 : std::min(mix.size(), static_cast<size_t>(sampleRate / 200));
    for (size_t i = 0; i < mix.size(); ++i) {
      double v = std::tanh(mix[i] * volume);  // a soft limit keeps chords from clipping harshly
      if (i + fade >= mix.size() && fade > 0) v *= static_cast<double>(mix.size() - i) / fade;
      // tanh stays within -1 and 1, so the product fits 16 bits with room to spare.
      clip.samples[i] = static_cast<int16_t>(std::lround(v * 32000));
    }
    return clip;
  } catch (const DataError& e) {
    Fail("sound '" + name + "': " + e.what());
  } catch (const Json::exception& e) {
    Fail("sound '" + name + "': " + e.what());
  }
}

}  // namespace zirh
