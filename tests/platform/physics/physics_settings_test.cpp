// The Physics data table: the layer matrix and the query setting, and the errors bad data gets.
#include "platform/physics/physics_settings.h"

#include <nlohmann/json.hpp>

#include "physics_fixture.h"
#include "platform/scene/content.h"
#include "platform/scene/data_error.h"

namespace zirh::test {

// Each test hands in physics settings as JSON and checks either the values that come out or the
// text of the error. SetUp lists the layer names so that a name's position is its layer number,
// which makes Player 8 and Bullets 9, and Read resolves names against that same content. The last
// test goes further: it stores the table in the content and looks at the result through a newly
// made world.
struct PhysicsSettingsTest : PhysicsFixture {
  void SetUp() override {
    PhysicsFixture::SetUp();
    content->SetLayers({"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", "", "Player", "Bullets"});
  }
  PhysicsSettings Read(const std::string& json) { return PhysicsSettings::FromJson(nlohmann::json::parse(json), *content); }
};

TEST_F(PhysicsSettingsTest, ReadsIgnoredPairsByNameOrNumber) {
  // Names and numbers can be mixed within a pair, and 31 is accepted although SetUp gives that
  // layer no name.
  PhysicsSettings s = Read(R"({"ignoreLayerCollisions": [["Player", "Bullets"], [9, 9], ["Water", 31]],
                              "queriesHitTriggers": false})");
  EXPECT_FALSE(s.queriesHitTriggers);
  EXPECT_FALSE(s.layerCollisions.Collide(8, 9));
  EXPECT_FALSE(s.layerCollisions.Collide(9, 8));
  EXPECT_FALSE(s.layerCollisions.Collide(9, 9));
  // Water is layer 4, so this asks for the last pair in the reverse of the order given.
  EXPECT_FALSE(s.layerCollisions.Collide(31, 4));
  EXPECT_TRUE(s.layerCollisions.Collide(8, 8));
  // Bullets ignores Player and itself, so only bits 8 and 9 are missing from its mask.
  EXPECT_EQ(s.layerCollisions.Mask(9), kAllLayers & ~(1u << 8) & ~(1u << 9));
  EXPECT_EQ(Read("{}").layerCollisions, LayerCollisionMatrix());
}

TEST_F(PhysicsSettingsTest, BadDataIsAClearError) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Entries count from 0: in [[0, 1], [3, 32]] the bad pair is entry 1.
  const Case cases[] = {
      {R"([])", "expected an object"},
      {R"({"gravity": 1})", "unknown key \"gravity\""},
      {R"({"queriesHitTriggers": 1})", "must be true or false"},
      {R"({"ignoreLayerCollisions": {"Player": "Bullets"}})", "list of [layer, layer] pairs"},
      {R"({"ignoreLayerCollisions": [["Player"]]})", "entry 0: expected [layer, layer]"},
      {R"({"ignoreLayerCollisions": [["Player", "Bulets"]]})", "no layer named \"Bulets\""},
      {R"({"ignoreLayerCollisions": [[0, 1], [3, 32]]})", "entry 1: layer 32 is not between 0 and 31"},
      {R"({"ignoreLayerCollisions": [[0, true]]})", "a layer is a name or a number"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      Read(c.json);
      // Reached only if Read returns; the failure is not fatal, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const DataError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST_F(PhysicsSettingsTest, WorldReadsThePhysicsTableAndLogsABadOne) {
  AddCommonTemplates(*this);
  content->AddData("Physics", nlohmann::json::parse(R"({"ignoreLayerCollisions": [["Player", "Bullets"]]})"), "content/data/Physics.json");
  MakeWorld();
  EXPECT_TRUE(physics().GetIgnoreLayerCollision(8, 9));

  content->AddData("Physics", nlohmann::json::parse(R"({"ignoreLayerCollisions": [["Player", "Nope"]]})"), "content/data/Physics.json");
  // The first table ignored 8 and 9, so the check below also shows that nothing carries over from
  // the previous world.
  MakeWorld();
  EXPECT_FALSE(physics().GetIgnoreLayerCollision(8, 9));  // the defaults, and an error naming the file and the entry
  EXPECT_TRUE(world->log().Contains("content/data/Physics.json: \"ignoreLayerCollisions\" entry 0: no layer named \"Nope\"",
                                    LogLevel::Error));
}

}  // namespace zirh::test
