// The object pool's size classes and blocks.
#include "platform/scene/object_pool.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
// Serves small allocations from a free list for their size class, or else cuts the next cell off
// the newest block; larger ones go to the global allocator. Free pushes a cell back on its class's
// list, and blocks are released only by the destructor. One mutex guards the lists, the cursor and
// the blocks. ObjectPool forwards to one process-wide pool, or to the global allocator when this
// macro is defined.
#define ZIRH_POOL_PASS_THROUGH 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZIRH_POOL_PASS_THROUGH 1
#endif
#endif

namespace zirh {

namespace {

constexpr std::size_t ClassOf(std::size_t size) {
  // Rounds up to whole granules, less one: 1 to 16 bytes give class 0, 17 gives 1 and 4096 gives
  // 255, the last. Size 0 would wrap around, so callers raise it to 1 first.
  return (size + SizeClassPool::kGranule - 1) / SizeClassPool::kGranule - 1;
}

// A block on a 2 MiB boundary, so that the kernel can map it with one huge page.
char* NewBlock() {
  constexpr std::size_t kBlock = SizeClassPool::kBlock;
#if defined(__linux__)
  // Maps twice the block size because mmap promises only page alignment; such a range holds one
  // whole aligned block, and the ends around it are unmapped below.
  void* raw = mmap(nullptr, 2 * kBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  char* start = static_cast<char*>(raw);
  char* aligned = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(start) + kBlock - 1) & ~(kBlock - 1));
  if (aligned > start) munmap(start, aligned - start);
  if (char* tail = aligned + kBlock; tail < start + 2 * kBlock) munmap(tail, start + 2 * kBlock - tail);
  madvise(aligned, kBlock, MADV_HUGEPAGE);
  return aligned;
#else
  return static_cast<char*>(::operator new(kBlock));
#endif
}

void DeleteBlock(char* block) {
#if defined(__linux__)
  munmap(block, SizeClassPool::kBlock);
#else
  ::operator delete(block);
#endif
}

}  // namespace

SizeClassPool::~SizeClassPool() {
  for (char* b : blocks_) DeleteBlock(b);
}

void* SizeClassPool::Allocate(std::size_t size) {
  if (size == 0) size = 1;
  if (size > kLargest) return ::operator new(size);
  const std::size_t c = ClassOf(size);
  std::lock_guard guard(lock_);
  if (FreeCell* cell = free_[c]) {
    free_[c] = cell->next;
    return cell;
  }
  const std::size_t bytes = (c + 1) * kGranule;
  if (!cursor_ || static_cast<std::size_t>(end_ - cursor_) < bytes) {
    // What is left of the old block (under kLargest bytes) stays unused.
    blocks_.reserve(blocks_.size() + 1);
    cursor_ = NewBlock();
    end_ = cursor_ + kBlock;
    // The reserve above keeps this push from throwing, which would lose the new block.
    blocks_.push_back(cursor_);
  }
  void* p = cursor_;
  cursor_ += bytes;
  return p;
}

void SizeClassPool::Free(void* p, std::size_t size) noexcept {
  if (!p) return;
  if (size == 0) size = 1;
  if (size > kLargest) {
    ::operator delete(p, size);
    return;
  }
  const std::size_t c = ClassOf(size);
  std::lock_guard guard(lock_);
  // The link lives in the freed memory itself. The size passed must be the one allocated, or the
  // cell joins the wrong class's list.
  auto* cell = static_cast<FreeCell*>(p);
  cell->next = free_[c];
  free_[c] = cell;
}

std::size_t SizeClassPool::blockCount() const {
  std::lock_guard guard(lock_);
  return blocks_.size();
}

#if !defined(ZIRH_POOL_PASS_THROUGH)
namespace {
SizeClassPool& ProcessPool() {
  // Never destroyed: objects may still be freed by static destructors after main.
  static SizeClassPool* pool = new SizeClassPool;
  return *pool;
}
}  // namespace
#endif

void* ObjectPool::Allocate(std::size_t size) {
#if defined(ZIRH_POOL_PASS_THROUGH)
  return ::operator new(size);
#else
  return ProcessPool().Allocate(size);
#endif
}

void ObjectPool::Free(void* p, std::size_t size) noexcept {
#if defined(ZIRH_POOL_PASS_THROUGH)
  ::operator delete(p, size);
#else
  ProcessPool().Free(p, size);
#endif
}

}  // namespace zirh
