// zirh --headless: traces of a map start, the garage's choice, and errors for bad input.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/run_process.h"

namespace zirh::test {

const std::string kExe = ZIRH_EXE;

TEST(HeadlessTest, WarTraceShowsManagerTankBotAndNametag) {
  auto r = RunProcess(kExe + " --headless --scene War --seed 1 --seconds 12 --trace -");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto lines = Lines(r.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0]["event"], "scene");
  EXPECT_EQ(lines[0]["name"], "War");
  std::vector<nlohmann::json> spawns;
  nlohmann::json nametag;
  for (auto& l : lines) {
    if (l["event"] == "spawn") spawns.push_back(l);
    if (l["event"] == "rpc" && l["name"] == "RPC_ChangeNametag" && nametag.is_null()) nametag = l;
  }
  ASSERT_GE(spawns.size(), 3u);
  EXPECT_EQ(spawns[0]["template"], "PlayerManager");
  EXPECT_EQ(spawns[1]["template"], "Tank-Blue");
  EXPECT_EQ(spawns[2]["template"], "Ally-Bot-Blue");
  float x = spawns[1]["position"][0], y = spawns[1]["position"][1];
  EXPECT_TRUE(x >= -27.5f && x <= -18.5f && y >= -18 && y <= -13) << spawns[1].dump();
  EXPECT_FLOAT_EQ(spawns[2]["position"][0].get<float>(), x + 1);
  EXPECT_FLOAT_EQ(spawns[2]["position"][1].get<float>(), y + 1);
  ASSERT_FALSE(nametag.is_null());
  EXPECT_EQ(nametag["args"][0], "Oyuncu");
  EXPECT_EQ(nametag["view"], spawns[1]["view"]);
  // The same seed gives the same run.
  auto again = RunProcess(kExe + " --headless --scene War --seed 1 --seconds 12 --trace -");
  EXPECT_EQ(again.out, r.out);
}

TEST(HeadlessTest, OfflineRefusesTanksAndBulletsTheOfflineGarageDoesNotOffer) {
  // Offline play has the four basic tanks and the standard shell only: nothing else runs.
  for (const char* choice : {"--tank 'Gelişmiş Tank'", "--bullet 'Füze Mermi'"}) {
    auto r = RunProcess(kExe + " --headless --scene War --seconds 2 " + choice + " --trace -");
    EXPECT_EQ(r.exitCode, 2) << choice;
    EXPECT_NE(r.err.find("not offered offline"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Tank-Op"), std::string::npos);
  }
  auto basic = RunProcess(kExe + " --headless --scene War --seconds 1 --tank '<color=#e74d3c>Güçlü Tank</color>' --trace -");
  ASSERT_EQ(basic.exitCode, 0) << basic.err;
  EXPECT_NE(basic.out.find("\"Tank-Red\""), std::string::npos);
}

TEST(HeadlessTest, BadArgumentsAndDataFailClearly) {
  struct Case {
    std::string args, message;
  } cases[] = {
      {"--headless --scene War", "need --seconds"},
      {"--headless --seconds 1 --scene Nowhere", "no scene named 'Nowhere'"},
      {"--headless --seconds 1 --frame-time 5", "frame-time"},
      {"--headless --seconds 1 --content /nonexistent", "no content folder"},
      {"--headless --seconds 1 --join-room X", "need --online"},
  };
  for (auto& c : cases) {
    auto r = RunProcess(kExe + " " + c.args);
    EXPECT_NE(r.exitCode, 0) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
  }
  auto help = RunProcess(kExe + " --help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--headless"), std::string::npos);
}

TEST(HeadlessTest, BrokenContentNamesFileObjectAndField) {
  std::string dir = "/tmp/zirh-broken-content-" + std::to_string(getpid());
  std::string setup = "rm -rf " + dir + " && cp -r " + ZIRH_SOURCE_DIR "/content " + dir +
                      " && sed -i 's/\"moveSpeed\": [0-9.]*,/\"moveSpeeed\": 3,/' " + dir + "/templates/TankBase.json";
  ASSERT_EQ(system(setup.c_str()), 0);
  auto r = RunProcess(kExe + " --headless --seconds 1 --scene War --content " + dir);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.err.find("TankBase.json: object 'TankBase': component 'PlayerController': unknown field 'moveSpeeed'"),
            std::string::npos)
      << r.err;
  system(("rm -rf " + dir).c_str());
}

}  // namespace zirh::test
