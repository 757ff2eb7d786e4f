// Prometheus exposition of the counters kept by Metrics.
#include "backend/metrics.h"

#include <fmt/format.h>

namespace zirh::server {

void Metrics::Histogram::Observe(double seconds) {
  for (std::size_t i = 0; i < kBuckets.size(); ++i) {
    if (seconds <= kBuckets[i]) counts[i] += 1;
  }
  count += 1;
  sum += seconds;
}

void Metrics::RecordRequest(const std::string& method, const std::string& route, int status, double seconds) {
  std::lock_guard lock(mutex_);
  requests_[{method, route, status}] += 1;
  requestLatency_[route].Observe(seconds);
}

void Metrics::RecordStoreOperation(const std::string& operation, bool ok, double seconds) {
  std::lock_guard lock(mutex_);
  storeOperations_[{operation, ok}] += 1;
  storeLatency_[operation].Observe(seconds);
}

namespace {

void RenderHistogram(std::string& out, const std::string& name, const std::string& label, const std::string& value,
                     const auto& histogram, const auto& buckets) {
  for (std::size_t i = 0; i < buckets.size(); ++i) {
    out += fmt::format("{}_bucket{{{}=\"{}\",le=\"{}\"}} {}\n", name, label, value, buckets[i], histogram.counts[i]);
  }
  out += fmt::format("{}_bucket{{{}=\"{}\",le=\"+Inf\"}} {}\n", name, label, value, histogram.count);
  out += fmt::format("{}_sum{{{}=\"{}\"}} {}\n", name, label, value, histogram.sum);
  out += fmt::format("{}_count{{{}=\"{}\"}} {}\n", name, label, value, histogram.count);
}

}  // namespace

std::string Metrics::Render() {
  std::lock_guard lock(mutex_);
  std::string out;
  out += "# HELP zirh_http_requests_total HTTP requests answered, by method, route and status.\n";
  out += "# TYPE zirh_http_requests_total counter\n";
  std::map<std::string, std::uint64_t> errors;
  for (const auto& [key, count] : requests_) {
    const auto& [method, route, status] = key;
    out += fmt::format("zirh_http_requests_total{{method=\"{}\",route=\"{}\",status=\"{}\"}} {}\n", method, route, status, count);
    if (status >= 400) errors[route] += count;
  }
  out += "# HELP zirh_http_request_errors_total HTTP requests answered with a 4xx or 5xx status, by route.\n";
  out += "# TYPE zirh_http_request_errors_total counter\n";
  for (const auto& [route, count] : errors) {
    out += fmt::format("zirh_http_request_errors_total{{route=\"{}\"}} {}\n", route, count);
  }
  out += "# HELP zirh_http_request_duration_seconds Time from a request's arrival to its answer, by route.\n";
  out += "# TYPE zirh_http_request_duration_seconds histogram\n";
  for (const auto& [route, histogram] : requestLatency_) {
    RenderHistogram(out, "zirh_http_request_duration_seconds", "route", route, histogram, kBuckets);
  }
  out += "# HELP zirh_store_operations_total Store operations, by operation and outcome.\n";
  out += "# TYPE zirh_store_operations_total counter\n";
  for (const auto& [key, count] : storeOperations_) {
    out += fmt::format("zirh_store_operations_total{{operation=\"{}\",outcome=\"{}\"}} {}\n", key.first,
                       key.second ? "ok" : "error", count);
  }
  out += "# HELP zirh_store_operation_duration_seconds Time a store operation took, by operation.\n";
  out += "# TYPE zirh_store_operation_duration_seconds histogram\n";
  for (const auto& [operation, histogram] : storeLatency_) {
    RenderHistogram(out, "zirh_store_operation_duration_seconds", "operation", operation, histogram, kBuckets);
  }
  return out;
}

}  // namespace zirh::server
