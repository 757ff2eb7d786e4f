// presentation_bench: the frame cost of drawing 1000 sprites and 200 text widgets, of the War map
// with 16 tanks, its ground, walls and HUD, and of the menu, beside clearing and presenting an
// empty frame in the same headless (software) window; and the peak memory with the Demo scene
// (its sprites, fonts and both music tracks made).
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>

#include <CLI/CLI.hpp>

#include "platform/audio/audio.h"
#include "platform/net/room_service.h"
#include "platform/render/camera.h"
#include "platform/render/canvas.h"
#include "platform/render/rect_transform.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/window.h"
#include "platform/scene/content.h"
#include "platform/scene/world.h"
#include "platform/widgets/text.h"

using namespace zirh;

namespace {

long PeakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Mean milliseconds per frame over frames, after a few to warm the caches.
double TimeFrames(World& world, int frames) {
  for (int i = 0; i < 10; ++i) world.Frame(1.0f / 60);
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) world.Frame(1.0f / 60);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
}

void AddCamera(World& world) {
  GameObject& cam = world.CreateObject("Camera");
  cam.transform().SetPosition({0, 0, -10});
  cam.AddComponent<Camera>().backgroundColor = Color::FromHex(0xc8b98a);
}

void AddLoad(World& world, int sprites, int texts) {
  const char* names[] = {"TankBlue", "TankGreen", "EnemyTank", "Bush", "Wall", "ShellPlayer", "Explosion1", "Mine"};
  for (int i = 0; i < sprites; ++i) {
    GameObject& o = world.CreateObject("Sprite" + std::to_string(i));
    o.transform().SetPosition({world.random().Range(-8.5f, 8.5f), world.random().Range(-4.8f, 4.8f)});
    float turn = world.random().Range(0.0f, 360.0f);
    if (std::getenv("BENCH_UPRIGHT")) turn = 0;
    o.transform().SetRotation(turn);
    auto& s = o.AddComponent<SpriteRenderer>();
    s.sprite = {names[i % 8]};
    s.sortingOrder = i % 4;
  }
  GameObject& canvas = world.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  for (int i = 0; i < texts; ++i) {
    GameObject& o = world.CreateObject("Text" + std::to_string(i), &canvas.transform());
    auto& rt = o.AddComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = {0, 1};
    rt.pivot = {0, 1};
    rt.anchoredPosition = {10.0f + (i % 5) * 250, -10.0f - (i / 5) * 17.5f};
    rt.sizeDelta = {240, 18};
    auto& t = o.AddComponent<Text>();
    t.fontSize = 14;
    t.text = "Oyuncu " + std::to_string(i) + " <color=#e74c3c>vurdu</color> <b>Düşman</b>";
  }
}

int CountTanks(const World& world) {
  int n = 0;
  for (GameObject* o : world.RootObjects()) n += o->tag == "Player" || o->tag == "Enemy/Tank" || o->tag == "Ally";
  return n;
}

// A map played alone, with enemies added around the player until that many tanks stand on it.
void LoadMap(World& world, const std::string& scene, int tanks) {
  RoomService& room = RoomService::Of(world);
  room.SetOfflineMode(true);
  room.CreateRoom("offline");
  world.LoadSceneNow(scene);
  for (int i = 0; i < 3; ++i) world.Frame(1.0f / 60);  // the player's tank and bot are spawned
  Vec3 centre;
  for (GameObject* o : world.RootObjects())
    if (o->tag == "Player") centre = o->transform().position();
  for (int i = 0; CountTanks(world) < tanks && i < 64; ++i) {
    float a = i * 0.7f, r = 3.5f + (i % 3) * 1.5f;
    room.Instantiate("Patrol Enemy", centre + Vec3{r * std::cos(a), r * std::sin(a), 0}, 0);
    world.Frame(1.0f / 60);
  }
}

