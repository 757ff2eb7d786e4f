// The HTTP API on a real backend over loopback, on both engines: accounts and their error kinds,
// access rules, atomic adds, multi-path updates, ordered queries and hostile requests.
#include "backend/http_api.h"

#include "backend/password_hasher.h"
#include "backend/sign_in_throttle.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "server/backend/raw_http.h"
#include "server/backend/test_backend.h"

namespace zirh::server {
namespace {

using nlohmann::json;
using test::ApiClient;
using test::Engine;
using test::Reply;

// Sends requests to a real backend and checks the status codes, the JSON error kinds and what the
// store holds afterwards. The engine comes in as the test parameter, so a TEST_P body here runs
// once on Sqlite and once on Postgres. Many tests begin with SignUp, whose client carries a
// session token and whose uid names the record under users/ that this user may write. AmidRewards
// and SignInsAtOnce add load from threads with clients of their own and join them before
// returning, so the checks that follow see a settled state.
class HttpApiTest : public testing::TestWithParam<Engine> {
 protected:
  // GoogleTest builds a new fixture object for every test and parameter, so a backend is
  // constructed per test.
  HttpApiTest() : backend_(GetParam()) {}
  // A fatal failure in SetUp skips the test body, so a backend that did not start is reported once
  // here and not as a string of failed requests.
  void SetUp() override { ASSERT_TRUE(backend_.Started()); }

  test::TestBackend backend_;
};

// Walks sign-up and sign-in through their refusals in one table. The rows depend on the account
// created first: without it the 409 and 401 rows would have nothing to collide with.
TEST_P(HttpApiTest, AccountErrorKinds) {
  ApiClient client = backend_.Client();
  ASSERT_EQ(client.Send("POST", "/v1/accounts", json{{"email", "Pilot@Example.com"}, {"password", "12345678"}}).status, 201);

  struct Case {
    const char* route;
    json body;
    int status;
    const char* error;
  } cases[] = {
      {"/v1/accounts", {{"password", "12345678"}}, 400, "missing-email"},
      {"/v1/accounts", {{"email", ""}, {"password", "12345678"}}, 400, "missing-email"},
      {"/v1/accounts", {{"email", "a@b.co"}}, 400, "missing-password"},
      {"/v1/accounts", {{"email", "not-an-address"}, {"password", "12345678"}}, 400, "invalid-email"},
      {"/v1/accounts", {{"email", "a@nodot"}, {"password", "12345678"}}, 400, "invalid-email"},
      {"/v1/accounts", {{"email", "new@example.com"}, {"password", "1234567"}}, 400, "weak-password"},
      {"/v1/accounts", {{"email", "new@example.com"}, {"password", "şşşş"}}, 400, "weak-password"},  // 8 bytes, 4 characters
      {"/v1/accounts", {{"email", "new@example.com"}, {"password", std::string(1025, 'x')}}, 400, "weak-password"},
      {"/v1/accounts", {{"email", "pilot@EXAMPLE.com"}, {"password", "abcdefgh"}}, 409, "email-already-in-use"},
      {"/v1/sessions", {{"password", "12345678"}}, 400, "missing-email"},
      {"/v1/sessions", {{"email", "pilot@example.com"}}, 400, "missing-password"},
      {"/v1/sessions", {{"email", "pilot at example.com"}, {"password", "12345678"}}, 400, "invalid-email"},
      {"/v1/sessions", {{"email", "nobody@example.com"}, {"password", "12345678"}}, 404, "user-not-found"},
      {"/v1/sessions", {{"email", "pilot@example.com"}, {"password", "12345679"}}, 401, "wrong-password"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.route) + " " + c.body.dump());
    Reply reply = client.Send("POST", c.route, c.body);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.body.value("error", ""), c.error);
    // The needle is the first seven digits that 12345678, 12345679 and 1234567 share, so one
    // search catches an echo of any of the three.
    EXPECT_EQ(reply.text.find("1234567"), std::string::npos) << "a password came back";
  }

  Reply signedIn = client.Send("POST", "/v1/sessions", json{{"email", "PILOT@example.com"}, {"password", "12345678"}});
  EXPECT_EQ(signedIn.status, 200);
  EXPECT_EQ(signedIn.body.value("displayName", "?"), "");
  // Ten characters in twelve bytes, since each ş takes two in UTF-8. It is the accepted
  // counterpart to the four-character row above, which is refused although it has eight bytes.
  EXPECT_EQ(client.Send("POST", "/v1/accounts", json{{"email", "turkce@example.com"}, {"password", "şifreşifre"}}).status, 201);
}

