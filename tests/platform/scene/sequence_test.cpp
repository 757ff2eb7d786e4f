// Timed sequences: waits in game time, frames, conditions, nesting, and their end with the object.
#include "platform/scene/sequence.h"

#include "platform/scene/type_builder.h"
#include "scene_fixture.h"

namespace zirh::test {

class Sequencer : public Component {
  ZIRH_COMPONENT(Sequencer)
 public:
  std::vector<std::string> log;
  bool flag = false;
  Sequence Countdown(int from) {
    for (int i = 0; i < from; ++i) {
      log.push_back("count " + std::to_string(from - i) + " at " + std::to_string(static_cast<int>(world().clock().time() * 100 + 0.5)));
      co_await Wait(1.0);
    }
    log.push_back("done");
  }
  Sequence Child() {
    log.push_back("child start");
    co_await NextFrame();
    log.push_back("child end");
  }
  Sequence Parent() {
    log.push_back("parent start");
    co_await Child();
    log.push_back("parent after child");
    auto ready = [this] { return flag; };
    co_await Until(ready);
    log.push_back("flag seen");
  }
};
void Sequencer::Describe(TypeBuilder<Sequencer>&) {}
ZIRH_REGISTER_COMPONENT(Sequencer, Component)

using SequenceTest = SceneFixture;

TEST_F(SequenceTest, WaitCountsGameTimeOncePerSecond) {
  World& w = MakeWorld();
  auto& s = w.CreateObject("S").AddComponent<Sequencer>();
  s.StartSequence(s.Countdown(3));
  EXPECT_EQ(s.log.size(), 1u);  // runs at once up to its first wait
  w.RunFor(3.1);
  EXPECT_EQ(s.log, (std::vector<std::string>{"count 3 at 0", "count 2 at 100", "count 1 at 200", "done"}));
}

TEST_F(SequenceTest, NestedSequencesAndConditions) {
  World& w = MakeWorld();
  auto& s = w.CreateObject("S").AddComponent<Sequencer>();
  s.StartSequence(s.Parent());
  EXPECT_EQ(s.log, (std::vector<std::string>{"parent start", "child start"}));
  w.Frame(0.02f);
  EXPECT_EQ(s.log.back(), "parent after child");
  w.Frame(0.02f);
  s.flag = true;
  EXPECT_EQ(s.log.size(), 4u);
  w.Frame(0.02f);
  EXPECT_EQ(s.log.back(), "flag seen");
  EXPECT_EQ(w.sequences().running(), 0u);
}

TEST_F(SequenceTest, SequenceEndsWithItsObject) {
  World& w = MakeWorld();
  GameObject& o = w.CreateObject("S");
  auto& s = o.AddComponent<Sequencer>();
  s.StartSequence(s.Countdown(5));
  s.StartSequence(s.Parent());
  w.RunFor(1.05);
  EXPECT_EQ(w.sequences().running(), 2u);
  w.Destroy(o);
  w.Frame(0.02f);
  EXPECT_EQ(w.sequences().running(), 0u);
  w.RunFor(5);  // nothing resumes into the destroyed component
}

TEST_F(SequenceTest, StoppedSequenceNeverResumes) {
  World& w = MakeWorld();
  auto& s = w.CreateObject("S").AddComponent<Sequencer>();
  auto h = s.StartSequence(s.Countdown(3));
  s.StopSequence(h);
  w.RunFor(4);
  EXPECT_EQ(s.log.size(), 1u);
}

}  // namespace zirh::test
