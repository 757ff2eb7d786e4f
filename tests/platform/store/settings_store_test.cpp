// The local settings store: values survive a reload, writes replace the file atomically, and a
// damaged file is kept aside instead of being lost.
#include "platform/store/settings_store.h"

#include <fstream>

#include "server/backend/test_backend.h"

namespace zirh {
namespace {

TEST(SettingsStoreTest, ValuesSurviveAReload) {
  test::TempDir dir;
  // Neither "config" nor "zirh" exists yet. A missing file is not a load error, and the first
  // write has to create the directories.
  auto file = dir.Path() / "config" / "zirh" / "settings.json";
  {
    SettingsStore store(file);
    EXPECT_EQ(store.LoadError(), "");
    EXPECT_EQ(store.GetString("LastEmail", "none"), "none");
    ASSERT_TRUE(store.SetString("LastEmail", "ali@example.com")) << store.Error();
    ASSERT_TRUE(store.SetString("RememberMe", "true"));
    ASSERT_TRUE(store.SetString("LastPassword", "old plain value"));
    ASSERT_TRUE(store.DeleteKey("LastPassword"));
  }
  // The first store is gone by now, so whatever is found here came from the file.
  SettingsStore reloaded(file);
  EXPECT_EQ(reloaded.GetString("LastEmail"), "ali@example.com");
  EXPECT_EQ(reloaded.GetString("RememberMe"), "true");
  EXPECT_FALSE(reloaded.HasKey("LastPassword"));
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp")) << "the temp file is renamed over the real one";
}

TEST(SettingsStoreTest, TwoHoldersOfOneFileKeepEachOthersKeys) {
  test::TempDir dir;
  auto file = dir.Path() / "settings.json";
  // Both open before the file exists, so neither has seen the other's keys. Each write must take
  // in what the file holds by then, or the later writer would drop the other's values.
  SettingsStore signIn(file), display(file);
  ASSERT_TRUE(signIn.SetString("LastEmail", "ali@example.com"));
  ASSERT_TRUE(display.SetString("MusicVolume", "0.5"));
  ASSERT_TRUE(signIn.SetString("RememberMe", "true"));
  // Deleting a key that was never set succeeds.
  ASSERT_TRUE(display.DeleteKey("Graphics"));
  SettingsStore reloaded(file);
  EXPECT_EQ(reloaded.GetString("LastEmail"), "ali@example.com");
  EXPECT_EQ(reloaded.GetString("MusicVolume"), "0.5");
  EXPECT_EQ(reloaded.GetString("RememberMe"), "true");
}

TEST(SettingsStoreTest, DamagedFileIsKeptAsideNotLost) {
  test::TempDir dir;
  auto file = dir.Path() / "settings.json";
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the store opens it. The missing closing brace makes it invalid JSON.
  std::ofstream(file) << "{\"LastEmail\": 42";
  SettingsStore store(file);
  EXPECT_NE(store.LoadError().find("damaged"), std::string::npos);
  EXPECT_FALSE(store.HasKey("LastEmail"));
  std::ifstream aside(file.string() + ".damaged");
  std::string kept((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "{\"LastEmail\": 42");
  // The store stays usable after the damage: a new write makes a valid file at the original path.
  EXPECT_TRUE(store.SetString("RememberMe", "false"));
  EXPECT_EQ(SettingsStore(file).GetString("RememberMe"), "false");
}

TEST(SettingsStoreTest, UnwritableDirectoryIsReported) {
  test::TempDir dir;
  // A plain file stands where the directory should be, so the write fails whatever rights the user
  // running the test has.
  auto blocker = dir.Path() / "not-a-dir";
  std::ofstream(blocker) << "x";
  SettingsStore store(blocker / "settings.json");
  EXPECT_FALSE(store.SetString("LastEmail", "ali@example.com"));
  EXPECT_NE(store.Error(), "");
}

}  // namespace
}  // namespace zirh