TEST_P(HttpApiTest, SessionsAndProfile) {
  std::string uid;
  ApiClient client = backend_.SignUp("ali@example.com", &uid);
  // Written through the first session and read back from a later sign-in, which shows that the
  // name is kept with the account and not with the session.
  EXPECT_EQ(client.Send("PUT", "/v1/profile", json{{"displayName", "TankAce7"}}).status, 200);

  ApiClient second = backend_.Client();
  Reply reply = second.Send("POST", "/v1/sessions", json{{"email", "ali@example.com"}, {"password", "correct-horse"}});
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body["uid"], uid);
  EXPECT_EQ(reply.body["displayName"], "TankAce7");

  // The client goes on sending the token it has just given up, so the next request gets
  // invalid-token. A client without a token gets unauthenticated instead.
  EXPECT_EQ(client.Send("DELETE", "/v1/sessions").status, 204);
  EXPECT_EQ(client.Send("GET", "/v1/db/users").body["error"], "invalid-token");
  // Sign-in through Send does not put the token into the client, so it is taken from the reply
  // body and set by hand.
  second.SetToken(reply.body["token"]);
  EXPECT_EQ(second.Send("GET", "/v1/db/users").status, 200) << "signing out one session leaves the others";
}

// An account stored at libsodium's interactive cost (the cost before) signs in, and the right
// password, not a wrong one, stores it again at the server's cost.
TEST_P(HttpApiTest, AHashAtAnOlderCostSignsInAndIsRehashed) {
  std::string uid;
  backend_.SignUp("ali@example.com", &uid);
  std::string older = PasswordHasher(1, HashCost{64, 2}).Hash("correct-horse");
  ASSERT_FALSE(older.empty());
  // Plants the older hash directly in the store, because the server itself would hash at its own
  // cost. The current hash is read first and handed over beside the new one.
  backend_.Store().ReplacePasswordHash(uid, backend_.Store().FindAccount(uid)->passwordHash, older);
  // Reads the store again on each call, so the checks around a sign-in compare what is stored at
  // that moment.
  auto stored = [&] { return backend_.Store().FindAccount(uid)->passwordHash; };
  auto signIn = [&](const char* password) {
    return backend_.Client().Send("POST", "/v1/sessions", json{{"email", "ali@example.com"}, {"password", password}}).status;
  };

  // The wrong password has to come first, while the older hash is still in place. After a correct
  // sign-in has replaced the hash, this check could no longer show that a failure leaves it alone.
  EXPECT_EQ(signIn("wrong-horse"), 401);
  EXPECT_EQ(stored(), older);
  EXPECT_EQ(signIn("correct-horse"), 200);
  EXPECT_NE(stored(), older);
  // This is the parameter part of an encoded Argon2 hash: memory, passes and lanes. It pins the
  // server's cost, so a change of that cost has to be made here too.
  EXPECT_NE(stored().find("$m=19456,t=2,p=1$"), std::string::npos) << stored();
  EXPECT_EQ(stored().find("correct-horse"), std::string::npos);
  // Both passwords are tried again because they are now checked against the new hash, which must
  // accept and refuse just as the older one did.
  EXPECT_EQ(signIn("correct-horse"), 200);
  EXPECT_EQ(signIn("wrong-horse"), 401);
}

// Veli sends requests aimed at Ali's record, at her own and at the levels above them. Reading
// users is open to her, writing is limited to her own record, and the root and accounts cannot
// even be read.
TEST_P(HttpApiTest, UsersWriteOnlyTheirOwnRecord) {
  std::string aliUid, veliUid;
  ApiClient ali = backend_.SignUp("ali@example.com", &aliUid);
  ApiClient veli = backend_.SignUp("veli@example.com", &veliUid);
  ASSERT_EQ(ali.Send("PUT", "/v1/db/users/" + aliUid + "/money", json{{"value", 500}}).status, 200);

  struct Case {
    const char* method;
    std::string path;
    json body;
    int status;
  } cases[] = {
      {"GET", "/v1/db/users/" + aliUid, {}, 200},
      {"GET", "/v1/db/users", {}, 200},
      {"PUT", "/v1/db/users/" + aliUid + "/money", {{"value", 0}}, 403},
      {"POST", "/v1/db/users/" + aliUid + "/money:add", {{"amount", 1}}, 403},
      {"PATCH", "/v1/db", {{"users/" + aliUid + "/money", 1}}, 403},
      {"PUT", "/v1/db/users/" + veliUid, {{"value", 1}}, 200},
      {"PUT", "/v1/db/users", {{"value", 1}}, 403},
      {"PUT", "/v1/db/settings/GameVersion", {{"value", "BAKIM"}}, 403},
      {"GET", "/v1/db", {}, 403},
      {"GET", "/v1/db/accounts", {}, 403},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    // An empty {} in the table leaves the body as JSON null, which picks the Send without a body
    // for the GET rows.
    Reply reply = c.body.is_null() ? veli.Send(c.method, c.path) : veli.Send(c.method, c.path, c.body);
    EXPECT_EQ(reply.status, c.status) << reply.text;
    if (c.status == 403) {
      EXPECT_EQ(reply.body["error"], "permission-denied");
    }
  }
  // The three refused writes to this value would have left 0, 501 or 1, so 500 shows that none got
  // through. A leaf reads back as the bare value, without the "value" wrapper used when writing.
  EXPECT_EQ(veli.Send("GET", "/v1/db/users/" + aliUid + "/money").body, json(500));
}

