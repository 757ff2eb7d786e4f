// The cloud client's worker threads: stopping from any thread, including its own workers.
#include "platform/cloud/cloud_client.h"

#include <atomic>

#include "platform/cloud/cloud_test_support.h"

namespace zirh {
namespace {

// A job that holds the client (as every cloud request does) can drop the last reference on a
// worker thread; the client must then stop without joining that worker from itself.
TEST(CloudClientTest, LastReferenceDroppedInsideAJobStopsTheClient) {
  for (int round = 0; round < 20; ++round) {
    auto client = test::ClientFor(test::ClosedPort());
    std::weak_ptr<CloudClient> watch = client;
    std::atomic<bool> released{false};
    auto task = client->Start<int>([held = client, &released, round](Task<int>& t) {
      while (!released.load()) std::this_thread::yield();
      t.Complete(round);
    });
    client.reset();
    released = true;
    ASSERT_TRUE(test::WaitDone(task));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!watch.expired() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(task->Result(), round);
  }
}

}  // namespace
}  // namespace zirh
