// Test support: an HTTP connection at the level of bytes, from a chosen loopback source address,
// for requests no well-behaved client library would send and for clients that send slowly.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zirh::test {

struct RawReply {
  int status = 0;  // 0 when no whole answer came
  std::string head;  // status line and header fields
  std::string body;
  nlohmann::json json;
};

// A whole POST request with a JSON body.
inline std::string PostRequest(const std::string& path, const nlohmann::json& body) {
  std::string text = body.dump();
  return "POST " + path + " HTTP/1.1\r\nHost: zirh\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(text.size()) +
         "\r\n\r\n" + text;
}

class RawConnection {
 public:
  // Connects to 127.0.0.1:port from `source` (any address of 127.0.0.0/8 is this machine).
  explicit RawConnection(int port, const std::string& source = "127.0.0.1") {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
                 ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  }
  ~RawConnection() { Close(); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool Connected() const { return connected_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  // False once the server has closed (or reset) the connection.
  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

  // One answer: status line, header fields and a body of its Content-Length (none for an answer
  // to HEAD, `toHead`).
  RawReply Read(std::chrono::milliseconds timeout = std::chrono::seconds(10), bool toHead = false) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    RawReply reply;
    std::size_t headEnd;
    while ((headEnd = received_.find("\r\n\r\n")) == std::string::npos) {
      if (Receive(deadline) != Got::Bytes) return reply;
    }
    reply.head = received_.substr(0, headEnd);
    std::size_t length = 0;
    std::string lower = reply.head;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (std::size_t at = lower.find("\r\ncontent-length:"); at != std::string::npos && !toHead) length = std::stoul(lower.substr(at + 17));
    while (received_.size() < headEnd + 4 + length) {
      if (Receive(deadline) != Got::Bytes) return reply;
    }
    reply.body = received_.substr(headEnd + 4, length);
    received_.erase(0, headEnd + 4 + length);
    reply.status = std::stoi(reply.head.substr(9, 3));
    reply.json = nlohmann::json::parse(reply.body, nullptr, false);
    return reply;
  }

  // Sends one request and reads its answer.
  RawReply Ask(const std::string& request) {
    Send(request);
    return Read();
  }

  // Whether the server closes the connection within `timeout`, dropping whatever it sends.
  bool ClosedWithin(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
      switch (Receive(deadline)) {
        case Got::Bytes: received_.clear(); break;
        case Got::End: return true;
        case Got::Nothing: return false;
      }
    }
  }

 private:
  enum class Got { Bytes, End, Nothing };

  // Waits for bytes until `deadline`: some came, or the stream ended (closed or reset), or nothing came.
  Got Receive(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return Got::Nothing;
    pollfd pfd{fd_, POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(left)) <= 0) return Got::Nothing;
    char chunk[65536];
    ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
    if (got <= 0) return Got::End;
    received_.append(chunk, static_cast<std::size_t>(got));
    return Got::Bytes;
  }

  int fd_ = -1;
  bool connected_ = false;
  std::string received_;
};

}  // namespace zirh::test
