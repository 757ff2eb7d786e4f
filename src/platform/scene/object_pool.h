// Memory for scene objects and components: size classes carved from large blocks that the kernel
// may back with huge pages. A match's objects then sit together, apart from short-lived
// allocations, and a frame's walk over thousands of units needs few page-table walks.
#pragma once

#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

namespace zirh {

// Free lists by size class (16-byte steps up to 4 KiB), refilled from 2 MiB blocks on a 2 MiB
// boundary, advised for huge pages. Freed memory goes back to its class for the next object of
// that size; the blocks go back to the system with the pool. Thread-safe.
class SizeClassPool {
 public:
  static constexpr std::size_t kGranule = 16;
  static constexpr std::size_t kLargest = 4096;  // larger ones go to the global allocator
  static constexpr std::size_t kBlock = std::size_t{2} << 20;

  SizeClassPool() = default;
  ~SizeClassPool();
  SizeClassPool(const SizeClassPool&) = delete;
  SizeClassPool& operator=(const SizeClassPool&) = delete;

  void* Allocate(std::size_t size);
  void Free(void* p, std::size_t size) noexcept;
  std::size_t blockCount() const;

 private:
  struct FreeCell {
    FreeCell* next;
  };
  static constexpr std::size_t kClasses = kLargest / kGranule;
  mutable std::mutex lock_;
  FreeCell* free_[kClasses] = {};
  char* cursor_ = nullptr;  // the unused rest of the newest block
  char* end_ = nullptr;
  std::vector<char*> blocks_;
};

// The process's pool for objects and components. Builds with AddressSanitizer use the global
// allocator instead, so that use after free and leaks of objects stay visible.
struct ObjectPool {
  static void* Allocate(std::size_t size);
  static void Free(void* p, std::size_t size) noexcept;
};

// The pool as an allocator, for what lives beside the objects (their life tokens).
template <class T> struct PoolAllocator {
  using value_type = T;
  PoolAllocator() = default;
  template <class U> PoolAllocator(const PoolAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(ObjectPool::Allocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { ObjectPool::Free(p, n * sizeof(T)); }
  friend bool operator==(const PoolAllocator&, const PoolAllocator&) { return true; }
};

// Class allocation functions that take their memory from the pool; over-aligned types use the
// global ones.
#define ZIRH_POOLED_ALLOCATION                                                                        \
  static void* operator new(std::size_t size) { return ::zirh::ObjectPool::Allocate(size); }          \
  static void operator delete(void* p, std::size_t size) noexcept { ::zirh::ObjectPool::Free(p, size); } \
  static void* operator new(std::size_t size, std::align_val_t a) { return ::operator new(size, a); } \
  static void operator delete(void* p, std::size_t size, std::align_val_t a) noexcept {               \
    ::operator delete(p, size, a);                                                                    \
  }

}  // namespace zirh