TEST_P(HttpApiTest, ConcurrentAddsToOneValueLoseNothing) {
  std::string uid;
  ApiClient owner = backend_.SignUp("ali@example.com", &uid);
  // A second sign-in is made for its reply, which gives the token as text so that the threads can
  // share one session.
  Reply session = owner.Send("POST", "/v1/sessions", json{{"email", "ali@example.com"}, {"password", "correct-horse"}});
  ASSERT_EQ(session.status, 200);
  constexpr int kClients = 32, kAdds = 100;
  std::atomic<int> failures{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    // The index c is captured by value because the loop goes on changing it. The rest is captured
    // by reference and outlives the threads, which are joined below.
    clients.emplace_back([&, c] {
      ApiClient client = backend_.Client();
      client.SetToken(session.body["token"]);
      for (int i = 0; i < kAdds; ++i) {
        // Odd clients add 3 and even ones take 1 away, so increments and decrements of the same
        // value overlap. The value does not exist yet, so the first add also has to create it.
        Reply reply = client.Send("POST", "/v1/db/users/" + uid + "/kills:add", json{{"amount", c % 2 ? 3 : -1}});
        if (reply.status != 200) failures += 1;
      }
    });
  }
  for (auto& t : clients) t.join();
  EXPECT_EQ(failures, 0);
  // 16 clients add 3 a hundred times, which is 4800, and 16 take away 1 a hundred times, which is
  // 1600. The sum must be 3200, and a single lost add would change it.
  EXPECT_EQ(owner.Send("GET", "/v1/db/users/" + uid + "/kills").body, json(kClients / 2 * kAdds * 3 - kClients / 2 * kAdds));
}

// Runs `purchase` while 50 rewards of +10 to the same money arrive from connections of their own.
Reply AmidRewards(test::TestBackend& backend, const std::string& token, const std::string& money,
                  const std::function<Reply()>& purchase) {
  // Callers rely on this count: 50 rewards of 10 raise the balance by 500, exactly the price of
  // one purchase.
  constexpr int kRewards = 50;
  // The counter `ready` is a starting gate. Each thread counts itself in and spins until the count
  // is 51, which it cannot reach before the calling thread adds the last one.
  std::atomic<int> ready{0}, failures{0};
  std::vector<std::thread> rewards;
  for (int i = 0; i < kRewards; ++i) {
    rewards.emplace_back([&] {
      ApiClient client = backend.Client();
      client.SetToken(token);
      ready += 1;
      while (ready < kRewards + 1) std::this_thread::yield();
      if (client.Send("POST", "/v1/db/" + money + ":add", json{{"amount", 10}}).status != 200) failures += 1;
    });
  }
  while (ready < kRewards) std::this_thread::yield();
  // The 51st count opens the gate just before the purchase is sent, so the rewards and the
  // purchase compete for the same value.
  ready += 1;
  Reply reply = purchase();
  // Joining before the return means that the caller's next read of the balance includes the 50
  // rewards, whichever side of the purchase they landed on.
  for (auto& t : rewards) t.join();
  EXPECT_EQ(failures, 0);
  return reply;
}

