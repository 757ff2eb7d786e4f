// Counters and latency histograms of the HTTP API and the store, exposed in Prometheus text
// form through prometheus-cpp. Labels come from fixed sets, so no request can add a series.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace prometheus {
class Counter;
class Histogram;
class Registry;
template <typename T>
class Family;
}  // namespace prometheus

namespace zirh::server {

class Metrics {
 public:
  Metrics();
  ~Metrics();

  // `method` is any text a client sent: outside the methods the API serves it counts as "other".
  // `route` is one of the API's own route names.
  void RecordRequest(std::string_view method, const std::string& route, int status, double seconds);
  void RecordStoreOperation(const std::string& operation, bool ok, double seconds);
  // A connection refused by the connection limits, by cause ("address" or "total").
  void RecordRefusedConnection(const std::string& cause);
  std::string Render();

  // The method label for a request's method.
  static std::string_view MethodLabel(std::string_view method);

 private:
  std::shared_ptr<prometheus::Registry> registry_;
  prometheus::Family<prometheus::Counter>& requests_;
  prometheus::Family<prometheus::Counter>& requestErrors_;
  prometheus::Family<prometheus::Histogram>& requestLatency_;
  prometheus::Family<prometheus::Counter>& storeOperations_;
  prometheus::Family<prometheus::Histogram>& storeLatency_;
  prometheus::Family<prometheus::Counter>& refusedConnections_;
};

}  // namespace zirh::server
