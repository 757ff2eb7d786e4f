// A web GET with a done flag, progress and error, running on a thread of its own.
#pragma once

#include <atomic>
#include <memory>
#include <string>

namespace zirh {

class WebRequest {
 public:
  // Starts the request at once; `timeoutSeconds` bounds the connection and each read.
  static std::shared_ptr<WebRequest> Get(const std::string& url, int timeoutSeconds = 10);

  bool IsDone() const { return done_.load(std::memory_order_acquire); }
  // 0 before the answer starts, the share of the body received while it arrives, 1 when done.
  float Progress() const { return progress_.load(std::memory_order_relaxed); }
  // Read these only once IsDone() is true. Error is empty on success; an HTTP status of 400
  // or more is an error too.
  const std::string& Error() const { return error_; }
  int Status() const { return status_; }
  const std::string& Text() const { return text_; }
  const std::string& Url() const { return url_; }

 private:
  void Run(int timeoutSeconds);

  std::string url_;
  std::atomic<bool> done_{false};
  std::atomic<float> progress_{0};
  std::string error_;
  int status_ = 0;
  std::string text_;
};

}  // namespace zirh