// Buys one tank under load with success, then a second one with a fault planted in the database,
// and compares the whole record after each. Both results depend on the balance left by the step
// before.
TEST_P(HttpApiTest, APurchaseAmidRewardsLosesNothingAndOneFailingHalfWayWritesNothing) {
  std::string uid;
  ApiClient owner = backend_.SignUp("ali@example.com", &uid);
  Reply session = owner.Send("POST", "/v1/sessions", json{{"email", "ali@example.com"}, {"password", "correct-horse"}});
  ASSERT_EQ(session.status, 200);
  std::string mine = "users/" + uid, money = mine + "/money";
  ASSERT_EQ(owner.Send("PUT", "/v1/db/" + money, json{{"value", 500}}).status, 200);
  auto buy = [&](const char* tank) {
    // The outer call has ended by the time the purchase runs, so tank is captured by value. The
    // other names belong to the test body and are still alive then.
    return [&, tank] { return owner.Send("PATCH", "/v1/db", json{{money, {{"add", -500}, {"floor", 0}}}, {mine + "/tanks/" + tank, true}}); };
  };

  Reply bought = AmidRewards(backend_, session.body["token"], money, buy("red"));
  // The floor cannot refuse this in any interleaving: the balance starts at 500 and the rewards
  // only raise it, so taking 500 leaves at least 0.
  EXPECT_EQ(bought.status, 200) << bought.text;
  // 500 at the start, less 500 for the tank, plus 50 rewards of 10, gives 500 again. A lost reward
  // or a purchase overwriting one would show here.
  EXPECT_EQ(owner.Send("GET", "/v1/db/" + mine).body, json::parse(R"({"money":500,"tanks":{"red":true}})"));

  // The engine fails on the ownership flag, after the money was taken inside the same update.
  if (GetParam() == Engine::Sqlite) {
    // The trigger matches only paths ending in /tanks/white, so the rewards and the money write go
    // on working and the update breaks at its second entry.
    backend_.Storage().Exec(
        "CREATE TRIGGER fault BEFORE INSERT ON node WHEN NEW.path LIKE '%/tanks/white' BEGIN SELECT RAISE(ABORT, 'disk fault'); END");
  } else {
    // Postgres needs a trigger function for the same fault, and it must return NEW so that other
    // inserts go ahead unchanged.
    backend_.Storage().Exec(
        "CREATE FUNCTION fault() RETURNS trigger AS $$ BEGIN IF NEW.path LIKE '%/tanks/white' THEN RAISE EXCEPTION 'disk fault'; "
        "END IF; RETURN NEW; END $$ LANGUAGE plpgsql; CREATE TRIGGER fault BEFORE INSERT ON node FOR EACH ROW EXECUTE FUNCTION fault()");
  }
  Reply failed = AmidRewards(backend_, session.body["token"], money, buy("white"));
  // A failure of the engine is reported as 503, apart from the 4xx kinds that blame the request.
  EXPECT_EQ(failed.status, 503) << failed.text;
  EXPECT_EQ(failed.body.value("error", ""), "unavailable");
  // The balance goes from 500 to 1000: the 50 rewards stayed, while the 500 taken inside the
  // failed update was given back and no white flag was left.
  EXPECT_EQ(owner.Send("GET", "/v1/db/" + mine).body, json::parse(R"({"money":1000,"tanks":{"red":true}})"));
  EXPECT_EQ(backend_.Store().CheckIntegrity(), "");
}

TEST_P(HttpApiTest, AddRefusesOverflowAndNonIntegers) {
  std::string uid;
  ApiClient client = backend_.SignUp("ali@example.com", &uid);
  std::string record = "/v1/db/users/" + uid;
  // The balance is placed 647 below the largest 32-bit signed integer, and username gives the
  // table a stored value that is not a number.
  ASSERT_EQ(client.Send("PATCH", "/v1/db", json{{"users/" + uid + "/money", 2147483000}, {"users/" + uid + "/username", "Ali"}}).status, 200);

  // The sum is exactly 2147483647, the last value that fits. The parentheses around the expected
  // json are needed because the preprocessor would split the macro's arguments at the comma inside
  // the braces.
  EXPECT_EQ(client.Send("POST", record + "/money:add", json{{"amount", 647}}).body, (json{{"value", 2147483647}}));
  // The statuses separate two causes: 409 when the stored value cannot take the add, 400 when the
  // amount itself is not a 32-bit integer. For example, -2147483649 is one below the smallest such
  // number.
  struct Case {
    std::string path;
    json amount;
    int status;
  } cases[] = {
      {record + "/money:add", 1, 409},
      {record + "/username:add", 1, 409},
      {record + ":add", 1, 409},  // the record is an object
      {record + "/money:add", -2147483649LL, 400},
      {record + "/money:add", 1.5, 400},
      {record + "/money:add", "1", 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.amount.dump());
    EXPECT_EQ(client.Send("POST", c.path, json{{"amount", c.amount}}).status, c.status);
  }
  // Still the largest value, so the refused adds neither wrapped around nor wrote a clamped or
  // partial result.
  EXPECT_EQ(client.Send("GET", record + "/money").body, json(2147483647));
  // The smallest 32-bit amount is accepted: 2147483647 - 2147483648 = -1. It is written as a
  // subtraction because the literal 2147483648 does not fit an int.
  EXPECT_EQ(client.Send("POST", record + "/money:add", json{{"amount", -2147483647 - 1}}).body, (json{{"value", -1}}));
}

