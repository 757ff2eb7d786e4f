// Backend settings that depend on the machine: the password hashes run at once.
#include "backend/backend_config.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace zirh::server {
namespace {

TEST(BackendConfigTest, HashConcurrencyFollowsTheFlagOrTheCoresThisServerMayUse) {
  BackendConfig config;
  config.hashConcurrency = 3;
  EXPECT_EQ(config.ResolvedHashConcurrency(), 3);

  config.hashConcurrency = 0;
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_GE(config.ResolvedHashConcurrency(), 1);
  EXPECT_LE(config.ResolvedHashConcurrency(), CPU_COUNT(&all));
  // Pinned to one core (as under taskset), the pool shrinks with it.
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(config.ResolvedHashConcurrency(), 1);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

}  // namespace
}  // namespace zirh::server
