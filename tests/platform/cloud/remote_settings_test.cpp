// Remote settings against a real backend: the fetch, its notification on the polling thread,
// and string settings with a default.
#include "platform/cloud/remote_settings.h"

#include "platform/cloud/cloud_test_support.h"

namespace zirh {
namespace {

TEST(RemoteSettingsTest, FetchNotifiesOnTheGameThreadAndFillsSettings) {
  test::TestBackend backend(test::Engine::Sqlite);
  ASSERT_TRUE(backend.Started());
  RemoteSettings settings(test::ClientFor(backend.Port()));
  std::vector<std::thread::id> notifiedOn;
  settings.OnFetchCompleted([&](const SettingsFetchResult& result) {
    EXPECT_EQ(result.error, CloudError::None);
    notifiedOn.push_back(std::this_thread::get_id());
  });
  EXPECT_EQ(settings.GetString("GameVersion", "none"), "none");

  auto fetch = settings.Fetch({}, {});
  ASSERT_TRUE(test::WaitDone(fetch));
  EXPECT_TRUE(notifiedOn.empty()) << "listeners run only from DeliverCompletions";
  settings.DeliverCompletions();
  EXPECT_EQ(notifiedOn, std::vector<std::thread::id>{std::this_thread::get_id()});
  EXPECT_EQ(settings.GetString("GameVersion"), "1.0");
  EXPECT_EQ(settings.GetString("Missing", "default"), "default");
  settings.DeliverCompletions();
  EXPECT_EQ(notifiedOn.size(), 1u) << "one notification per fetch";
}

TEST(RemoteSettingsTest, FailedFetchStillNotifiesAndKeepsDefaults) {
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
