// Handlers of the HTTP API. Every failure answers JSON {"error": kind, "message": text}.
#include "backend/http_api.h"

#include <spdlog/spdlog.h>

#include <charconv>
#include <chrono>
#include <limits>

#include "backend/store_error.h"
#include "backend/tree_json_writer.h"

#include <nlohmann/json.hpp>

namespace zirh::server {

namespace {

using nlohmann::json;

// Thrown by Fail and caught in the wrapper that Register puts around the handlers. It has no
// std::exception base, so it needs a catch clause of its own.
struct ApiError {
  int status;
  std::string kind;
  std::string message;
};

// Ends a handler from any depth of helper calls. As it never returns, callers such as ValueOf can
// finish on it without a return value.
[[noreturn]] void Fail(int status, std::string kind, std::string message) {
  throw ApiError{status, std::move(kind), std::move(message)};
}

void SendJson(HttpResponse& res, int status, const json& body) {
  res.status = status;
  // The replace handler swaps invalid UTF-8 for the replacement character; the default one would
  // throw while the answer is being built.
  res.SetContent(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

// Replaces the whole response, including headers set before, so extra headers must be added after
// this call.
void SendError(HttpResponse& res, int status, const std::string& kind, const std::string& message) {
  res = HttpResponse::Error(status, kind, message);
}

json ParseObject(const HttpRequest& req) {
  // With exceptions turned off, a syntax error comes back as a discarded value, which the next
  // check turns into a 400.
  json body = json::parse(req.body, nullptr, false);
  if (body.is_discarded()) Fail(400, "bad-json", "the request body is not valid JSON");
  if (!body.is_object()) Fail(400, "bad-json", "the request body must be a JSON object");
  return body;
}

// A string field of the body; absent or null reads as empty, any other type is refused.
std::string StringField(const json& body, const char* name) {
  auto found = body.find(name);
  if (found == body.end() || found->is_null()) return {};
  if (!found->is_string()) Fail(400, "bad-request", std::string("\"") + name + "\" must be a string");
  return found->get<std::string>();
}

// Empty unless the JSON number is an integer within 32 bits. A number written with a fraction or
// exponent, such as 5.0, is stored as floating point and is refused too.
std::optional<std::int32_t> Int32Of(const json& value) {
  if (value.is_number_integer()) {
    // Unsigned values are checked in their own type first. Read as a signed 64-bit number,
    // 18446744073709551615 would turn into -1 and pass the range check below.
    if (value.is_number_unsigned()) {
      auto u = value.get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return static_cast<std::int32_t>(u);
      return std::nullopt;
    }
    auto i = value.get<std::int64_t>();
    if (i >= std::numeric_limits<std::int32_t>::min() && i <= std::numeric_limits<std::int32_t>::max()) {
      return static_cast<std::int32_t>(i);
    }
  }
  return std::nullopt;
}

// Null, arrays, objects, fractions and integers beyond 32 bits all end in the 400. `where` opens
// the message, so the client learns which value was refused.
TreeValue ValueOf(const json& value, const std::string& where) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>();
  if (auto integer = Int32Of(value)) return *integer;
  Fail(400, "bad-value", where + " must be a string, a 32-bit signed integer or a boolean");
}

// One path's write of a multi-path update: a value, or {"add": n} with an optional "floor".
TreeWrite WriteOf(const json& value, const std::string& where) {
  if (!value.is_object()) {
    TreeValue plain = ValueOf(value, where);
    // TreeValue and TreeWrite are different variants, so the held alternative is taken out and
    // wrapped again. Moving from it is fine because `plain` is a local copy.
    return std::visit([](auto& v) -> TreeWrite { return std::move(v); }, plain);
  }
  const std::string shape = where + " must be a value or {\"add\": <32-bit integer>, \"floor\": <32-bit integer>}";
  TreeAdd add;
  bool hasAmount = false;
  // One unknown key or one non-integer refuses the whole object, so a misspelt "floor" cannot be
  // dropped in silence. {"add": -5, "floor": 0} sets both fields; {"floor": 0} gets through the
  // loop but fails the hasAmount check after it.
  for (auto it = value.begin(); it != value.end(); ++it) {
    std::optional<std::int32_t> number = Int32Of(it.value());
    if (!number || (it.key() != "add" && it.key() != "floor")) Fail(400, "bad-value", shape);
    if (it.key() == "add") {
      add.amount = *number;
      hasAmount = true;
    } else {
      add.floor = *number;
    }
  }
  if (!hasAmount) Fail(400, "bad-value", shape);
  return add;
}

// The limitToFirst / limitToLast parameter of an ordered read, if any.
std::optional<ChildLimit> LimitOf(const HttpRequest& req) {
  // Presence decides here, not content: "limitToFirst=" counts as given and then fails as a
  // number.
  bool first = req.HasParam("limitToFirst"), last = req.HasParam("limitToLast");
  if (!first && !last) return std::nullopt;
  if (first && last) Fail(400, "bad-request", "give limitToFirst or limitToLast, not both");
  const char* name = first ? "limitToFirst" : "limitToLast";
  std::string text = req.Param(name);
  std::int32_t count = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  // from_chars stops at the first character that doesn't fit, so `end` must reach the end of the
  // text: "10x" parses as 10 but is refused. Empty text and values over 2147483647 set `error`,
  // while "0" and "-3" parse and fail the count test, which keeps ChildLimit's minimum of 1.
  if (error != std::errc() || end != text.data() + text.size() || count < 1) {
    Fail(400, "bad-request", std::string(name) + " must be a whole number from 1 to 2147483647");
  }
  return ChildLimit{first ? ChildLimit::End::First : ChildLimit::End::Last, count};
}

json ToJson(const TreeValue& value) {
  return std::visit([](const auto& v) { return json(v); }, value);
}

// Turns a parse failure into a 400 that quotes at most 200 bytes of the path, so a huge path isn't
// echoed whole.
TreePath ParsePath(const std::string& text) {
  std::string error;
  std::optional<TreePath> path = TreePath::Parse(text, error);
  if (!path) Fail(400, "bad-path", "bad path \"" + text.substr(0, 200) + "\": " + error);
  return *path;
}

// Signed-in users read "users" and everything under it.
void RequireReadable(const TreePath& path) {
  // The root test must come first, so that the first key is read only for a path below the root.
  if (path.IsRoot() || path.Keys()[0] != "users") Fail(403, "permission-denied", "only \"users\" and its subtrees can be read");
}

// A user writes only under users/<own uid>.
void RequireWritable(const TreePath& path, const std::string& uid) {
  const auto& keys = path.Keys();
  // The size test guards both index reads and also refuses plain "users", so no write can replace
  // the node that holds all users. The user's own node, users/<uid>, is allowed.
  if (keys.size() < 2 || keys[0] != "users" || keys[1] != uid) {
    Fail(403, "permission-denied", "you may write only under users/" + uid);
  }
}

struct AuthErrorInfo {
  int status;
  const char* kind;
  const char* message;
};

// Gives the status, the kind that clients can branch on and the text for people. Errors without a
// case of their own fall to the general 500.
AuthErrorInfo Describe(AuthError error) {
  switch (error) {
    case AuthError::MissingEmail: return {400, "missing-email", "an e-mail address is required"};
    case AuthError::MissingPassword: return {400, "missing-password", "a password is required"};
    case AuthError::InvalidEmail: return {400, "invalid-email", "the e-mail address is not valid"};
    case AuthError::WeakPassword: return {400, "weak-password", "the password must have 8 to 1024 characters"};
    case AuthError::EmailAlreadyInUse: return {409, "email-already-in-use", "an account with this e-mail exists already"};
    case AuthError::UserNotFound: return {404, "user-not-found", "no account has this e-mail address"};
    case AuthError::WrongPassword: return {401, "wrong-password", "the password is wrong"};
    case AuthError::TooManyAttempts: return {429, "too-many-attempts", "too many failed sign-ins; wait and try again"};
    case AuthError::TooManySignUps: return {429, "too-many-attempts", "too many accounts created from your address; wait and try again"};
    default: return {500, "internal", "the account could not be processed; try again"};
  }
}

void SendAuthError(HttpResponse& res, const AuthOutcome& outcome) {
  AuthErrorInfo info = Describe(outcome.error);
  SendError(res, info.status, info.kind, info.message);
  // Set after SendError, which would wipe it. Milliseconds are rounded up to whole seconds, so a
  // client doesn't come back early: 1 gives 1, 1500 gives 2499 / 1000 = 2.
  if (outcome.retryAfterMs > 0) res.SetHeader("Retry-After", std::to_string((outcome.retryAfterMs + 999) / 1000));
}

// Returns "" both for a missing or different scheme and for a bare prefix, so callers need just
// one empty check. The prefix is matched with exact case and one space.
std::string BearerToken(const HttpRequest& req) {
  const std::string header = req.Header("Authorization");
  const std::string prefix = "Bearer ";
  if (header.compare(0, prefix.size(), prefix) != 0) return {};
  return header.substr(prefix.size());
}

using Clock = std::chrono::steady_clock;

}  // namespace

// Runs `body`, passes its result on and records the duration under `operation`. "ok" means that
// `body` returned without throwing: a sign-in refused for a wrong password, or a ping that answers
// false, still counts as ok.
template <typename F>
auto HttpApi::Timed(const char* operation, F&& body) {
  auto start = Clock::now();
  bool ok = false;
  struct Record {
    Metrics& metrics;
    const char* operation;
    Clock::time_point start;
    bool& ok;
    // Recording in the destructor covers both ways out, a return and an exception, which travels
    // on to the wrapper in Register. `record` is declared after `ok` and refers to it, so it is
    // destroyed while `ok` still exists.
    ~Record() { metrics.RecordStoreOperation(operation, ok, std::chrono::duration<double>(Clock::now() - start).count()); }
  } record{metrics_, operation, start, ok};
  // A void result can't be stored in a variable, so that case needs its own branch, chosen at
  // compile time.
  if constexpr (std::is_void_v<decltype(body())>) {
    body();
    ok = true;
  } else {
    auto result = body();
    ok = true;
    return result;
  }
}

// Handlers must return at once when this is false, because the 401 is already in `res`. On success
// `uid` has been filled in by the session check.
bool HttpApi::Authenticate(const HttpRequest& req, HttpResponse& res, std::string& uid) {
  std::string token = BearerToken(req);
  if (token.empty()) {
    SendError(res, 401, "unauthenticated", "sign in first: send \"Authorization: Bearer <token>\"");
    return false;
  }
  TokenCheck check = Timed("session_check", [&] { return auth_.Check(token, uid); });
  if (check == TokenCheck::Expired) {
    SendError(res, 401, "session-expired", "the session has expired; sign in again");
    return false;
  }
  // Expired was answered above, so whatever else isn't Valid is reported as an unknown token.
  if (check != TokenCheck::Valid) {
    SendError(res, 401, "invalid-token", "the session token is not known; sign in again");
    return false;
  }
  return true;
}

// Absent fields reach the auth service as empty strings, and its AuthError decides the answer. The
// new account is signed in at once: the 201 carries a session token with the uid.
void HttpApi::CreateAccount(const HttpRequest& req, HttpResponse& res) {
  json body = ParseObject(req);
  AuthOutcome outcome = Timed("create_account", [&] { return auth_.CreateAccount(StringField(body, "email"), StringField(body, "password"), req.clientAddress); });
  if (outcome.error != AuthError::None) return SendAuthError(res, outcome);
  SendJson(res, 201, json{{"uid", outcome.account.uid}, {"token", outcome.token}, {"email", outcome.account.email}});
}

// Same course as CreateAccount, but answers 200 and adds the stored display name, which a client
// would not know yet.
void HttpApi::SignIn(const HttpRequest& req, HttpResponse& res) {
  json body = ParseObject(req);
  AuthOutcome outcome = Timed("sign_in", [&] { return auth_.SignIn(StringField(body, "email"), StringField(body, "password"), req.clientAddress); });
  if (outcome.error != AuthError::None) return SendAuthError(res, outcome);
  SendJson(res, 200, json{{"uid", outcome.account.uid}, {"token", outcome.token}, {"email", outcome.account.email},
                          {"displayName", outcome.account.displayName}});
}

void HttpApi::SignOut(const HttpRequest& req, HttpResponse& res) {
  std::string uid;
  if (!Authenticate(req, res, uid)) return;
  // The token is read from the header again, since Authenticate hands back only the uid. It is
  // known to be valid at this point.
  Timed("sign_out", [&] { auth_.SignOut(BearerToken(req)); });
  res.status = 204;
}

void HttpApi::UpdateProfile(const HttpRequest& req, HttpResponse& res) {
  std::string uid;
  if (!Authenticate(req, res, uid)) return;
  json body = ParseObject(req);
  // StringField reads an absent field as empty, so without this test a body lacking the name would
  // blank it. An explicit null or "" still passes and stores an empty name.
  if (!body.contains("displayName")) Fail(400, "bad-request", "\"displayName\" is required");
  std::string name = StringField(body, "displayName");
  // The limit counts bytes, not letters: a name in two-byte UTF-8 letters can have 64 of them.
  if (name.size() > 128) Fail(400, "bad-request", "\"displayName\" may have at most 128 bytes");
  Timed("set_display_name", [&] { store_.SetDisplayName(uid, name); });
  SendJson(res, 200, json{{"uid", uid}, {"displayName", name}});
}

// Checks run from the session to the path, the access rule and the query parameters, so the
// store's tree is read only for a request that passed them all.
void HttpApi::ReadTree(const HttpRequest& req, HttpResponse& res) {
  std::string uid;
  if (!Authenticate(req, res, uid)) return;
  TreePath path = ParsePath(req.pathRest);
  RequireReadable(path);
  std::optional<TreePath> orderBy;
  if (req.HasParam("orderBy")) {
    // orderBy is parsed as a path, so it may name a deeper descendant of each child. The root is
    // refused because it names no child to sort by.
    orderBy = ParsePath(req.Param("orderBy"));
    if (orderBy->IsRoot()) Fail(400, "bad-path", "orderBy needs the name of a child");
  }
  std::optional<ChildLimit> limit = LimitOf(req);
  if (limit && !orderBy) Fail(400, "bad-request", "a limit needs orderBy");
  // Only a limited read hands the order to the store. An ordered read without a limit fetches the
  // whole subtree and leaves the ordering to OrderedChildrenText below.
  std::vector<TreeLeaf> leaves = limit ? Timed("read_limited", [&] { return store_.ReadOrderedLeaves(path, *orderBy, *limit); })
                                      : Timed("read", [&] { return store_.ReadLeaves(path); });
  res.status = 200;
  res.SetContent(orderBy ? OrderedChildrenText(path, leaves, *orderBy, limit) : SubtreeText(path, leaves), "application/json");
}

// The access rule is checked before the body is parsed, so a forbidden path answers 403 even when
// the body is malformed.
void HttpApi::WriteValue(const HttpRequest& req, HttpResponse& res) {
  std::string uid;
  if (!Authenticate(req, res, uid)) return;
  TreePath path = ParsePath(req.pathRest);
  RequireWritable(path, uid);
  json body = ParseObject(req);
  // Tests presence only. {"value": null} gets past it and is refused by ValueOf, so this route
  // can't be used to delete.
  if (!body.contains("value")) Fail(400, "bad-request", "the body needs {\"value\": ...}");
  TreeValue value = ValueOf(body["value"], "\"value\"");
  Timed("set", [&] { store_.Set(path, value); });
  SendJson(res, 200, json{{"value", ToJson(value)}});
}

// Serves POST <path>:add. The suffix is checked before the session, so a POST without it answers
// 404 even to a client that isn't signed in.
void HttpApi::AddValue(const HttpRequest& req, HttpResponse& res) {
  const std::string& target = req.pathRest;
  const std::string suffix = ":add";
  // The size test comes first because the subtraction is unsigned and would wrap for a target
  // shorter than the suffix. "users/u1/kills:add" passes and leaves the path "users/u1/kills".
  if (target.size() < suffix.size() || target.compare(target.size() - suffix.size(), suffix.size(), suffix) != 0) {
    Fail(404, "not-found", "POST on the database is only <path>:add");
  }
  std::string uid;
  if (!Authenticate(req, res, uid)) return;
  TreePath path = ParsePath(target.substr(0, target.size() - suffix.size()));
  RequireWritable(path, uid);
  json body = ParseObject(req);
  // A missing amount and one of the wrong type both become an empty optional, so one message
  // answers both.
  auto amount = body.contains("amount") ? Int32Of(body["amount"]) : std::nullopt;
  if (!amount) Fail(400, "bad-value", "the body needs {\"amount\": <32-bit signed integer>}");
  std::int32_t value = Timed("add", [&] { return store_.Add(path, *amount); });
  SendJson(res, 200, json{{"value", value}});
}

void HttpApi::UpdatePaths(const HttpRequest& req, HttpResponse& res) {
  std::string uid;
  if (!Authenticate(req, res, uid)) return;
  json body = ParseObject(req);
  if (body.empty()) Fail(400, "bad-request", "the update names no path");
  // Every path and value is checked while this list is built and the store is called once, after
  // the loop. A single bad path or forbidden key therefore refuses the whole request with nothing
  // written.
  std::vector<std::pair<TreePath, TreeWrite>> writes;
  for (auto it = body.begin(); it != body.end(); ++it) {
    TreePath path = ParsePath(it.key());
    RequireWritable(path, uid);
    writes.emplace_back(std::move(path), WriteOf(it.value(), "the value of " + it.key()));
  }
  Timed("update", [&] { store_.Update(writes); });
  SendJson(res, 200, json{{"written", writes.size()}});
}

void HttpApi::Settings(const HttpRequest& req, HttpResponse& res) {
  // The attribute records a client sends may hold anything an object holds; none changes the answer yet.
  if (req.method == "POST") {
    json body = ParseObject(req);
    for (const char* name : {"userAttributes", "appAttributes"}) {
      if (body.contains(name) && !body[name].is_object()) Fail(400, "bad-request", std::string("\"") + name + "\" must be an object");
    }
  }
  SendJson(res, 200, json{{"GameVersion", gameVersion_}});
}

// A false ping answers 503 here; a ping that throws is answered by the wrapper in Register.
void HttpApi::Health(const HttpRequest&, HttpResponse& res) {
  bool up = Timed("ping", [&] { return store_.Ping(); });
  SendJson(res, up ? 200 : 503, json{{"status", up ? "ok" : "unavailable"}});
}

// The handlers keep `this`, so this object must outlive the router and whatever copies of the
// handlers exist.
void HttpApi::Register(HttpRouter& router) {
  using Method = void (HttpApi::*)(const HttpRequest&, HttpResponse&);
  // Puts one error boundary around each member handler: whatever std::exception, StoreError or
  // ApiError it throws becomes a JSON answer. `route` is kept as a bare pointer, so it must be a
  // string literal or live as long as the handler.
  auto wrap = [this](const char* route, Method method) -> HttpHandler {
    return [this, route, method](const HttpRequest& req, HttpResponse& res) {
      try {
        (this->*method)(req, res);
      } catch (const ApiError& e) {
        SendError(res, e.status, e.kind, e.message);
      } catch (const StoreError& e) {
        // The first four kinds concern the request, so the client gets the store's own text.
        switch (e.kind()) {
          case StoreError::Kind::Conflict: SendError(res, 409, "conflict", e.what()); break;
          case StoreError::Kind::BelowFloor: SendError(res, 409, "below-floor", e.what()); break;
          case StoreError::Kind::Invalid: SendError(res, 400, "bad-request", e.what()); break;
          case StoreError::Kind::Quota: SendError(res, 413, "quota-exceeded", e.what()); break;
          case StoreError::Kind::Unavailable:
            // A store failure is logged in full, while the client gets a fixed text without the
            // details.
            spdlog::error("{} {}: {}", Metrics::MethodLabel(req.method), route, e.what());
            SendError(res, 503, "unavailable", "the store failed; try again later");
            break;
        }
      } catch (const std::exception& e) {
        // Reached by exceptions that no clause above took; again the details go to the log alone.
        spdlog::error("{} {} failed: {}", Metrics::MethodLabel(req.method), route, e.what());
        SendError(res, 500, "internal", "the request failed inside the server");
      }
    };
  };
  // `route` is the label for logs and metrics, not a key: several methods may share one, as both
  // "sessions" routes do. The lane defaults to Store, so a route that hashes passwords must name
  // Hash itself.
  auto add = [&](const char* method, const char* path, const char* route, Method handler, HttpLane lane = HttpLane::Store) {
    router.Add(method, path, route, lane, wrap(route, handler));
  };
  add("POST", "/v1/accounts", "accounts", &HttpApi::CreateAccount, HttpLane::Hash);
  add("POST", "/v1/sessions", "sessions", &HttpApi::SignIn, HttpLane::Hash);
  add("DELETE", "/v1/sessions", "sessions", &HttpApi::SignOut);
  add("PUT", "/v1/profile", "profile", &HttpApi::UpdateProfile);
  add("GET", "/v1/db", "db_read", &HttpApi::ReadTree);
  // Needed beside the exact route, which matches "/v1/db" alone. A prefix needs a non-empty rest,
  // so "/v1/db/" itself matches neither.
  router.AddPrefix("GET", "/v1/db/", "db_read", HttpLane::Store, wrap("db_read", &HttpApi::ReadTree));
  router.AddPrefix("PUT", "/v1/db/", "db_write", HttpLane::Store, wrap("db_write", &HttpApi::WriteValue));
  router.AddPrefix("POST", "/v1/db/", "db_add", HttpLane::Store, wrap("db_add", &HttpApi::AddValue));
  add("PATCH", "/v1/db", "db_update", &HttpApi::UpdatePaths);
  add("GET", "/v1/settings", "settings", &HttpApi::Settings);
  add("POST", "/v1/settings", "settings", &HttpApi::Settings);
  add("GET", "/healthz", "healthz", &HttpApi::Health);
  // Added directly because it has no member handler to wrap. The status stays at HttpResponse's
  // default of 200.
  router.Add("GET", "/metrics", "metrics", HttpLane::Store, [this](const HttpRequest&, HttpResponse& res) {
    res.SetContent(metrics_.Render(), "text/plain; version=0.0.4");
  });
}

}  // namespace zirh::server