// Every map with 16 tanks through a window as the game opens it (no vsync, so the frame's own
// cost shows): the mean and the slowest frame, against the 16.7 ms of 60 frames a second.
int TimeMapsInWindow(const std::shared_ptr<Content>& content, int frames, int width, int height) {
  Window window;
  WindowOptions wo;
  wo.width = width, wo.height = height;
  wo.vsync = false;
  std::string error;
  if (!window.Open(wo, error)) {
    std::fprintf(stderr, "presentation_bench: %s\n", error.c_str());
    return 2;
  }
  std::printf("window %dx%d, renderer %s, %d frames a map\n", width, height, window.rendererName().c_str(), frames);
  for (const char* map : {"War", "BigWar", "Defend", "DefendBase", "Boss", "BaseDefense", "Bushes", "SeaCastle", "Conqueror"}) {
    World world(content, 1, map);
    world.log().echo = false;
    Renderer::Of(world).SetTarget(&window);
    LoadMap(world, map, 16);
    for (int i = 0; i < 30; ++i) world.Frame(1.0f / 60);
    double total = 0, slowest = 0;
    int slowestMade = 0;  // what the slowest frame made afresh: its cause, or the machine's
    for (int i = 0; i < frames; ++i) {
      auto start = std::chrono::steady_clock::now();
      world.Frame(1.0f / 60);
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      total += ms;
      if (ms > slowest) slowest = ms, slowestMade = Renderer::Of(world).stats().made;
    }
    double mean = total / frames;
    std::printf("%-12s %2d tanks  %7.3f ms a frame (%5.0f fps), slowest %7.3f ms (%2d pictures made)   %s\n", map,
                CountTanks(world), mean, 1000 / mean, slowest, slowestMade, mean <= 1000.0 / 60 ? "holds 60 fps" : "BELOW 60 fps");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"presentation_bench: frame cost of 1000 sprites and 200 texts, and of War with 16 tanks, beside an empty frame; peak memory with the Demo scene"};
  int frames = 300;
  int width = 1280, height = 720;
  std::string contentDir = ZIRH_DEFAULT_CONTENT;
  app.add_option("--frames", frames, "frames timed per case")->check(CLI::PositiveNumber);
  app.add_option("--width", width, "surface width")->check(CLI::PositiveNumber);
  app.add_option("--height", height, "surface height")->check(CLI::PositiveNumber);
  app.add_option("--content", contentDir, "content folder");
  bool windowed = false;
  app.add_flag("--window", windowed,
               "Time every map with 16 tanks in a real window with the default renderer instead (run it under a display)");
  CLI11_PARSE(app, argc, argv);

  std::shared_ptr<Content> content;
  try {
    content = Content::Load(contentDir);
  } catch (const DataError& e) {
    std::fprintf(stderr, "presentation_bench: %s\n", e.what());
    return 2;
  }
  if (windowed) return TimeMapsInWindow(content, frames, width, height);
  Window window;
  WindowOptions wo;
  wo.headless = true;
  wo.width = width;
  wo.height = height;
  std::string error;
  if (!window.Open(wo, error)) {
    std::fprintf(stderr, "presentation_bench: %s\n", error.c_str());
    return 2;
  }
  const long startKiB = PeakKiB();

  // The Demo scene first, so the peak it reports is its own.
  long demoKiB = 0;
  {
    World world(content, 1, "demo");
    Renderer::Of(world).SetTarget(&window);
    world.LoadSceneNow("Demo");
    Audio& audio = Audio::Of(world);
    audio.FindClip("Arcade");
    audio.FindClip("Chiptune");
    for (const char* s : {"Notification", "Hit", "Shoot", "PowerUp", "Pickup", "Field"}) audio.FindClip(s);
    for (int i = 0; i < 120; ++i) world.Frame(1.0f / 60);
    demoKiB = PeakKiB();
  }

  double empty = 0, loaded = 0, changing = 0;
  {
    World world(content, 1, "empty");
    Renderer::Of(world).SetTarget(&window);
    AddCamera(world);
    empty = TimeFrames(world, frames);
  }
  {
    World world(content, 1, "load");
    Renderer::Of(world).SetTarget(&window);
    AddCamera(world);
    AddLoad(world, 1000, 200);
    loaded = TimeFrames(world, frames);
    // The same with every text new each frame (counters, timers): each is laid out and rendered again.
    auto texts = world.Find("Canvas")->GetComponentsInChildren<Text>();
    for (int i = 0; i < 10; ++i) world.Frame(1.0f / 60);
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
      for (size_t i = 0; i < texts.size(); ++i) texts[i]->text = "Skor " + std::to_string(f * 1000 + static_cast<int>(i));
      world.Frame(1.0f / 60);
    }
    changing = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
    std::printf("drawn per frame: %d sprites, %d graphics\n", Renderer::Of(world).stats().sprites, Renderer::Of(world).stats().graphics);
  }
  double war = 0, warDraw = 0;
  RenderStats warStats;
  int warTanks = 0;
  {
    World world(content, 1, "war");
    world.log().echo = false;
    Renderer& renderer = Renderer::Of(world);
    renderer.SetTarget(&window);
    LoadMap(world, "War", 16);
    warTanks = CountTanks(world);
    war = TimeFrames(world, frames);
    warStats = renderer.stats();
    // The drawing alone, the world standing still.
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
      renderer.Draw();
      window.Present();
    }
    warDraw = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
  }
  // The menu as the game opens it: its panels are widget images and texts over the whole screen.
  double menu = 0;
  {
    World world(content, 1, "menu");
    world.log().echo = false;
    Renderer::Of(world).SetTarget(&window);
    world.LoadSceneNow("SampleScene");
    menu = TimeFrames(world, frames);
  }
  std::printf("surface %dx%d, %d frames a case\n", width, height, frames);
  std::printf("empty frame (clear + present):          %8.3f ms\n", empty);
  std::printf("1000 sprites + 200 texts:               %8.3f ms   ratio %.1fx\n", loaded, loaded / empty);
  std::printf("1000 sprites + 200 texts changing:      %8.3f ms   ratio %.1fx\n", changing, changing / empty);
  std::printf("War, %d tanks, whole frame:              %8.3f ms   ratio %.1fx   (%d sprites, %d graphics drawn)\n", warTanks,
              war, war / empty, warStats.sprites, warStats.graphics);
  std::printf("War, %d tanks, drawing alone:            %8.3f ms   ratio %.1fx\n", warTanks, warDraw, warDraw / empty);
  std::printf("menu (SampleScene), whole frame:         %8.3f ms   ratio %.1fx\n", menu, menu / empty);
  std::printf("peak memory: %.1f MiB before the worlds, %.1f MiB with the Demo scene and its music\n", startKiB / 1024.0,
              demoKiB / 1024.0);
  return 0;
}
