// Web requests on loopback: done flag, progress and error for an answer, a 404 and no server.
#include "platform/cloud/web_request.h"

#include "platform/cloud/cloud_test_support.h"

namespace zirh {
namespace {

// Sends GET requests on loopback and reads status, progress, text and error once each request is
// done. WaitRequest polls up to 5000 times with 2 ms sleeps, about 10 seconds at least, then
// returns the done flag, so a request that hangs fails the ASSERT before its results are read.
bool WaitRequest(const std::shared_ptr<WebRequest>& request) {
  for (int i = 0; i < 5000 && !request->IsDone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return request->IsDone();
}

TEST(WebRequestTest, ReportsDoneProgressAndErrors) {
  test::TestBackend backend(test::Engine::Sqlite);
  ASSERT_TRUE(backend.Started());
  std::string base = "http://127.0.0.1:" + std::to_string(backend.Port());

  auto ok = WebRequest::Get(base + "/healthz");
  ASSERT_TRUE(WaitRequest(ok));
  EXPECT_EQ(ok->Error(), "");
  EXPECT_EQ(ok->Status(), 200);
  EXPECT_EQ(ok->Progress(), 1.0f);
  EXPECT_NE(ok->Text().find("ok"), std::string::npos);

  auto missing = WebRequest::Get(base + "/no-such-page");
  ASSERT_TRUE(WaitRequest(missing));
  // A 404 is an answer from the server and still fills Error.
  EXPECT_NE(missing->Error().find("404"), std::string::npos);

  auto unreachable = WebRequest::Get("http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/", 2);
  ASSERT_TRUE(WaitRequest(unreachable));
  EXPECT_NE(unreachable->Error(), "");
  // No answer came, so there is no HTTP status to report and it stays 0.
  EXPECT_EQ(unreachable->Status(), 0);

  // A refused scheme must also end as done, or a polling caller would wait for nothing.
  auto notWeb = WebRequest::Get("ftp://127.0.0.1/");
  ASSERT_TRUE(WaitRequest(notWeb));
  EXPECT_NE(notWeb->Error().find("not an http"), std::string::npos);
}

}  // namespace
}  // namespace zirh
