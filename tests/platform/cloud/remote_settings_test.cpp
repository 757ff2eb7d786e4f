// Remote settings against a real backend: the fetch, its notification on the polling thread,
// and string settings with a default.
#include "platform/cloud/remote_settings.h"

#include "platform/cloud/cloud_test_support.h"

namespace zirh {
namespace {

// Fetches remote settings from a backend on loopback and checks what listeners hear and at what
// moment. A fetch ends in two separate steps: its task becomes done, which WaitDone polls for, and
// its result then waits until DeliverCompletions hands it to the listeners on the calling thread.
// The first two tests call DeliverCompletions themselves, while the last leaves that to a world's
// frame. Lookups use the caller's default as long as no fetched value has the name.
TEST(RemoteSettingsTest, FetchNotifiesOnTheGameThreadAndFillsSettings) {
  test::TestBackend backend(test::Engine::Sqlite);
  ASSERT_TRUE(backend.Started());
  RemoteSettings settings(test::ClientFor(backend.Port()));
  std::vector<std::thread::id> notifiedOn;
  settings.OnFetchCompleted([&](const SettingsFetchResult& result) {
    EXPECT_EQ(result.error, CloudError::None);
    notifiedOn.push_back(std::this_thread::get_id());
  });
  // Read before the fetch, so the "1.0" found later must have come from the backend.
  EXPECT_EQ(settings.GetString("GameVersion", "none"), "none");

  auto fetch = settings.Fetch({}, {});
  ASSERT_TRUE(test::WaitDone(fetch));
  EXPECT_TRUE(notifiedOn.empty()) << "listeners run only from DeliverCompletions";
  settings.DeliverCompletions();
  // Comparing with a one-element list checks count and thread together: no call, a second call or
  // another thread's id would each fail.
  EXPECT_EQ(notifiedOn, std::vector<std::thread::id>{std::this_thread::get_id()});
  EXPECT_EQ(settings.GetString("GameVersion"), "1.0");
  EXPECT_EQ(settings.GetString("Missing", "default"), "default");
  settings.DeliverCompletions();
  EXPECT_EQ(notifiedOn.size(), 1u) << "one notification per fetch";
}

TEST(RemoteSettingsTest, FailedFetchStillNotifiesAndKeepsDefaults) {
  // Nothing listens on this port, so the fetch ends by failing to connect, and its task must still
  // become done.
  RemoteSettings settings(test::ClientFor(test::ClosedPort()));
  std::vector<CloudError> errors;
  settings.OnFetchCompleted([&](const SettingsFetchResult& result) { errors.push_back(result.error); });
  auto fetch = settings.Fetch({{"level", "3"}}, {{"platform", "linux"}});
  ASSERT_TRUE(test::WaitDone(fetch));
  settings.DeliverCompletions();
  EXPECT_EQ(errors, std::vector<CloudError>{CloudError::Network});
  EXPECT_EQ(settings.GetString("GameVersion", ""), "");
}

}  // namespace
}  // namespace zirh

#include "platform/cloud/cloud_services.h"
#include "platform/scene/world.h"

namespace zirh {
namespace {

TEST(CloudServicesTest, AWorldDeliversRemoteSettingsInItsFrame) {
  test::TestBackend backend(test::Engine::Sqlite);
  ASSERT_TRUE(backend.Started());
  World world(nullptr, 1, "cloud");
  world.log().echo = false;
  auto& cloud = CloudServices::Of(world);
  // A copy of the current settings is changed and handed back, so the other fields keep their
  // values. This has to come before Fetch, which needs the test backend's port.
  CloudSettings settings = cloud.settings();
  settings.backendUrl = "http://127.0.0.1:" + std::to_string(backend.Port());
  cloud.Configure(settings);
  int notified = 0;
  cloud.remoteSettings().OnFetchCompleted([&](const SettingsFetchResult&) { ++notified; });
  auto fetch = cloud.remoteSettings().Fetch({}, {});
  ASSERT_TRUE(test::WaitDone(fetch));
  // WaitDone polls the task without running a frame, so a finished fetch has told nobody yet.
  EXPECT_EQ(notified, 0);
  world.Frame(0.02f);
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(cloud.remoteSettings().GetString("GameVersion"), "1.0");
}

}  // namespace
}  // namespace zirh