TEST_P(HttpApiTest, MultiPathUpdateIsAllOrNothing) {
  std::string uid, otherUid;
  ApiClient client = backend_.SignUp("ali@example.com", &uid);
  backend_.SignUp("veli@example.com", &otherUid);
  std::string mine = "users/" + uid;
  ASSERT_EQ(client.Send("PUT", "/v1/db/" + mine + "/money", json{{"value", 2000}}).status, 200);

  // A purchase: the new balance and the ownership flag together, or neither.
  json refused[] = {
      {{mine + "/money", 0}, {mine + "/tanks/red", true}, {"users/" + otherUid + "/money", 0}},
      {{mine + "/money", 0}, {mine + "/tanks/red", 1.25}},
      {{mine + "/money", 0}, {mine + "/tanks/red", true}, {mine + "/tanks", false}},
      {{mine + "/money", 0}, {mine + "/bad key", true}},
  };
  // Each update holds an acceptable write of 0 to the balance beside one fault: another user's
  // record, a fraction, a path together with its own parent, or a key with a space.
  for (const json& update : refused) {
    SCOPED_TRACE(update.dump());
    Reply reply = client.Send("PATCH", "/v1/db", update);
    // The refusals differ in kind from row to row, so any 4xx will do, but a 5xx would mean that
    // the server failed instead of refusing.
    EXPECT_GE(reply.status, 400);
    EXPECT_LT(reply.status, 500);
    // The whole record is compared, so both a balance set to 0 and a stray tanks flag would be
    // noticed.
    EXPECT_EQ(client.Send("GET", "/v1/db/" + mine).body, (json{{"money", 2000}}));
  }
  // The same balance and flag without a faulty entry go through, which shows that the faults
  // caused the refusals above.
  ASSERT_EQ(client.Send("PATCH", "/v1/db", json{{mine + "/money", 0}, {mine + "/tanks/red", true}}).status, 200);
  EXPECT_EQ(client.Send("GET", "/v1/db/" + mine).body, json::parse(R"({"money":0,"tanks":{"red":true}})"));

  // A purchase as one conditional add: refused with its own kind when the money is short.
  ASSERT_EQ(client.Send("PUT", "/v1/db/" + mine + "/money", json{{"value", 499}}).status, 200);
  // The same update is sent twice. With 499 the result would be -1, under the floor, so it is
  // refused; after 1 is added, 500 - 500 = 0 meets the floor exactly and passes.
  json buy = {{mine + "/money", {{"add", -500}, {"floor", 0}}}, {mine + "/tanks/white", true}};
  Reply shortOfMoney = client.Send("PATCH", "/v1/db", buy);
  EXPECT_EQ(shortOfMoney.status, 409);
  EXPECT_EQ(shortOfMoney.body.value("error", ""), "below-floor");
  // Neither the 499 nor the set of tanks has changed: the refused add took the ownership flag down
  // with it.
  EXPECT_EQ(client.Send("GET", "/v1/db/" + mine).body, json::parse(R"({"money":499,"tanks":{"red":true}})"));
  ASSERT_EQ(client.Send("POST", "/v1/db/" + mine + "/money:add", json{{"amount", 1}}).status, 200);
  EXPECT_EQ(client.Send("PATCH", "/v1/db", buy).status, 200);
  EXPECT_EQ(client.Send("GET", "/v1/db/" + mine).body, json::parse(R"({"money":0,"tanks":{"red":true,"white":true}})"));
}

TEST_P(HttpApiTest, OrderedChildrenWithTiesAndMissingChildren) {
  std::string uid;
  ApiClient client = backend_.SignUp("ali@example.com", &uid);
  // Records planted straight in the store: one user writes only its own record over HTTP.
  std::string error;
  // The path must be one that TreePath::Parse accepts, because the result is dereferenced
  // directly.
  auto put = [&](const std::string& path, TreeValue value) {
    backend_.Store().Set(*TreePath::Parse(path, error), value);
  };
  put("users/c/kills", 12);
  put("users/a/kills", 3);
  put("users/b/kills", 3);
  put("users/d/deaths", 4);  // no kills: sorts first
  put("users/e/kills", -2);
  put(("users/" + uid + "/kills"), 7);

  Reply reply = client.Send("GET", "/v1/db/users?orderBy=kills");
  ASSERT_EQ(reply.status, 200) << reply.text;
  std::vector<std::string> order;
  // The reply is an array of [key, value] pairs, since a JSON object would not keep the order.
  for (const json& pair : reply.body) order.push_back(pair[0]);
  // d has no kills and comes first, then e with -2. The tie at 3 is settled by key, a before b,
  // although c was stored first. The signed-up user follows with 7, then c with 12.
  EXPECT_EQ(order, (std::vector<std::string>{"d", "e", "a", "b", uid, "c"}));
  EXPECT_EQ(reply.body[5][1], (json{{"kills", 12}}));

  // Limited, the same order cut at either end.
  Reply top = client.Send("GET", "/v1/db/users?orderBy=kills&limitToLast=2");
  ASSERT_EQ(top.status, 200) << top.text;
  // limitToLast picks from the high end but keeps the ascending order, so the reply is the user
  // with 7 and then c with 12, not the reverse.
  EXPECT_EQ(top.body, json(std::vector<json>(reply.body.end() - 2, reply.body.end())));
  Reply bottom = client.Send("GET", "/v1/db/users?orderBy=kills&limitToFirst=3");
  ASSERT_EQ(bottom.status, 200) << bottom.text;
  EXPECT_EQ(bottom.body, json(std::vector<json>(reply.body.begin(), reply.body.begin() + 3)));
  // A limit above the six records present is no error and returns the whole list.
  EXPECT_EQ(client.Send("GET", "/v1/db/users?orderBy=kills&limitToLast=100").body, reply.body);

  // An ordered query on a record that does not exist gives an empty array, whereas a plain read
  // gives null.
  EXPECT_EQ(client.Send("GET", "/v1/db/users/nobody?orderBy=kills").body, json::array());
  EXPECT_EQ(client.Send("GET", "/v1/db/users?orderBy=a/b%20c").status, 400);
}

