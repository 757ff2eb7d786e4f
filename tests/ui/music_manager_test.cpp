// The background music: the endless play list, playing and stopping by name, the volume slider.
#include "ui/music_manager.h"

#include "game/game_fixture.h"
#include "platform/audio/audio.h"
#include "platform/widgets/slider.h"

namespace zirh::test {

// A machine with a music controller whose tracks are short clips of known lengths.
struct MusicManagerTest : ::testing::Test {
  std::unique_ptr<World> world;
  MusicManager* music = nullptr;

  void Start(nlohmann::json musics, double arcadeSeconds = 1, double chiptuneSeconds = 2) {
    // A copy of the project's content takes the test template, so the shared content stays as it
    // was for other tests.
    auto content = std::make_shared<Content>(*ProjectContent());
    content->AddTemplate("TestMusic", {{"components", {{{"type", "MusicManager"}, {"musics", musics}}}}});
    world = std::make_unique<World>(content, 1, "music");
    world->log().echo = false;
    // Both clips are registered before the controller is created, so the names in its track list
    // already have something to refer to.
    AddClip("ClipA", arcadeSeconds);
    AddClip("ClipC", chiptuneSeconds);
    music = world->Instantiate("TestMusic")->GetComponent<MusicManager>();
  }
  void AddClip(const std::string& name, double seconds) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    // Silence of the wanted length: seconds times the sample rate gives the number of zero
    // samples.
    clip->samples.assign(static_cast<size_t>(seconds * clip->sampleRate), 0);
    Audio::Of(*world).AddClip(clip);
  }
  static nlohmann::json Tracks() {
    return nlohmann::json::parse(R"([{"name": "Arcade", "clip": "ClipA", "volume": 0.8},
                                     {"name": "Chiptune", "clip": "ClipC", "volume": 0.6}])");
  }
  // Which track started when, sampled once per frame for the given time.
  struct TrackStart {
    std::string name;
    double at;
  };
  // Steps the world and notes each start, told from the playback positions alone. The tracks must
  // have their sources by the first frame's end, as each is read without a check.
  std::vector<TrackStart> Starts(double seconds) {
    std::vector<TrackStart> starts;
    // -1 stands for a track that was not playing at the last sample.
    std::vector<double> last(music->musics.size(), -1);
    for (double end = world->clock().time() + seconds; world->clock().time() < end;) {
      world->Frame(0.02f);
      for (size_t i = 0; i < music->musics.size(); ++i) {
        AudioSource* s = music->musics[i].source.get();
        double t = s->isPlaying() ? s->time() : -1;
        // A start is a silent track now playing, or a position that fell back, as from 0.98 to
        // 0.01 when a clip is played again at once. Taking the position off the clock gives the
        // true start time, not the frame that noticed it.
        if (t >= 0 && (last[i] < 0 || t < last[i])) starts.push_back({music->musics[i].name, world->clock().time() - t});
        last[i] = t;
      }
    }
    return starts;
  }
};

TEST_F(MusicManagerTest, PlayListRunsArcadeFourTimesThenChiptuneWithPauses) {
  Start(Tracks());
  // Four Arcades of 1 s, a 2.5 s pause, 2 s of Chiptune and another pause make 11 s, so the window
  // catches the sixth start but not the one due at 12 s.
  std::vector<TrackStart> starts = Starts(11.5);
  std::vector<std::string> order;
  for (auto& s : starts) order.push_back(s.name);
  // The checks below index up to the sixth start, so a different order or count ends the test
  // here.
  ASSERT_EQ(order, (std::vector<std::string>{"Arcade", "Arcade", "Arcade", "Arcade", "Chiptune", "Arcade"}));
  for (int i = 1; i < 4; ++i) EXPECT_NEAR(starts[i].at - starts[i - 1].at, 1.0, 0.05) << i;
  EXPECT_NEAR(starts[4].at - starts[3].at, 1.0 + 2.5, 0.05);  // the last Arcade, then the pause
  EXPECT_NEAR(starts[5].at - starts[4].at, 2.0 + 2.5, 0.05);
  EXPECT_EQ(music->currentMusic.get(), music->musics[0].source.get());
}

TEST_F(MusicManagerTest, MissingTrackIsSkippedAndTheListGoesOn) {
  Start(nlohmann::json::parse(R"([{"name": "Chiptune", "clip": "ClipC", "volume": 0.6}])"));
  // Chiptune starts at 2.5 s and ends at 4.5 s. The pause after it and the one after the missing
  // Arcades put its next start at 9.5 s, just inside the window.
  std::vector<TrackStart> starts = Starts(10);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0].name, "Chiptune");
  EXPECT_NEAR(starts[0].at, 2.5, 0.05);  // no Arcade: straight to the first pause
  EXPECT_NEAR(starts[1].at - starts[0].at, 2.0 + 2.5 + 2.5, 0.05);
  AudioSource* before = music->currentMusic.get();
  // An unknown name changes nothing: the current track stays the current one.
  music->Play("Rock");
  EXPECT_EQ(music->currentMusic.get(), before);
}

TEST_F(MusicManagerTest, PlayDoesNotStopOtherTracksButStopDoes) {
  // Clips of 5 s keep Arcade from ending by itself before the checks.
  Start(Tracks(), 5, 5);
  // The play list starts Arcade within this frame, so there is another track to play over.
  world->Frame(0.02f);
  music->Play("Chiptune");
  EXPECT_TRUE(music->musics[0].source->isPlaying());
  EXPECT_TRUE(music->musics[1].source->isPlaying());
  EXPECT_EQ(music->currentMusic.get(), music->musics[1].source.get());
  music->Stop();
  EXPECT_FALSE(music->musics[0].source->isPlaying());
  EXPECT_FALSE(music->musics[1].source->isPlaying());
}

TEST_F(MusicManagerTest, VolumeSliderGivesHalfVolumeAtItsMaximum) {
  Start(Tracks());
  EXPECT_FLOAT_EQ(music->musics[0].source->volume, 0.8f);  // each track's own until the slider moves
  EXPECT_FLOAT_EQ(music->musics[1].source->volume, 0.6f);
  auto& slider = world->CreateObject("MusicVolume").AddComponent<Slider>();
  slider.maxValue = 10;
  music->musicVolumeSlider = Ref<Slider>(&slider);
  struct Case {
    float value, volume;
  } cases[] = {{10, 0.5f}, {5, 0.25f}, {0, 0}};
  for (auto& c : cases) {
    slider.SetValue(c.value);
    // The handler is called by hand after the slider is set. The volume is half the slider's share
    // of its maximum, so 5 of 10 gives 0.25, and both tracks get it in place of their own 0.8 and
    // 0.6.
    music->MusicVolumeSlider();
    for (auto& m : music->musics) EXPECT_FLOAT_EQ(m.source->volume, c.volume) << c.value;
  }
}

TEST_F(MusicManagerTest, SecondControllerLeavesTheFirstPlaying) {
  Start(Tracks());
  // A second controller in the same world must not take over: the first remains the instance, and
  // the newcomer's tracks get no audio source, so nothing plays twice.
  MusicManager* second = world->Instantiate("TestMusic")->GetComponent<MusicManager>();
  EXPECT_EQ(MusicManager::Instance(*world), music);
  EXPECT_FALSE(second->musics[0].source);
  world->Frame(0.02f);
  EXPECT_TRUE(music->musics[0].source->isPlaying());
}

}  // namespace zirh::test
