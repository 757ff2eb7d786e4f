// Sprite rasterisation: shapes, palettes, inheritance, errors, and every sprite of the content.
#include "platform/render/sprite_library.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/scene/data_error.h"

namespace zirh {
namespace {

// Draws sprites from JSON shape definitions and checks the pixels, sizes, pivots and error
// messages. Apart from the first test, a SpriteLibrary is filled with definitions and then asked
// for pictures by name: Find gives a sprite at its own size, RenderTurned at a requested size,
// turn and flip, and RenderTile cuts one rectangle out of such a picture. Faults in a definition
// surface when Find is called, not when it is added. The two helpers split a packed pixel into
// alpha and colour.
uint32_t Alpha(uint32_t p) { return p >> 24; }
uint32_t Rgb(uint32_t p) { return p & 0xffffff; }

TEST(SpriteLibrary, CircleIsFilledInsideClearOutsideAndSoftOnTheEdge) {
  // Scale 2 turns the 20-unit box into 40 pixels, so the centre (10, 10) lands on pixel (20, 20)
  // and the radius of 8 becomes 16.
  auto pic = RasteriseSprite(nlohmann::json::parse(R"({"box": [20, 20], "scale": 2, "size": [1, 1],
      "shapes": [{"circle": [10, 10, 8], "fill": "#429fde"}]})"));
  ASSERT_EQ(pic.width, 40);
  ASSERT_EQ(pic.height, 40);
  EXPECT_EQ(pic.PixelAt(20, 20), 0xff429fdeu);
  EXPECT_EQ(Alpha(pic.PixelAt(1, 1)), 0u);
  // Anti-aliasing: some edge pixels are partly covered, in the fill's colour.
  int partial = 0;
  // Row 20 crosses the circle's rim near x 4 and x 36, so a soft pixel is expected at either end.
  for (int x = 0; x < 40; ++x) {
    uint32_t p = pic.PixelAt(x, 20);
    if (Alpha(p) > 0 && Alpha(p) < 255) {
      ++partial;
      // Coverage changes alpha alone; the colour bits stay those of the fill and are not darkened.
      EXPECT_EQ(Rgb(p), 0x429fdeu);
    }
  }
  EXPECT_GE(partial, 2);
}

TEST(SpriteLibrary, ExtendsTakesShapesAndOverridesColours) {
  SpriteLibrary lib;
  // Green keeps the rectangle it inherits and changes the colour that $body stands for; Dot goes
  // one level further and adds a circle on top of what it inherits.
  lib.AddDefinitions(nlohmann::json::parse(R"({
    "Base": {"box": [10, 10], "scale": 1, "colors": {"body": "#ff0000"}, "shapes": [{"rect": [0, 0, 10, 10], "fill": "$body"}]},
    "Green": {"extends": "Base", "colors": {"body": "#00ff00"}},
    "Dot": {"extends": "Green", "add": [{"circle": [5, 5, 2], "fill": "#0000ff"}]}
  })"), "test");
  EXPECT_EQ(lib.Find("Base")->PixelAt(1, 1), 0xffff0000u);
  EXPECT_EQ(lib.Find("Green")->PixelAt(1, 1), 0xff00ff00u);
  EXPECT_EQ(lib.Find("Dot")->PixelAt(1, 1), 0xff00ff00u);
  EXPECT_EQ(lib.Find("Dot")->PixelAt(5, 5), 0xff0000ffu);
  // An unknown name gives null, unlike a faulty definition, which throws.
  EXPECT_EQ(lib.Find("Missing"), nullptr);
}

TEST(SpriteLibrary, TurnedPicturesAreDrawnAfreshAtTheirSizeAndTurn) {
  SpriteLibrary lib;
  // A bar 10 wide and 40 high, red on top, pointing up.
  lib.AddDefinitions(nlohmann::json::parse(R"({"Bar": {"box": [10, 40], "scale": 1, "shapes": [
      {"rect": [0, 0, 10, 20], "fill": "#ff0000"}, {"rect": [0, 20, 10, 20], "fill": "#0000ff"}]}})"), "test");
  // The size is that of the picture before the turn: the 10 by 40 bar is doubled to 20 by 80, then
  // turned into 80 by 20.
  auto turned = lib.RenderTurned("Bar", {20, 80}, 90, false, false);
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->width, 80) << "a quarter turn lays it on its side";
  EXPECT_EQ(turned->height, 20);
  EXPECT_NEAR(turned->pivotPx.x, 40, 0.01);
  // Turned clockwise on screen, its top now points right.
  EXPECT_EQ(turned->PixelAt(70, 10), 0xffff0000u);
  EXPECT_EQ(turned->PixelAt(10, 10), 0xff0000ffu);
  // The last flag swaps top and bottom, so the red half ends up in rows 20 to 39.
  auto flipped = lib.RenderTurned("Bar", {10, 40}, 0, false, true);
  EXPECT_EQ(flipped->PixelAt(5, 35), 0xffff0000u);
  EXPECT_FALSE(lib.RenderTurned("Nope", {10, 10}, 0, false, false));
}