// Bodies are kept as raw text, not json objects, so that the table can also send broken JSON. A
// row names both status and error kind, because many different faults share status 400.
TEST_P(HttpApiTest, MalformedAndHostileRequestsGetClearClientErrors) {
  std::string uid;
  ApiClient client = backend_.SignUp("ali@example.com", &uid);
  std::string record = "/v1/db/users/" + uid;
  struct Case {
    const char* method;
    std::string path;
    std::string body;
    int status;
    const char* error;
  } cases[] = {
      {"POST", "/v1/accounts", "{\"email\": ", 400, "bad-json"},
      {"POST", "/v1/sessions", "[1, 2]", 400, "bad-json"},
      {"POST", "/v1/accounts", R"({"email": 5, "password": "12345678"})", 400, "bad-request"},
      {"PUT", record + "/money", "{}", 400, "bad-request"},
      {"PUT", record + "/money", R"({"value": null})", 400, "bad-value"},
      {"PUT", record + "/money", R"({"value": {"a": 1}})", 400, "bad-value"},
      {"PUT", record + "/money", R"({"value": 4294967296})", 400, "bad-value"},
      {"PUT", record + "//money", R"({"value": 1})", 400, "bad-path"},
      {"PUT", record + "/mo%27ney", R"({"value": 1})", 400, "bad-path"},
      {"PUT", record + "/..", R"({"value": 1})", 400, "bad-path"},
      {"PUT", record + "/" + std::string(129, 'k'), R"({"value": 1})", 400, "bad-path"},
      {"GET", "/v1/db/users/", "", 400, "bad-path"},
      {"PATCH", "/v1/db", "{}", 400, "bad-request"},
      {"PATCH", "/v1/db", R"({"users/)" + uid + R"(/money": {"add": "5"}})", 400, "bad-value"},
      {"PATCH", "/v1/db", R"({"users/)" + uid + R"(/money": {"floor": 0}})", 400, "bad-value"},
      {"PATCH", "/v1/db", R"({"users/)" + uid + R"(/money": {"add": 1, "floor": 0, "cap": 9}})", 400, "bad-value"},
      {"PATCH", "/v1/db", R"({"users/)" + uid + R"(/money": {"add": 1, "floor": 2.5}})", 400, "bad-value"},
      {"GET", "/v1/db/users?orderBy=kills&limitToLast=0", "", 400, "bad-request"},
      {"GET", "/v1/db/users?orderBy=kills&limitToLast=-3", "", 400, "bad-request"},
      {"GET", "/v1/db/users?orderBy=kills&limitToLast=1e2", "", 400, "bad-request"},
      {"GET", "/v1/db/users?orderBy=kills&limitToLast=99999999999", "", 400, "bad-request"},
      {"GET", "/v1/db/users?orderBy=kills&limitToFirst=1&limitToLast=1", "", 400, "bad-request"},
      {"GET", "/v1/db/users?limitToLast=5", "", 400, "bad-request"},
      {"POST", record + "/money:subtract", R"({"amount": 1})", 404, "not-found"},
      {"PUT", record + "/money", "{\"value\": \"" + std::string(70000, 'x') + "\"}", 413, "payload-too-large"},
      {"GET", "/v1/nothing-here", "", 404, "not-found"},
  };
  for (const Case& c : cases) {
    // Path and reply are cut short in the messages, as some rows carry very long ones.
    SCOPED_TRACE(std::string(c.method) + " " + c.path.substr(0, 80));
    Reply reply = client.Send(c.method, c.path, c.body);
    EXPECT_EQ(reply.status, c.status) << reply.text.substr(0, 200);
    EXPECT_EQ(reply.body.value("error", ""), c.error);
  }
  // A request without a token and one with an unknown token are told apart by their error kinds.
  ApiClient anonymous = backend_.Client();
  EXPECT_EQ(anonymous.Send("GET", "/v1/db/users").body["error"], "unauthenticated");
  anonymous.SetToken("forged-token");
  EXPECT_EQ(anonymous.Send("GET", "/v1/db/users").body["error"], "invalid-token");
  // Signing up creates no record under users/, so null here means that none of the refused writes
  // in the table left anything behind.
  EXPECT_EQ(client.Send("GET", record).body, json(nullptr)) << "nothing was written";
  EXPECT_EQ(backend_.Store().CheckIntegrity(), "");
}

