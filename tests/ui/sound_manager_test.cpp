// The sound effect controller: every sound name plays, unknown names stay silent, a repeat restarts.
#include "ui/sound_manager.h"

#include "game/game_fixture.h"

namespace zirh::test {

// Plays effects by name through the scene's SoundManager and watches the AudioSource that belongs
// to each name. SourceOf reads the same sounds list that the tests check, and gives null for a
// name it lacks.
struct SoundManagerTest : GameFixture {
  SoundManager* sound() { return SoundManager::Instance(*world); }
  AudioSource* SourceOf(const std::string& name) {
    for (Sound& s : sound()->sounds)
      if (s.name == name) return s.source.get();
    return nullptr;
  }
};

TEST_F(SoundManagerTest, EverySoundOfTheGamePlaysByName) {
  Start("SampleScene");
  ASSERT_NE(sound(), nullptr);
  for (const char* name : {"Notification", "Hit", "Shoot", "PowerUp", "Pickup", "Field"}) {
    AudioSource* source = SourceOf(name);
    ASSERT_NE(source, nullptr) << name;
    // Checked before Play, so that the playing state afterwards is due to this call.
    EXPECT_FALSE(source->isPlaying()) << name;
    sound()->Play(name);
    EXPECT_TRUE(source->isPlaying()) << name;
  }
  ExpectNoErrors();  // every clip was found and synthesised
}

TEST_F(SoundManagerTest, UnknownNamePlaysNothing) {
  Start("SampleScene");
  sound()->Play("Explosion");
  sound()->Play("shoot");  // names are case-sensitive
  // Every source is checked, since a wrong match could start any of them.
  for (Sound& s : sound()->sounds) EXPECT_FALSE(s.source->isPlaying()) << s.name;
  ExpectNoErrors();
}

TEST_F(SoundManagerTest, RepeatedSoundRestartsInsteadOfLayering) {
  Start("SampleScene");
  AudioSource* shoot = SourceOf("Shoot");
  sound()->Play("Shoot");
  world->RunFor(0.1);
  // Proves the sound has moved on, so the 0 below can only come from a restart.
  EXPECT_GT(shoot->time(), 0.05);
  sound()->Play("Shoot");
  EXPECT_DOUBLE_EQ(shoot->time(), 0);
  EXPECT_TRUE(shoot->isPlaying());
  sound()->Play("Hit");  // different sounds overlap
  EXPECT_TRUE(shoot->isPlaying());
  // One source per sound: repeats reuse it and add no component.
  EXPECT_EQ(sound()->gameObject().GetComponents<AudioSource>().size(), sound()->sounds.size());
}

TEST_F(SoundManagerTest, MapsOwnPersistentRootKeepsTheFirstController) {
  Start("SampleScene");
  SoundManager* first = sound();
  world->LoadSceneNow("War");
  world->Frame(0.02f);
  EXPECT_EQ(sound(), first);
  sound()->Play("Hit");
  // The kept controller must still have working sources after the load, not just the same address.
  EXPECT_TRUE(SourceOf("Hit")->isPlaying());
}

}  // namespace zirh::test
