// Counters and latency histograms of the HTTP API and the store, in Prometheus text form.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace zirh::server {

class Metrics {
 public:
  void RecordRequest(const std::string& method, const std::string& route, int status, double seconds);
  void RecordStoreOperation(const std::string& operation, bool ok, double seconds);
  std::string Render();

 private:
  static constexpr std::array<double, 12> kBuckets{0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5};
  struct Histogram {
    std::array<std::uint64_t, kBuckets.size()> counts{};
    std::uint64_t count = 0;
    double sum = 0;
    void Observe(double seconds);
  };

  std::mutex mutex_;
  std::map<std::tuple<std::string, std::string, int>, std::uint64_t> requests_;
  std::map<std::string, Histogram> requestLatency_;
  std::map<std::pair<std::string, bool>, std::uint64_t> storeOperations_;
  std::map<std::string, Histogram> storeLatency_;
};

}  // namespace zirh::server
