// Cloud database requests over the HTTP API's /v1/db.
#include "platform/cloud/cloud_database.h"

#include "platform/cloud/cloud_client.h"

namespace zirh {

namespace {

nlohmann::json ToJson(const DatabaseValue& value) {
  return std::visit([](const auto& v) { return nlohmann::json(v); }, value);
}

// An increment becomes an object such as {"add": 5, "floor": 0}, with "floor" left out when unset,
// while plain values are sent bare. The object form is what sets the two apart.
nlohmann::json ToJson(const DatabaseWrite& write) {
  if (const auto* add = std::get_if<DatabaseAdd>(&write)) {
    nlohmann::json body{{"add", add->amount}};
    if (add->floor) body["floor"] = *add->floor;
    return body;
  }
  if (const auto* text = std::get_if<std::string>(&write)) return *text;
  if (const auto* integer = std::get_if<std::int32_t>(&write)) return *integer;
  // bool is what remains after the tests above. A new alternative in DatabaseWrite needs its own
  // branch before this line, or std::get throws.
  return std::get<bool>(write);
}

// Keys are letters, digits, '-' and '_'; anything else is escaped so the server can refuse it clearly.
std::string Escape(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Taken as unsigned, bytes from 128 up stay positive and the shift below gives an index from 0
  // to 15. A space, 0x20, becomes "%20", and a multi-byte UTF-8 character is escaped byte by byte.
  for (unsigned char c : text) {
    // The slash stays as it is because whole paths pass through here and it separates their keys.
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '/';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string DbRoute(const std::string& path) { return path.empty() ? "/v1/db" : "/v1/db/" + Escape(path); }

}  // namespace

// Only builds a longer path; no request is made. A child of the root gets no leading slash.
DatabaseReference DatabaseReference::Child(const std::string& key) const {
  return DatabaseReference(client_, path_.empty() ? key : path_ + "/" + key);
}

// For "users/u1/score" this is "score"; for the root it is empty.
std::string DatabaseReference::Key() const {
  std::size_t slash = path_.rfind('/');
  return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

TaskPtr<DataSnapshot> DatabaseReference::GetValue() const {
  // Path and key are copied into the job, so this reference may be gone by the time the request
  // runs.
  return client_->Start<DataSnapshot>([client = client_, path = path_, key = Key()](Task<DataSnapshot>& task) {
    CloudReply reply = client->Request("GET", DbRoute(path));
    if (reply.error != CloudError::None) return task.Fail(reply.error, reply.message);
    task.Complete(DataSnapshot::FromJson(key, reply.body));
  });
}

TaskPtr<Unit> DatabaseReference::Write(DatabaseValue value) const {
  return client_->Start<Unit>([client = client_, path = path_, value = std::move(value)](Task<Unit>& task) {
    CloudReply reply = client->Request("PUT", DbRoute(path), nlohmann::json{{"value", ToJson(value)}});
    if (reply.error != CloudError::None) return task.Fail(reply.error, reply.message);
    task.Complete({});
  });
}

TaskPtr<std::int32_t> DatabaseReference::Add(std::int32_t amount) const {
  return client_->Start<std::int32_t>([client = client_, path = path_, amount](Task<std::int32_t>& task) {
    // The suffix is added after escaping, so its colon arrives as written, while a colon inside a
    // key is sent as "%3A".
    CloudReply reply = client->Request("POST", DbRoute(path) + ":add", nlohmann::json{{"amount", amount}});
    if (reply.error != CloudError::None) return task.Fail(reply.error, reply.message);
    // Falls back to 0 when the reply object has no "value".
    task.Complete(reply.body.value("value", 0));
  });
}

DatabaseQuery DatabaseReference::OrderByChild(std::string childKey) const { return DatabaseQuery(*this, client_, std::move(childKey)); }

// Works on a copy, so the query it is called on keeps its own limit. There is one limit slot:
// LimitToFirst(5) followed by LimitToLast(3) keeps only the last 3.
DatabaseQuery DatabaseQuery::Limited(End end, int n) const {
  DatabaseQuery limited = *this;
  limited.limit_ = std::pair{end, n};
  return limited;
}

DatabaseQuery DatabaseQuery::LimitToLast(int n) const { return Limited(End::Last, n); }
DatabaseQuery DatabaseQuery::LimitToFirst(int n) const { return Limited(End::First, n); }

TaskPtr<DataSnapshot> DatabaseQuery::GetValue() const {
  // Ordering "scores" by "points" with the last 10 gives
  // "/v1/db/scores?orderBy=points&limitToLast=10".
  std::string target = DbRoute(node_.Path()) + "?orderBy=" + Escape(childKey_);
  if (limit_) target += (limit_->first == End::First ? "&limitToFirst=" : "&limitToLast=") + std::to_string(limit_->second);
  return client_->Start<DataSnapshot>(
      [client = client_, target = std::move(target), key = node_.Key()](Task<DataSnapshot>& task) {
        CloudReply reply = client->Request("GET", target);
        if (reply.error != CloudError::None) return task.Fail(reply.error, reply.message);
        task.Complete(DataSnapshot::FromOrderedPairs(key, reply.body));
      });
}

TaskPtr<Unit> CloudDatabase::UpdateChildren(std::vector<std::pair<std::string, DatabaseWrite>> writes) const {
  // Starts as an object, since a null body would be sent as an empty payload when there are no
  // writes.
  nlohmann::json body = nlohmann::json::object();
  // Paths travel as JSON keys, not in the URL, so they are not escaped. If a path occurs twice,
  // the later write wins.
  for (const auto& [path, value] : writes) body[path] = ToJson(value);
  return client_->Start<Unit>([client = client_, body = std::move(body)](Task<Unit>& task) {
    // All writes go in a single request, so the task has one outcome for the whole set.
    CloudReply reply = client->Request("PATCH", "/v1/db", body);
    if (reply.error != CloudError::None) return task.Fail(reply.error, reply.message);
    task.Complete({});
  });
}

}  // namespace zirh
