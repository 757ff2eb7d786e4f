// The units bench: a map played offline with N enemy tanks on a grid of constant spacing (so the
// density stays the same as N doubles), timed per frame for each N in one run, with the ratio of
// each step to the one before. The whole game runs: scans, driving, shots, track marks, deaths.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "platform/net/room_service.h"
#include "platform/scene/content.h"
#include "platform/scene/world.h"

namespace zirh::bench {

constexpr float kFrame = 0.02f;

struct Settings {
  std::string content = ZIRH_DEFAULT_CONTENT;
  std::string map = "War";
  std::string unitTemplate = "Patrol Enemy";
  std::vector<int> counts{256, 512, 1024, 2048, 4096};
  float spacing = 3.0f;
  int warmup = 100;
  int frames = 300;
  int rounds = 3;
};

// The map loaded in the offline room, with the units on a square grid around its centre.
std::unique_ptr<World> MakeMatch(const std::shared_ptr<const Content>& content, const Settings& s, int units) {
  auto world = std::make_unique<World>(content, 1, "bench");
  world->log().echo = false;
  auto& room = RoomService::Of(*world);
  room.SetOfflineMode(true);
  room.CreateRoom("offline");
  world->LoadSceneNow(s.map);
  world->Frame(kFrame);
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(units))));
  for (int i = 0; i < units; ++i) {
    const float x = (static_cast<float>(i % side) - side * 0.5f + 0.5f) * s.spacing;
    const float y = (static_cast<float>(i / side) - side * 0.5f + 0.5f) * s.spacing;
    room.Instantiate(s.unitTemplate, Vec3(x, y, 0), 0);
  }
  return world;
}

// The measured frames, apart so a profiler can count them alone
// (valgrind --toggle-collect='zirh::bench::RunTimedFrames*').
[[gnu::noinline]] void RunTimedFrames(World& world, int frames) {
  for (int i = 0; i < frames; ++i) world.Frame(kFrame);
}

// Milliseconds per frame over the measured frames, after the warm-up.
double TimeMatch(const std::shared_ptr<const Content>& content, const Settings& s, int units, size_t& objects) {
  auto world = MakeMatch(content, s, units);
  for (int i = 0; i < s.warmup; ++i) world->Frame(kFrame);
  const auto start = std::chrono::steady_clock::now();
  RunTimedFrames(*world, s.frames);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  objects = world->objectCount();
  return seconds * 1000 / s.frames;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace zirh::bench

int main(int argc, char** argv) {
  using namespace zirh::bench;
  Settings s;
  CLI::App app{"units_bench: a map with N enemy tanks, ms per frame for each N and the ratio to the N before"};
  app.add_option("--content", s.content, "the content folder");
  app.add_option("--map", s.map, "the map scene");
  app.add_option("--template", s.unitTemplate, "the unit spawned N times");
  app.add_option("--units", s.counts, "the unit counts, in order")->check(CLI::Range(1, 100000));
  app.add_option("--spacing", s.spacing, "grid spacing of the units in game units")->check(CLI::Range(0.5f, 100.0f));
  app.add_option("--warmup", s.warmup, "frames run before timing")->check(CLI::Range(0, 100000));
  app.add_option("--frames", s.frames, "timed frames of 0.02 s")->check(CLI::Range(1, 1000000));
  app.add_option("--rounds", s.rounds, "rounds over every count; the median and the fastest are printed")->check(CLI::Range(1, 100));
  CLI11_PARSE(app, argc, argv);

#ifndef NDEBUG
  std::printf("warning: an unoptimised build; configure with -DCMAKE_BUILD_TYPE=Release for figures that mean something\n");
#endif
  std::shared_ptr<const zirh::Content> content;
  try {
    content = zirh::Content::Load(s.content);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "units_bench: cannot read the content in '%s': %s\n", s.content.c_str(), e.what());
    return 2;
  }
  std::vector<std::vector<double>> ms(s.counts.size());
  std::vector<size_t> objects(s.counts.size());
  // Rounds go over every count in turn, so drift of a shared machine hits each count alike.
  for (int r = 0; r < s.rounds; ++r)
    for (size_t i = 0; i < s.counts.size(); ++i) {
      try {
        ms[i].push_back(TimeMatch(content, s, s.counts[i], objects[i]));
      } catch (const std::exception& e) {
        std::fprintf(stderr, "units_bench: cannot play '%s': %s\n", s.map.c_str(), e.what());
        return 3;
      }
    }
  std::printf("units bench: %s with N \"%s\" %.1f apart, %d warm-up and %d timed frames, %d rounds\n",
              s.map.c_str(), s.unitTemplate.c_str(), s.spacing, s.warmup, s.frames, s.rounds);
  // Beside the median, the fastest round: on a shared machine others' work only ever adds time,
  // so the fastest is the nearest to the frame's own cost.
  std::printf("  %6s %10s %8s %10s %8s %9s\n", "N", "median ms", "ratio", "fastest", "ratio", "objects");
  double before = 0, fastestBefore = 0;
  for (size_t i = 0; i < s.counts.size(); ++i) {
    const double m = Median(ms[i]);
    const double f = *std::min_element(ms[i].begin(), ms[i].end());
    if (before > 0)
      std::printf("  %6d %10.3f %7.2fx %10.3f %7.2fx %9zu\n", s.counts[i], m, m / before, f, f / fastestBefore, objects[i]);
    else
      std::printf("  %6d %10.3f %8s %10.3f %8s %9zu\n", s.counts[i], m, "", f, "", objects[i]);
    before = m;
    fastestBefore = f;
  }
  std::printf("  (aim: at most 2.1x per doubling, and 1024 units within 1.0 ms a frame)\n");
  return 0;
}
