// A count of the requests to outside services (the backend, web checks) under way in this
// process. A headless run on a fixed frame time paces itself to the wall clock while any is, so a
// game-time wait for an answer lasts as long as it would for a player.
#pragma once

#include <memory>

namespace zirh {

class RequestUnderWay {
 public:
  // Counts one request from now until the returned token (and every copy) is gone.
  static std::shared_ptr<RequestUnderWay> Begin();
  static int Count();

  RequestUnderWay(const RequestUnderWay&) = delete;
  RequestUnderWay& operator=(const RequestUnderWay&) = delete;
  ~RequestUnderWay();

 private:
  RequestUnderWay();
};

}  // namespace zirh