TEST_P(HttpApiTest, RepeatedFailedSignInsAreSlowedDown) {
  backend_.SignUp("ali@example.com");
  ApiClient client = backend_.Client();
  json wrong{{"email", "ali@example.com"}, {"password", "wrong-guess"}};
  // Six failures are still answered as wrong passwords. The seventh attempt carries the right
  // password and is refused all the same, so the delay applies before the password can help.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(client.Send("POST", "/v1/sessions", wrong).status, 401) << "attempt " << i;
  Reply slowed = client.Send("POST", "/v1/sessions", json{{"email", "ali@example.com"}, {"password", "correct-horse"}});
  EXPECT_EQ(slowed.status, 429);
  EXPECT_EQ(slowed.body["error"], "too-many-attempts");
  // Retry-After counts in seconds, so the first delay is one second long.
  EXPECT_EQ(slowed.retryAfter, "1");
  // Other addresses are not held up.
  EXPECT_EQ(client.Send("POST", "/v1/sessions", json{{"email", "veli@example.com"}, {"password", "whatever1"}}).status, 404);
}

// Statuses of `count` sign-ins with a wrong password sent at once, each on its own connection.
std::map<int, int> SignInsAtOnce(int port, int count, const std::function<std::string(int)>& emailOf) {
  std::vector<std::thread> clients;
  std::mutex mutex;
  std::map<int, int> statuses;
  for (int i = 0; i < count; ++i) {
    clients.emplace_back([&, i] {
      ApiClient client(port);
      int status = client.Send("POST", "/v1/sessions", json{{"email", emailOf(i)}, {"password", "wrong-guess"}}).status;
      // Taken after the reply has come back, so the lock guards only the tally and the requests
      // themselves still overlap.
      std::lock_guard lock(mutex);
      statuses[status] += 1;
    });
  }
  for (auto& t : clients) t.join();
  return statuses;
}

TEST_P(HttpApiTest, SignInAttemptsCountFromTheirStart) {
  backend_.SignUp("ali@example.com");
  // Guesses sent at once at one e-mail: only those before the lock reach the password check.
  std::map<int, int> atOnce = SignInsAtOnce(backend_.Port(), 64, [](int) { return "ali@example.com"; });
  // The free failures plus the one that sets off the lock get an answer about the password. Were
  // attempts counted only when they finish, many more of the 64 would pass while the first were
  // still being hashed.
  EXPECT_EQ(atOnce[401], SignInThrottle::kFreeFailuresPerEmailAndAddress + 1);
  EXPECT_EQ(atOnce[429], 64 - atOnce[401]);

  // Guesses spread over many e-mails from one address run out as well.
  std::map<int, int> spread = SignInsAtOnce(backend_.Port(), 100, [](int i) { return "user" + std::to_string(i % 20) + "@example.com"; });
  // An upper bound and not an exact count, because the burst above came from the same source and
  // has already used up part of its allowance.
  EXPECT_LE(spread[404], SignInThrottle::kFreeFailuresPerAddress + 1);
  EXPECT_GE(spread[429], 100 - SignInThrottle::kFreeFailuresPerAddress - 1);

  // The owner, from another address, is not locked out by the guesser.
  test::RawConnection owner(backend_.Port(), "127.0.0.5");
  test::RawReply reply = owner.Ask(test::PostRequest("/v1/sessions", json{{"email", "ali@example.com"}, {"password", "correct-horse"}}));
  EXPECT_EQ(reply.status, 200) << reply.body;
}

TEST_P(HttpApiTest, SignUpsFromOneAddressAreBounded) {
  auto signUp = [&](const std::string& source, int n) {
    test::RawConnection connection(backend_.Port(), source);
    return connection.Ask(test::PostRequest("/v1/accounts", json{{"email", "pilot" + std::to_string(n) + "@example.com"}, {"password", "correct-horse"}}));
  };
  // A default-constructed config supplies the limit, so the loop follows the default when it
  // changes.
  BackendConfig defaults;
  for (int i = 0; i < defaults.signUpsPerHour; ++i) ASSERT_EQ(signUp("127.0.0.7", i).status, 201) << "sign-up " << i;
  // Uses an e-mail not taken in the loop, as long as the default is at most 100, so the refusal
  // comes from the limit and not from a duplicate account.
  test::RawReply refused = signUp("127.0.0.7", 100);
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.json.value("error", ""), "too-many-attempts");
  EXPECT_NE(refused.head.find("Retry-After: "), std::string::npos);
  // The count belongs to the source address, so a sign-up from a neighbouring one still goes
  // through.
  EXPECT_EQ(signUp("127.0.0.8", 101).status, 201);
}

