// The bot's orders typed into the match chat by a scripted player: the bot follows, goes ahead,
// returns to its home point, stays, and searches out an enemy and fires at it; the trace shows
// where it went and its shots.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/run_process.h"

namespace zirh::test {

namespace {

namespace fs = std::filesystem;

std::vector<nlohmann::json> Events(const std::vector<nlohmann::json>& trace, const std::string& event) {
  std::vector<nlohmann::json> out;
  for (auto& e : trace)
    if (e["event"] == event) out.push_back(e);
  return out;
}

float DistanceXY(const nlohmann::json& a, const nlohmann::json& b) {
  return std::hypot(a[0].get<float>() - b[0].get<float>(), a[1].get<float>() - b[1].get<float>());
}

}  // namespace

TEST(BotOrdersTest, OrdersTypedIntoTheChatTakeTheBotWhereTheySayAndSearchFindsAFight) {
  fs::path script = fs::temp_directory_path() / ("zirh-bot-orders-" + std::to_string(getpid()) + ".jsonl");
  // Each order: type it into the open chat (whole, completed by Tab, or a "/" beginning), send it,
  // wait until the bot has taken it and got there.
  auto order = [](const std::string& typed, bool tab, const std::string& text, const std::string& await, int within) {
    std::string lines = R"({"at": 0.2, "text": ")" + typed + "\"}\n";
    if (tab) lines += R"({"at": 0.3, "press": "Tab"})" "\n";
    lines += R"({"at": 0.4, "press": "Return"})" "\n";
    return lines + R"({"await": {"event": "bot", "what": ")" + await + R"(", "order": ")" + text + R"("}, "within": )" +
           std::to_string(within) + "}\n";
  };
  std::ofstream(script) << R"({"await": {"event": "bot", "what": "arrived", "order": "Beni takip et."}, "within": 10})"
                           "\n"
                        << R"({"at": 0.1, "click": "ChatButton"})" "\n"
                        << order("/önden", true, "Önden git.", "arrived", 20)
                        << order("Üsse geri dön.", false, "Üsse geri dön.", "arrived", 20)
                        << order("/kal", false, "Burda kal.", "arrived", 20)
                        << order("/düşman", true, "Düşman ara ve yok et.", "order", 2)
                        << R"({"await": {"event": "spawn", "template": "AllyBullet"}, "within": 60})"
                           "\n";
  auto r = RunProcess(std::string(ZIRH_EXE) + " --headless --frame-time 0.02 --seed 1 --scene War --input " +
                      script.string() + " --trace -");
  fs::remove(script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto trace = Lines(r.out);

  nlohmann::json tank, bot;
  for (auto& e : Events(trace, "spawn")) {
    if (e["template"] == "Tank-Blue") tank = e["position"];
    if (e["template"] == "Ally-Bot-Blue") bot = e["position"];
  }
  ASSERT_FALSE(tank.is_null() || bot.is_null());
  std::map<std::string, nlohmann::json> arrived, taken;
  for (auto& e : Events(trace, "bot")) {
    if (e["what"] == "arrived" && !arrived.count(e["order"])) arrived[e["order"]] = e["position"];
    if (e["what"] == "order" && !taken.count(e["order"])) taken[e["order"]] = e["position"];
  }
  // Orders go to the bot, not into the chat.
  EXPECT_TRUE(Events(trace, "chat").empty());
  // The player's tank stands where it spawned, facing up.
  EXPECT_LE(DistanceXY(arrived["Beni takip et."], tank), 1.3f);
  EXPECT_LE(DistanceXY(arrived["Önden git."], nlohmann::json{tank[0], tank[1].get<float>() + 5}), 1.3f);
  EXPECT_LE(DistanceXY(arrived["Üsse geri dön."], bot), 1.3f);
  // Staying, it holds the place where the order found it.
  ASSERT_TRUE(arrived.count("Burda kal.") && taken.count("Burda kal."));
  EXPECT_LE(DistanceXY(arrived["Burda kal."], taken["Burda kal."]), 1.0f);
  // Searching, it drives out to an enemy far beyond its usual sight and fires.
  nlohmann::json shot;
  for (auto& e : Events(trace, "spawn"))
    if (e["template"] == "AllyBullet" && shot.is_null()) shot = e["position"];
  ASSERT_FALSE(shot.is_null());
  EXPECT_GT(DistanceXY(shot, tank), 7.5f);
}

}  // namespace zirh::test
