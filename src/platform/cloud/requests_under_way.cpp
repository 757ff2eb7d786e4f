// The process-wide count behind RequestUnderWay.
#include "platform/cloud/requests_under_way.h"

#include <atomic>

namespace zirh {

namespace {
// Counts the living tokens: construction adds one and destruction removes one, while copies of a
// shared pointer share a single token and so count once.
std::atomic<int> underWay{0};
}  // namespace

RequestUnderWay::RequestUnderWay() { underWay.fetch_add(1, std::memory_order_relaxed); }
RequestUnderWay::~RequestUnderWay() { underWay.fetch_sub(1, std::memory_order_relaxed); }

std::shared_ptr<RequestUnderWay> RequestUnderWay::Begin() { return std::shared_ptr<RequestUnderWay>(new RequestUnderWay()); }

// Relaxed order is enough because the number guards no other data.
int RequestUnderWay::Count() { return underWay.load(std::memory_order_relaxed); }

}  // namespace zirh
