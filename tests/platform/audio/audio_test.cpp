// Audio: the recipes of the content synthesise, and sources play, stop and restart with a device
// (SDL's dummy driver) and without one, their playing flag following game time.
#include <cstdlib>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/synthesizer.h"
#include "platform/scene/content.h"
#include "platform/scene/data_error.h"
#include "tests/platform/render/presentation_fixture.h"

namespace zirh {
namespace {

// Checks sound from recipe to playback. The AudioTest cases give a source in a fresh world a clip
// by name, start it and let the world's time run, then read its playing flag; they run once with
// an opened device and once without. The Sounds tests need no source: they build clips from the
// game's content or from small recipes in the test and measure the samples, with Peak giving the
// loudest one as a share of full scale.
double Peak(const AudioClip& c) {
  int peak = 0;
  for (int16_t s : c.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  // A sample of -32768 gives slightly more than 1, which the upper bound on the peak below still
  // catches.
  return peak / 32767.0;
}

struct AudioTest : test::PresentationFixture, ::testing::WithParamInterface<bool> {
  AudioSource* source = nullptr;
  void SetUp() override {
    // SDL reads this variable when it picks its audio driver, so it has to be set before the
    // device is opened.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    MakeWorld();
    if (GetParam()) {
      std::string error;
      ASSERT_TRUE(Audio::Of(*world).OpenDevice(error)) << error;
    }
    source = &world->CreateObject("Speaker").AddComponent<AudioSource>();
  }
  void Run(double seconds) { world->RunFor(seconds, 0.02f); }
};

TEST_P(AudioTest, PlayingFollowsTheClipLengthAndStops) {
  source->clip = {"Hit"};
  EXPECT_FALSE(source->isPlaying());
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  double length = Audio::Of(*world).FindClip("Hit")->length();
  Run(length / 2);
  EXPECT_TRUE(source->isPlaying());
  // With the half length already run this makes one and a half lengths, safely past the end of the
  // clip.
  Run(length);
  EXPECT_FALSE(source->isPlaying()) << "ends with its clip";
  source->Play();
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
}

TEST_P(AudioTest, PlayAgainRestartsAndLoopsKeepPlaying) {
  source->clip = {"Shoot"};
  source->Play();
  Run(0.1);
  source->Play();
  // Without a restart the position would still be near the 0.1 seconds run above.
  EXPECT_LT(source->time(), 0.01) << "a second Play starts the clip over";
  source->loop = true;
  source->clip = {"Pickup"};
  source->Play();
  // A source that did not loop would have stopped after the first of these three lengths.
  Run(3 * Audio::Of(*world).FindClip("Pickup")->length());
  EXPECT_TRUE(source->isPlaying());
  source->gameObject().SetActive(false);
  EXPECT_FALSE(source->isPlaying()) << "a hidden source stops";
}

TEST_P(AudioTest, UnknownClipPlaysNothingAndSaysSo) {
  source->clip = {"Yok"};
  source->Play();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(world->log().Contains("no sound recipe named 'Yok'", LogLevel::Error));
}

// Bool supplies false and true, so each AudioTest case runs twice, and the name suffix tells which
// run failed.
INSTANTIATE_TEST_SUITE_P(DeviceOrSilent, AudioTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "DummyDevice" : "Silent"; });

TEST(Sounds, EveryRecipeOfTheGameSynthesises) {
  auto content = Content::Load(test::ContentDir());
  World world(content, 1, "sounds");
  Audio& audio = Audio::Of(world);
  struct Want {
    const char* name;
    double minSeconds, maxSeconds;
  } wants[] = {{"Notification", 0.2, 2}, {"Hit", 0.02, 0.5}, {"Shoot", 0.1, 1}, {"PowerUp", 0.2, 2}, {"Pickup", 0.1, 1},
               {"Field", 0.3, 3},        {"Arcade", 50, 70},   {"Chiptune", 50, 70}};
  for (auto& w : wants) {
    auto clip = audio.FindClip(w.name);
    ASSERT_TRUE(clip) << w.name;
    EXPECT_GE(clip->length(), w.minSeconds) << w.name;
    EXPECT_LE(clip->length(), w.maxSeconds) << w.name;
    EXPECT_GT(Peak(*clip), 0.2) << w.name << " is audible";
    EXPECT_LT(Peak(*clip), 0.99) << w.name << " does not clip";
  }
  // A loop ends where it starts: no jump in level across the loop point.
  auto music = audio.FindClip("Arcade");
  // Samples are widened to int before the subtraction, so it cannot overflow. The limit is a
  // little under a fifth of the full 16-bit range.
  EXPECT_LT(std::abs(music->samples.back() - music->samples.front()), 12000);
}

TEST(Sounds, RecipeErrorsSayWhatIsWrong) {
  struct Case {
    const char* recipe;
    const char* says;
  } cases[] = {
      {R"({"tracks": []})", "needs a list \"tracks\""},
      {R"({"tracks": [{"wave": "organ", "notes": "C4"}]})", "\"wave\" must be"},
      {R"({"tracks": [{"notes": "H4"}]})", "is not a note"},
      {R"({"tracks": [{"notes": "C"}]})", "needs an octave"},
      {R"({"tracks": [{"notes": "(C4 D4"}]})", "no matching \")\""},
      {R"({"tracks": [{"notes": "C4/x"}]})", "must be a number of beats"},
      {R"({"tracks": [{"patterns": {"A": "C4"}, "order": "A B"}]})", "pattern \"B\""},
  };
  for (auto& c : cases) {
    try {
      SynthesizeClip("Test", nlohmann::json::parse(c.recipe), 8000);
      // Reached when no exception was thrown. The messages below must name both the sound and the
      // fault, so that a content author can find the recipe.
      ADD_FAILURE() << c.recipe << " was accepted";
    } catch (const DataError& e) {
      EXPECT_NE(std::string(e.what()).find("sound 'Test'"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

TEST(Sounds, SequencerPlacesNotesInTime) {
  // Two beats at 60 bpm: a note, then a rest. Sound in the first second only.
  AudioClip c = SynthesizeClip("T", nlohmann::json::parse(R"({"bpm": 60, "tracks": [{"wave": "square", "gate": 1,
      "envelope": {"attack": 0, "decay": 0, "sustain": 1, "release": 0}, "notes": "A4 -"}]})"), 8000);
  // Two beats at 60 a minute are 2 seconds, and at 8000 samples a second that makes 16000. The
  // release of 0 adds no tail.
  ASSERT_EQ(c.samples.size(), 16000u);
  auto energy = [&](size_t from, size_t to) {
    double e = 0;
    for (size_t i = from; i < to; ++i) e += std::abs(c.samples[i]);
    return e / static_cast<double>(to - from);
  };
  // The note fills samples 0 to 7999 and the rest the remainder. Both windows keep 100 samples
  // away from the edges, so a small slip at the boundary does not decide the result.
  EXPECT_GT(energy(100, 7900), 5000);
  EXPECT_LT(energy(8100, 15900), 1);
}

}  // namespace
}  // namespace zirh