TEST_P(HttpApiTest, RecordsStayWithinTheirQuota) {
  std::string uid;
  ApiClient client = backend_.SignUp("ali@example.com", &uid);
  std::string record = "/v1/db/users/" + uid;
  BackendConfig defaults;
  auto big = [&](std::size_t bytes) { return json{{"value", std::string(bytes, 'x')}}; };

  // The value alone is one byte over the quota. The error kind matters, because an oversized
  // request body is also answered with 413, but as payload-too-large.
  Reply tooBig = client.Send("PUT", record + "/name", big(static_cast<std::size_t>(defaults.recordQuotaBytes) + 1));
  EXPECT_EQ(tooBig.status, 413);
  EXPECT_EQ(tooBig.body.value("error", ""), "quota-exceeded");

  // Many writes each under the quota: the record fills up to it and no further.
  int written = 0;
  // Adds one for each accepted write. The hundred writes must exceed the quota together, or the
  // refusal would not be reached.
  for (int i = 0; i < 100; ++i) written += client.Send("PUT", record + "/k" + std::to_string(i), big(1000)).status == 200;
  // Each write costs its 1000 bytes plus a few for the key, hence 1004. The tolerance of one
  // absorbs keys of different length, from k0 to k99.
  EXPECT_NEAR(written, defaults.recordQuotaBytes / 1004, 1);
  // The reply is larger than what is counted, because JSON adds quotes, colons and commas; 2048
  // bytes leave room for them.
  EXPECT_LE(static_cast<std::int64_t>(client.Send("GET", record).text.size()), defaults.recordQuotaBytes + 2048);
  // k0 would give back about 1000 bytes while extra needs 2000, so the update as a whole grows a
  // record that has less than that left.
  EXPECT_EQ(client.Send("PATCH", "/v1/db", json{{"users/" + uid + "/k0", 1}, {"users/" + uid + "/extra", std::string(2000, 'y')}}).status, 413);
  EXPECT_EQ(client.Send("GET", record + "/k0").body, json(std::string(1000, 'x'))) << "a refused update changes nothing";
  EXPECT_EQ(client.Send("POST", record + "/k1:add", json{{"amount", 1}}).status, 409) << "the quota leaves other errors as they are";
  // Has to come before the add below: shrinking k0 from 1000 bytes to a number makes the room that
  // the new kills value needs.
  EXPECT_EQ(client.Send("PUT", record + "/k0", json{{"value", 1}}).status, 200) << "a write that shrinks the record goes through";
  EXPECT_EQ(client.Send("POST", record + "/kills:add", json{{"amount", 1}}).status, 200);
}

// The client has no token here, so these routes answer without a session.
TEST_P(HttpApiTest, SettingsHealthAndMetrics) {
  ApiClient client = backend_.Client();
  EXPECT_EQ(client.Send("GET", "/v1/settings").body, (json{{"GameVersion", "1.0"}}));
  EXPECT_EQ(client.Send("POST", "/v1/settings", json{{"userAttributes", json::object()}, {"appAttributes", json::object()}}).body,
            (json{{"GameVersion", "1.0"}}));
  EXPECT_EQ(client.Send("POST", "/v1/settings", json{{"userAttributes", 3}}).status, 400);
  EXPECT_EQ(client.Send("GET", "/healthz").body, (json{{"status", "ok"}}));
  // The counters below are exact, so the requests above are part of the check: one GET of
  // settings, one refused POST to it and one health check, which pings the store. Another such
  // request before this line would break them.
  Reply metrics = client.Send("GET", "/metrics");
  EXPECT_EQ(metrics.status, 200);
  EXPECT_NE(metrics.text.find("zirh_http_requests_total{method=\"GET\",route=\"settings\",status=\"200\"} 1"), std::string::npos);
  EXPECT_NE(metrics.text.find("zirh_http_request_errors_total{route=\"settings\"} 1"), std::string::npos);
  EXPECT_NE(metrics.text.find("zirh_store_operation_duration_seconds_count{operation=\"ping\"} 1"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Engines, HttpApiTest, testing::Values(Engine::Sqlite, Engine::Postgres), test::EngineName);

// A fixture without a backend member, because its test has to build one with a session lifetime of
// its own.
class ExpiryTest : public testing::TestWithParam<Engine> {};

TEST_P(ExpiryTest, ExpiredTokensAreRefused) {
  test::TestBackend backend(GetParam(), /*sessionTtlSeconds=*/1);
  ASSERT_TRUE(backend.Started());
  ApiClient client = backend.SignUp("ali@example.com");
  EXPECT_EQ(client.Send("GET", "/v1/db/users").status, 200);
  // 100 ms longer than the lifetime of one second, so the token has run out by the next request.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  Reply reply = client.Send("GET", "/v1/db/users");
  EXPECT_EQ(reply.status, 401);
  // A token that ran out is told apart from an unknown one, which gets invalid-token.
  EXPECT_EQ(reply.body["error"], "session-expired");
}

INSTANTIATE_TEST_SUITE_P(Engines, ExpiryTest, testing::Values(Engine::Sqlite, Engine::Postgres), test::EngineName);

}  // namespace
}  // namespace zirh::server
