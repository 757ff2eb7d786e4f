// Worker threads with one keep-alive HTTP connection each, and the JSON request helper.
#include "platform/cloud/cloud_client.h"

#include <httplib.h>

#include "platform/cloud/requests_under_way.h"

namespace zirh {

namespace {
thread_local httplib::Client* workerHttp = nullptr;
}  // namespace

CloudClient::CloudClient(CloudSettings settings) : settings_(std::move(settings)) {
  int count = settings_.workerThreads < 1 ? 1 : settings_.workerThreads;
  for (int i = 0; i < count; ++i)
    workers_.emplace_back([queue = queue_, settings = settings_] { Work(*queue, settings); });
}

CloudClient::~CloudClient() {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->stopping = true;
  }
  queue_->ready.notify_all();
  // The last reference may go with a finished job on one of our own workers: that worker cannot
  // join itself, so it is left to leave its loop on its own, holding the queue.
  for (auto& worker : workers_) {
    if (worker.get_id() == std::this_thread::get_id()) worker.detach();
    else worker.join();
  }
}

void CloudClient::Post(std::function<void()> job) {
  {
    std::lock_guard lock(queue_->mutex);
    // The job carries its count: it ends when the job has run, or is dropped with the queue.
    queue_->jobs.push_back([job = std::move(job), underWay = RequestUnderWay::Begin()] { job(); });
  }
  queue_->ready.notify_one();
}

void CloudClient::Work(JobQueue& queue, const CloudSettings& settings) {
  httplib::Client http(settings.backendUrl);
  http.set_keep_alive(true);
  http.set_tcp_nodelay(true);  // a request goes out in two writes; Nagle would hold the second
  http.set_connection_timeout(settings.connectTimeoutSeconds);
  http.set_read_timeout(settings.readTimeoutSeconds);
  http.set_write_timeout(settings.readTimeoutSeconds);
  workerHttp = &http;
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock lock(queue.mutex);
      queue.ready.wait(lock, [&] { return queue.stopping || !queue.jobs.empty(); });
      // Requests not yet started when the client goes away are dropped; their tasks stay not done.
      if (queue.stopping) break;
      job = std::move(queue.jobs.front());
      queue.jobs.pop_front();
    }
    job();
  }
  workerHttp = nullptr;
}

CloudReply CloudClient::Request(const std::string& method, const std::string& path, const nlohmann::json& body) {
  std::string token;
  {
    std::lock_guard lock(sessionMutex_);
    token = token_;
  }
  return RequestWithToken(method, path, token, body);
}

CloudReply CloudClient::RequestWithToken(const std::string& method, const std::string& path, const std::string& token,
                                         const nlohmann::json& body) {
  CloudReply reply;
  if (!workerHttp) {
    reply.error = CloudError::Server;
    reply.message = "a cloud request ran outside the cloud client's workers";
    return reply;
  }
  httplib::Headers headers;
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  std::string payload = body.is_null() ? std::string() : body.dump();
  httplib::Result result = method == "GET"      ? workerHttp->Get(path.c_str(), headers)
                           : method == "DELETE" ? workerHttp->Delete(path.c_str(), headers)
                           : method == "PUT"    ? workerHttp->Put(path.c_str(), headers, payload, "application/json")
                           : method == "PATCH"  ? workerHttp->Patch(path.c_str(), headers, payload, "application/json")
                                                : workerHttp->Post(path.c_str(), headers, payload, "application/json");
  if (!result) {
    reply.error = CloudError::Network;
    reply.message = "cannot reach " + settings_.backendUrl + ": " + httplib::to_string(result.error());
    return reply;
  }
  reply.status = result->status;
  reply.body = nlohmann::json::parse(result->body, nullptr, false);
  if (reply.status >= 200 && reply.status < 300) return reply;
  std::string name = reply.body.is_object() ? reply.body.value("error", "") : "";
  reply.error = CloudErrorFromApi(name, reply.status);
  reply.message = reply.body.is_object() ? reply.body.value("message", name) : "HTTP " + std::to_string(reply.status);
  if (reply.message.empty()) reply.message = "HTTP " + std::to_string(reply.status);
  return reply;
}

std::optional<CloudUser> CloudClient::CurrentUser() const {
  std::lock_guard lock(sessionMutex_);
  return user_;
}

void CloudClient::SetSession(CloudUser user, std::string token) {
  std::lock_guard lock(sessionMutex_);
  user_ = std::move(user);
  token_ = std::move(token);
}

void CloudClient::SetDisplayName(const std::string& name) {
  std::lock_guard lock(sessionMutex_);
  if (user_) user_->displayName = name;
}

std::string CloudClient::ClearSession() {
  std::lock_guard lock(sessionMutex_);
  user_.reset();
  return std::exchange(token_, std::string());
}

}  // namespace zirh
