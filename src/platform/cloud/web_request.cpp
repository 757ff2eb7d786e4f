// Web GETs through cpp-httplib on a detached thread that keeps the request alive until it ends.
#include "platform/cloud/web_request.h"

#include <httplib.h>

#include <thread>

#include "platform/cloud/requests_under_way.h"

namespace zirh {

// Starts a GET on its own thread and returns a handle to poll. The thread's copy of the handle
// keeps the object alive, and its token keeps the request counted until the thread ends. Run
// splits the address, performs the request and fills in the results, then sets the done flag as
// its last step.
std::shared_ptr<WebRequest> WebRequest::Get(const std::string& url, int timeoutSeconds) {
  auto request = std::shared_ptr<WebRequest>(new WebRequest());
  request->url_ = url;
  // Detached: the game may drop its handle at any time, and joining would block its frame.
  std::thread([request, timeoutSeconds, underWay = RequestUnderWay::Begin()] { request->Run(timeoutSeconds); }).detach();
  return request;
}

void WebRequest::Run(int timeoutSeconds) {
  std::size_t scheme = url_.find("://");
  // The search starts after "://", so its slashes aren't taken for the path: with "https" the
  // scheme ends at 5 and the search begins at 8.
  std::size_t pathStart = scheme == std::string::npos ? std::string::npos : url_.find('/', scheme + 3);
  if (scheme == std::string::npos || (url_.compare(0, scheme, "http") != 0 && url_.compare(0, scheme, "https") != 0)) {
    error_ = "not an http or https address: " + url_;
  } else {
    std::string origin = url_.substr(0, pathStart);
    std::string path = pathStart == std::string::npos ? "/" : url_.substr(pathStart);
    httplib::Client client(origin);
    client.set_connection_timeout(timeoutSeconds);
    client.set_read_timeout(timeoutSeconds);
    client.set_follow_location(true);
    httplib::Result result = client.Get(path.c_str(), [this](std::uint64_t current, std::uint64_t total) {
      // An unknown length arrives as a total of 0 and leaves progress alone. The factor holds a
      // fully received body at 0.99, since 1 is kept for done.
      if (total > 0) progress_.store(static_cast<float>(current) / static_cast<float>(total) * 0.99f, std::memory_order_relaxed);
      return true;
    });
    if (!result) {
      error_ = "cannot reach " + url_ + ": " + httplib::to_string(result.error());
    } else {
      status_ = result->status;
      text_ = result->body;
      // The status and body stay readable beside the error.
      if (status_ >= 400) error_ = "HTTP " + std::to_string(status_) + " from " + url_;
    }
  }
  progress_.store(1, std::memory_order_relaxed);
  // Must come last: the release store pairs with the acquire load in IsDone, so a reader that sees
  // done also sees the error, status and text.
  done_.store(true, std::memory_order_release);
}

}  // namespace zirh