TEST(SpriteLibrary, TilesMatchTheWholePictureAtTheirPlace) {
  SpriteLibrary lib;
  // Four quarters of different colours and a disc across the middle, off-centre pivot.
  lib.AddDefinitions(nlohmann::json::parse(R"({"Q": {"box": [40, 30], "scale": 1, "pivot": [0.25, 0.75], "shapes": [
      {"rect": [0, 0, 20, 15], "fill": "#ff0000"}, {"rect": [20, 0, 20, 15], "fill": "#00ff00"},
      {"rect": [0, 15, 20, 15], "fill": "#0000ff"}, {"rect": [20, 15, 20, 15], "fill": "#ffff00"},
      {"circle": [20, 15, 6], "fill": "#ffffff80"}]}})"), "test");
  // At ten times the box the four quarters meet at (200, 150); the fourth tile spans that point,
  // and the third, from (384, 256), is cut to 16 by 44.
  for (bool flip : {false, true}) {
    auto whole = lib.RenderTurned("Q", {400, 300}, 0, flip, false);
    ASSERT_TRUE(whole);
    struct Tile {
      int x, y, w, h;
    } tiles[] = {{0, 0, 128, 128}, {128, 128, 128, 128}, {384, 256, 128, 128}, {150, 100, 60, 90}};
    for (const Tile& t : tiles) {
      SCOPED_TRACE(testing::Message() << "tile at " << t.x << "," << t.y << (flip ? " flipped" : ""));
      auto tile = lib.RenderTile("Q", {400, 300}, flip, false, t.x, t.y, t.w, t.h);
      ASSERT_TRUE(tile);
      // A tile past the picture's edge is cut there.
      EXPECT_EQ(tile->width, std::min(t.w, 400 - t.x));
      EXPECT_EQ(tile->height, std::min(t.h, 300 - t.y));
      // A tile's pivot is measured from the tile's own corner, so it is negative when it lies left
      // of the tile.
      EXPECT_NEAR(tile->pivotPx.x, whole->pivotPx.x - t.x, 0.01);
      for (int y = 0; y < tile->height; y += 7)
        for (int x = 0; x < tile->width; x += 7) ASSERT_EQ(tile->PixelAt(x, y), whole->PixelAt(t.x + x, t.y + y)) << x << "," << y;
    }
  }
  EXPECT_FALSE(lib.RenderTile("Q", {400, 300}, false, false, 400, 0, 128, 128)) << "past the picture";
}

TEST(SpriteLibrary, BadDefinitionsNameTheSpriteAndTheFault) {
  struct Case {
    const char* json;
    const char* says;
  } cases[] = {
      {R"({"S": {"shapes": [{"star": [1, 2]}]}})", "needs one of"},
      {R"({"S": {"shapes": [{"circle": [1, 2]}]}})", "\"circle\" needs 3 numbers"},
      {R"({"S": {"shapes": [{"rect": [0, 0, 4, 4], "fill": "$nope"}]}})", "no colour named \"nope\""},
      {R"({"S": {"shapes": [{"rect": [0, 0, 4, 4], "fill": "blue"}]}})", "not a colour"},
      {R"({"S": {"extends": "T"}})", "no sprite named 'T'"},
      {R"({"S": {"extends": "S"}})", "too deep"},
      {R"({"S": {"box": [0, 10]}})", "between 1 and 4096"},
  };
  for (auto& c : cases) {
    SpriteLibrary lib;
    // Adding a bad definition must not throw: this call is outside the try, and the error belongs
    // to Find.
    lib.AddDefinitions(nlohmann::json::parse(c.json), "test.json");
    try {
      lib.Find("S");
      ADD_FAILURE() << c.json << " was accepted";
    } catch (const DataError& e) {
      EXPECT_NE(std::string(e.what()).find("sprite 'S'"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

TEST(SpriteLibrary, EveryContentSpriteRasterises) {
  SpriteLibrary lib;
  lib.LoadFolder(std::filesystem::path(ZIRH_SOURCE_DIR) / "content" / "sprites");
  std::vector<std::string> names = lib.Names();
  for (const char* wanted : {"TankBlue", "TankGreen", "TankRed", "TankWhite", "TankOp", "TankDShooter", "TankAlly",
                             "EnemyTank", "BossTank", "AllyTank", "EnemyTurret", "AllyTurret", "ShellPlayer", "Rocket",
                             "HomingMissile", "AtomBomb", "AtomBlast", "Explosion1", "Explosion2", "Explosion3",
                             "ExplosionSmall", "TrackMark", "Bush", "Wall", "DropCrate", "HealthPickup", "Mine", "Base",
                             "RepairLand", "SpaceShip", "WarPlane"})
    EXPECT_TRUE(lib.Has(wanted)) << wanted;
  for (auto& n : names) {
    const SpritePicture* pic = nullptr;
    // A throw leaves pic null, so a bad sprite is reported and the loop goes on to the next.
    EXPECT_NO_THROW(pic = lib.Find(n)) << n;
    if (!pic) continue;
    size_t opaque = 0;
    for (uint32_t p : pic->pixels) opaque += Alpha(p) > 0;
    // Partly clear pixels count too, and more than a fiftieth is wanted: over 200 for a 100 by 100
    // picture.
    EXPECT_GT(opaque, pic->pixels.size() / 50) << n << " is nearly empty";
  }
  // The player tanks carry the colours of their names.
  EXPECT_EQ(lib.Find("TankBlue")->PixelAt(3 * 12, 3 * 20), 0xff429fdeu);
  EXPECT_EQ(lib.Find("TankGreen")->PixelAt(3 * 12, 3 * 20), 0xff2ecc70u);
  EXPECT_EQ(lib.Find("TankAlly")->PixelAt(3 * 12, 3 * 20), 0xff37d052u);
}

}  // namespace
}  // namespace zirh
