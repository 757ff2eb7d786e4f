// zirh-server --check-store on data directories that hold no database: each says which path and
// what to do, exits non-zero, and leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/run_process.h"

namespace zirh::server {
namespace check_store_test {

namespace fs = std::filesystem;

// Runs the server binary with --check-store on a missing nested path, an empty directory and a
// plain file, and expects of each exit code 1, an empty stdout and a stderr that holds the path,
// the reason and --data-dir. The scratch tree carries the process id, so runs side by side do not
// collide.
TEST(CheckStore, ADataDirectoryWithoutADatabaseIsNamedAndNothingIsCreated) {
  const fs::path root = fs::temp_directory_path() / ("zirh-check-store-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "empty");
  std::ofstream(root / "plain-file") << "x";
  struct Case {
    fs::path dir;
    std::string says;
  } cases[] = {
      {root / "missing" / "deeper", "does not exist"},
      {root / "empty", "there is no database in"},
      {root / "plain-file", "is not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir.string());
    auto r = test::RunProcess(std::string(ZIRH_BINARY_DIR) + "/server/zirh-server --check-store --data-dir '" + c.dir.string() + "'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "") << "nothing said to be ok";
    EXPECT_NE(r.err.find(c.dir.string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--data-dir"), std::string::npos) << "what to do: " << r.err;
  }
  // The first case names missing/deeper, so looking at the parent also catches a check that
  // creates only part of the path.
  EXPECT_FALSE(fs::exists(root / "missing"));
  EXPECT_TRUE(fs::is_empty(root / "empty")) << "an empty database made by the check would pass it next time";
  fs::remove_all(root);
}

}  // namespace check_store_test
}  // namespace zirh::server
