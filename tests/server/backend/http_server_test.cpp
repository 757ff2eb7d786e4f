// The HTTP server under hostile clients, over loopback and at the level of bytes: range headers,
// oversized and overlong headers, a body smuggled behind a GET, made-up methods in the metrics,
// requests trickling in past the deadline, slow connections beside honest ones, connection limits.
#include "backend/http_server.h"

#include <sstream>
#include <thread>

#include "server/backend/raw_http.h"
#include "server/backend/test_backend.h"

namespace zirh::server {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::Engine;
using test::RawConnection;
using test::RawReply;

// Sends hand-built bytes over loopback to a server on the Sqlite engine and checks that it
// answers, refuses or drops them while ordinary clients are still served. HttpServerTest starts
// the backend and keeps one user's token; Get and Bearer build request text, and Ask sends it on a
// new connection and reads one reply. Tests that must hold a connection open or feed it slowly use
// RawConnection directly. The derived fixtures hand the constructor a function that adjusts the
// configuration before the backend is built.
std::string Get(const std::string& path, const std::string& extra = "") {
  // The extra text must consist of whole header lines ending in CRLF, because the last CRLF here
  // closes the header block.
  return "GET " + path + " HTTP/1.1\r\nHost: zirh\r\n" + extra + "\r\n";
}

// Whether `line` is a sample line of the Prometheus text format: name{label="value",...} number.
bool IsSampleLine(const std::string& line) {
  // The casts are needed because std::isalpha and std::isdigit are undefined for negative char
  // values. A digit is allowed anywhere but in first place.
  auto nameChar = [](char c, bool first) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':' || (!first && std::isdigit(static_cast<unsigned char>(c))); };
  std::size_t i = 0;
  // Moves the shared index i past one name and reports whether it had at least one character.
  auto name = [&] {
    std::size_t start = i;
    while (i < line.size() && nameChar(line[i], i == start)) ++i;
    return i > start;
  };
  if (!name()) return false;
  if (i < line.size() && line[i] == '{') {
    ++i;
    while (i < line.size() && line[i] != '}') {
      if (!name() || line.compare(i, 2, "=\"") != 0) return false;
      for (i += 2; i < line.size() && line[i] != '"'; ++i) {
        // A backslash skips the character after it, so in a\"b the quote does not end the label
        // value.
        if (line[i] == '\\') ++i;
        else if (line[i] == '\n') return false;
      }
      // Steps over the closing quote, or fails if the line ended before one was found.
      if (i++ >= line.size()) return false;
      if (i < line.size() && line[i] == ',') ++i;
    }
    if (i++ >= line.size()) return false;
  }
  if (i >= line.size() || line[i++] != ' ') return false;
  std::string value = line.substr(i);
  if (value == "+Inf" || value == "-Inf" || value == "NaN") return true;
  char* end = nullptr;
  std::strtod(value.c_str(), &end);
  // The number must reach to the end of the line, so trailing text such as an optional timestamp
  // is refused.
  return !value.empty() && end == value.c_str() + value.size();
}

class HttpServerTest : public testing::Test {
 protected:
  explicit HttpServerTest(const std::function<void(BackendConfig&)>& configure = [](BackendConfig&) {})
      : backend_(Engine::Sqlite, configure) {}
  void SetUp() override {
    ASSERT_TRUE(backend_.Started());
    SignUp();
  }
  // An account whose token reads the database.
  void SignUp() {
    test::ApiClient client = backend_.SignUp("ali@example.com", &uid_);
    // Signs in again because this reply gives the token as text, which raw requests need for their
    // header.
    test::Reply reply = client.Send("POST", "/v1/sessions", json{{"email", "ali@example.com"}, {"password", "correct-horse"}});
    token_ = reply.body.value("token", "");
  }
  std::string Bearer() const { return "Authorization: Bearer " + token_ + "\r\n"; }
  RawReply Ask(const std::string& request, const std::string& source = "127.0.0.1") {
    RawConnection connection(backend_.Port(), source);
    EXPECT_TRUE(connection.Connected());
    connection.Send(request);
    return connection.Read();
  }

