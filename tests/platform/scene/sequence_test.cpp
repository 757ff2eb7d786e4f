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
  // Stops every sequence of its component from inside one of them.
  Sequence StopAllAfter(int frames) {
    for (int i = 0; i < frames; ++i) co_await NextFrame();
    log.push_back("stopping");
    StopAllSequences();
    co_await NextFrame();
    log.push_back("after stop");
  }
  Sequence Parent() {
    log.push_back("parent start");
    co_await Child();
    log.push_back("parent after child");
    auto ready = [this] { return flag; };
    co_await Until(ready);
    log.push_back("flag seen");
  }
  // Logs its name with the frame it woke on, and raises the flag if told to.
  Sequence Mark(double wait, std::string name, bool raise = false) {
    co_await Wait(wait);
    log.push_back(name + " " + std::to_string(world().clock().frameCount()));
    if (raise) flag = true;
  }
  Sequence MarkOnFlag(std::string name) {
    co_await Until([this] { return flag; });
    log.push_back(name + " " + std::to_string(world().clock().frameCount()));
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

TEST_F(SequenceTest, DueSequencesResumeByWakeFrameThenStartOrder) {
  World& w = MakeWorld();
  auto& s = w.CreateObject("S").AddComponent<Sequencer>();
  w.Frame(0.02f);
  s.StartSequence(s.Mark(0.3, "a"));
  s.StartSequence(s.Mark(0.1, "b", true));  // its wake raises the flag for "c" in the same frame
  s.StartSequence(s.MarkOnFlag("c"));
  s.StartSequence(s.Mark(0.1, "d"));
  s.StartSequence(s.Mark(0.2, "e"));
  s.StartSequence(s.Mark(0.3, "f"));
  s.StartSequence(s.Mark(0.0, "g"));  // started during frame 1: its wait ends at the next frame
  w.RunFor(0.5);
  EXPECT_EQ(s.log, (std::vector<std::string>{"g 2", "b 6", "c 6", "d 6", "e 11", "a 16", "f 16"}));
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

TEST_F(SequenceTest, StopsBySequenceAndByOwnerLeaveOthersRunning) {
  World& w = MakeWorld();
  auto& a = w.CreateObject("A").AddComponent<Sequencer>();
  auto& b = w.CreateObject("B").AddComponent<Sequencer>();
  auto first = a.StartSequence(a.Countdown(10));
  a.StartSequence(a.Countdown(10));
  b.StartSequence(b.Countdown(10));
  b.StartSequence(b.StopAllAfter(2));
  a.StopSequence(first);
  a.StopSequence(first);  // a second stop and a stop of a finished one do nothing
  w.RunFor(1.05);
  EXPECT_EQ(a.log.size(), 3u);  // the second countdown runs on
  EXPECT_EQ(b.log, (std::vector<std::string>{"count 10 at 0", "stopping"}));  // stopped from inside, nothing after
  EXPECT_EQ(w.sequences().running(), 1u);
  a.StopAllSequences();
  EXPECT_EQ(w.sequences().running(), 0u);
  w.RunFor(2);
  EXPECT_EQ(a.log.size(), 3u);
}

}  // namespace zirh::test
