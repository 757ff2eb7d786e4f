// The metric families and their exposition.
#include "backend/metrics.h"

#include <prometheus/counter.h>
#include <prometheus/histogram.h>
#include <prometheus/registry.h>
#include <prometheus/text_serializer.h>

#include <array>

namespace zirh::server {

namespace {

// Upper bounds in seconds, which must stay in ascending order. An observation of 0.03 falls in the
// 0.05 bucket; one above 5 is counted only in the implicit infinite bucket. Both latency
// histograms share these bounds.
const prometheus::Histogram::BucketBoundaries kBuckets{0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5};

constexpr std::array<std::string_view, 7> kMethods{"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"};

}  // namespace

// The registry owns the families and the members only refer to them, so registry_ has to be
// initialized first and live as long as they are used.
Metrics::Metrics()
    : registry_(std::make_shared<prometheus::Registry>()),
      requests_(prometheus::BuildCounter()
                    .Name("zirh_http_requests_total")
                    .Help("HTTP requests answered, by method, route and status.")
                    .Register(*registry_)),
      requestErrors_(prometheus::BuildCounter()
                         .Name("zirh_http_request_errors_total")
                         .Help("HTTP requests answered with a 4xx or 5xx status, by route.")
                         .Register(*registry_)),
      requestLatency_(prometheus::BuildHistogram()
                          .Name("zirh_http_request_duration_seconds")
                          .Help("Time from a request's arrival to its answer, by route.")
                          .Register(*registry_)),
      storeOperations_(prometheus::BuildCounter()
                           .Name("zirh_store_operations_total")
                           .Help("Store operations, by operation and outcome.")
                           .Register(*registry_)),
      storeLatency_(prometheus::BuildHistogram()
                        .Name("zirh_store_operation_duration_seconds")
                        .Help("Time a store operation took, by operation.")
                        .Register(*registry_)),
      refusedConnections_(prometheus::BuildCounter()
                              .Name("zirh_http_connections_refused_total")
                              .Help("HTTP connections refused by the connection limits, by cause.")
                              .Register(*registry_)) {}

Metrics::~Metrics() = default;

// Returns a view of a constant, not of the argument, so the result outlives the client's text. The
// comparison is exact: "GET" keeps its name, while "get" becomes "other".
std::string_view Metrics::MethodLabel(std::string_view method) {
  for (std::string_view known : kMethods) {
    if (known == method) return known;
  }
  return "other";
}

void Metrics::RecordRequest(std::string_view method, const std::string& route, int status, double seconds) {
  // Add returns the existing series for a label set and creates it on first use, so repeated calls
  // count into the same one.
  requests_.Add({{"method", std::string(MethodLabel(method))}, {"route", route}, {"status", std::to_string(status)}}).Increment();
  // An error is counted twice on purpose of the two families: a 404 raises both the request total
  // and the error total.
  if (status >= 400) requestErrors_.Add({{"route", route}}).Increment();
  // The session passes 0 seconds for answers given before dispatch, such as a refused connection,
  // and these land in the lowest bucket.
  requestLatency_.Add({{"route", route}}, kBuckets).Observe(seconds);
}

// Only the counter carries the outcome; the histogram mixes the times of successful and failed
// operations.
void Metrics::RecordStoreOperation(const std::string& operation, bool ok, double seconds) {
  storeOperations_.Add({{"operation", operation}, {"outcome", ok ? "ok" : "error"}}).Increment();
  storeLatency_.Add({{"operation", operation}}, kBuckets).Observe(seconds);
}

void Metrics::RecordRefusedConnection(const std::string& cause) { refusedConnections_.Add({{"cause", cause}}).Increment(); }

std::string Metrics::Render() { return prometheus::TextSerializer().Serialize(registry_->Collect()); }

}  // namespace zirh::server