  test::TestBackend backend_;
  std::string uid_;
  std::string token_;
};

TEST_F(HttpServerTest, RangeRequestsGetTheWholeAnswerOnce) {
  // Ten ranges that each cover the whole body. A server that honoured them would send ten copies
  // in a multipart reply.
  std::string ranges = "Range: bytes=0-,0-,0-,0-,0-,0-,0-,0-,0-,0-\r\n";
  for (const std::string& path : {std::string("/healthz"), std::string("/v1/settings"), "/v1/db/users/" + uid_}) {
    SCOPED_TRACE(path);
    RawReply reply = Ask(Get(path, ranges + Bearer()));
    EXPECT_EQ(reply.status, 200) << reply.head;
    EXPECT_EQ(reply.head.find("multipart"), std::string::npos);
    // The body must parse as one JSON document, which repeated copies or part boundaries would
    // prevent.
    EXPECT_FALSE(reply.json.is_discarded()) << reply.body.substr(0, 200);
  }
}

TEST_F(HttpServerTest, OversizedHeadersAreRefusedWithoutReadingThemWhole) {
  std::string manyLines;
  for (int i = 0; i < 400; ++i) manyLines += "X-Line-" + std::to_string(i) + ": a\r\n";
  struct Case {
    const char* what;
    std::string extra;
  } cases[] = {
      {"too many fields", manyLines},
      {"one field too long", "X-Long: " + std::string(20'000, 'a') + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawReply reply = Ask(Get("/v1/settings", c.extra));
    EXPECT_EQ(reply.status, 431);
    EXPECT_EQ(reply.json.value("error", ""), "headers-too-large");
  }

  // 40 MB of header lines: answered while still arriving, and the connection dropped.
  RawConnection flood(backend_.Port());
  std::string chunk;
  // A line is 21 bytes, so a chunk is 210 kB and 200 chunks come to 42 MB.
  for (int i = 0; i < 10'000; ++i) chunk += "X-Flood: aaaaaaaaaa\r\n";
  // The blank line that ends the headers is not sent, so the server has to act on an unfinished
  // request.
  flood.Send("GET /v1/settings HTTP/1.1\r\nHost: zirh\r\n");
  int sentChunks = 0;
  while (sentChunks < 200 && flood.Send(chunk)) ++sentChunks;
  // Send fails once the server has dropped the connection, so stopping short of 200 shows that it
  // did not read to the end.
  EXPECT_LT(sentChunks, 200) << "the server read 40 MB of header lines";
  EXPECT_EQ(backend_.Client().Send("GET", "/v1/settings").status, 200);
}

TEST_F(HttpServerTest, ABodyBehindAGetIsNeverRunAsARequest) {
  // A complete request with a valid token: if the server took it for the next one on the
  // connection, the session would really be signed out.
  std::string smuggled = "DELETE /v1/sessions HTTP/1.1\r\nHost: zirh\r\n" + Bearer() + "Content-Length: 0\r\n\r\n";
  for (const char* method : {"GET", "HEAD"}) {
    SCOPED_TRACE(method);
    RawConnection connection(backend_.Port());
    connection.Send(std::string(method) + " /v1/settings HTTP/1.1\r\nHost: zirh\r\nContent-Length: " + std::to_string(smuggled.size()) +
                    "\r\n\r\n");
    std::this_thread::sleep_for(50ms);  // the body comes after the headers, in a packet of its own
    connection.Send(smuggled);
    // Read is told about HEAD because such a reply carries no body to wait for.
    RawReply first = connection.Read(5s, std::string(method) == "HEAD");
    EXPECT_EQ(first.status, 400) << first.head;
    EXPECT_TRUE(connection.ClosedWithin(3s)) << "no second answer may follow";
  }
  test::ApiClient client = backend_.Client();
  client.SetToken(token_);
  EXPECT_EQ(client.Send("GET", "/v1/db/users/" + uid_).status, 200) << "the session was signed out by the smuggled request";
}

TEST_F(HttpServerTest, MadeUpMethodsNeitherGrowTheMetricsNorBreakThem) {
  test::ApiClient client = backend_.Client();
  std::size_t before = client.Send("GET", "/metrics").text.size();
  for (int i = 0; i < 200; ++i) Ask("BREW" + std::to_string(i) + " /v1/settings HTTP/1.1\r\nHost: zirh\r\n\r\n");
  // A quote in the method would end the label value early if it were copied into the metrics.
  RawReply quoted = Ask("X\"Y /v1/settings HTTP/1.1\r\nHost: zirh\r\n\r\n");
  EXPECT_EQ(quoted.status, 400);
  std::string metrics = client.Send("GET", "/metrics").text;
  // The allowance covers series that appear for the first time, such as the shared "other" label;
  // 200 separate methods must not each add their own.
  EXPECT_LT(metrics.size(), before + 4096);
  EXPECT_EQ(metrics.find("BREW"), std::string::npos);
  EXPECT_NE(metrics.find("method=\"other\""), std::string::npos);
  std::istringstream lines(metrics);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    EXPECT_TRUE(IsSampleLine(line)) << line;
  }
}

class DeadlineTest : public HttpServerTest {
 protected:
  DeadlineTest() : HttpServerTest([](BackendConfig& config) { config.requestTimeoutSeconds = 1; }) {}
};

TEST_F(DeadlineTest, ARequestTricklingInIsDroppedAtTheDeadline) {
  RawConnection slow(backend_.Port());
  slow.Send("GET /v1/settings HTTP/1.1\r\n");
  auto start = std::chrono::steady_clock::now();
  bool open = true;
  for (int line = 0; open && line < 25; ++line) {
    // ClosedWithin also sets the pace: it waits up to 200 ms between lines, so 25 lines would take
    // 5 s.
    open = slow.Send("X-Line-" + std::to_string(line) + ": a\r\n") && !slow.ClosedWithin(200ms);
  }
  EXPECT_FALSE(open) << "a header line every 200 ms kept the request open for 5 s";
  // The limit is one second from the start of the request, with slack. If arriving lines renewed
  // it, the connection would stay open past 2.5 s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
}

TEST_F(HttpServerTest, SlowConnectionsDoNotHoldUpHonestRequests) {
  // More trickling connections than the old server had threads, from a few addresses.
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 120; ++i) {
    slow.push_back(std::make_unique<RawConnection>(backend_.Port(), "127.0.0." + std::to_string(2 + i % 4)));
    slow.back()->Send("GET /v1/settings HTTP/1.1\r\n");
  }
  test::ApiClient client = backend_.Client();
  client.SetToken(token_);
  for (int i = 0; i < 5; ++i) {
    // Another line on each connection keeps them all active while the honest request is timed.
    for (auto& s : slow) s->Send("X-Slow: a\r\n");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Send("GET", "/v1/db/users/" + uid_).status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  }
}

class ConnectionLimitTest : public HttpServerTest {
 protected:
  ConnectionLimitTest() : HttpServerTest([](BackendConfig& config) { config.maxConnectionsPerAddress = 4; }) {}
};

TEST_F(ConnectionLimitTest, OneAddressGetsOnlyItsShareOfConnections) {
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(std::make_unique<RawConnection>(backend_.Port(), "127.0.0.2"));
    held.back()->Send("GET /v1/settings HTTP/1.1\r\n");
  }
  std::this_thread::sleep_for(100ms);  // the server has counted them
  // The fifth connection from this address, one more than the configured four. It is refused
  // although its request is complete and valid.
  RawReply refused = Ask(Get("/v1/settings"), "127.0.0.2");
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.json.value("error", ""), "too-many-connections");
  EXPECT_EQ(Ask(Get("/v1/settings"), "127.0.0.3").status, 200);

  // Destroying the RawConnection closes it, and the pause below gives the server time to notice.
  held.pop_back();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(Ask(Get("/v1/settings"), "127.0.0.2").status, 200) << "a closed connection gives its place back";
}

}  // namespace
}  // namespace zirh::server
