/*
 * Starts threads on small stacks, either cut from one shared mapping or allocated by the system.
 * ThreadStacks hands out addresses that WorkerThread passes to pthread_create through short-lived
 * attributes. Destroying a WorkerThread joins it, so the threads must go before their stacks.
 */
#include "platform/worker_thread.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace gridwork {

namespace {

void* run_work(void* work) {
  (*static_cast<std::function<void()>*>(work))();
  return nullptr;
}

// The attributes live only while the thread is made.
class ThreadAttributes {
 public:
  explicit ThreadAttributes(void* stack) {
    if (int error = pthread_attr_init(&attributes_); error != 0) fail(error);
    const int error = stack != nullptr
                          ? pthread_attr_setstack(&attributes_, stack, worker_stack_bytes)
                          : pthread_attr_setstacksize(&attributes_, worker_stack_bytes);
    if (error != 0) {
      // The destructor does not run for a constructor that throws, so the attributes are released
      // here.
      pthread_attr_destroy(&attributes_);
      fail(error);
    }
  }
  ThreadAttributes(const ThreadAttributes&) = delete;
  ThreadAttributes& operator=(const ThreadAttributes&) = delete;
  ~ThreadAttributes() { pthread_attr_destroy(&attributes_); }
  const pthread_attr_t* get() const { return &attributes_; }

 private:
  [[noreturn]] static void fail(int error) {
    throw std::system_error(error, std::generic_category(), "thread attributes");
  }
  pthread_attr_t attributes_;
};

}  // namespace

ThreadStacks::ThreadStacks(size_t count) {
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page <= 0 || count == 0) return;
  guard_bytes_ = static_cast<size_t>(page);
  const size_t slot = guard_bytes_ + worker_stack_bytes;
  void* mapping = ::mmap(nullptr, slot * count, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
  if (mapping == MAP_FAILED) return;
  mapping_ = static_cast<char*>(mapping);
  for (size_t i = 0; i < count; ++i) {
    // pthreads adds no guard of its own to a stack the caller supplies, so each slot's lowest page
    // is closed here.
    if (::mprotect(mapping_ + i * slot, guard_bytes_, PROT_NONE) != 0) {
      ::munmap(mapping_, slot * count);
      // With mapping_ null the destructor skips a second unmapping, and slots_ still at 0 makes
      // take give nullptr.
      mapping_ = nullptr;
      return;
    }
  }
  slots_ = count;
}

ThreadStacks::~ThreadStacks() {
  if (mapping_ != nullptr) ::munmap(mapping_, slots_ * (guard_bytes_ + worker_stack_bytes));
}

void* ThreadStacks::take() {
  if (given_ == slots_) return nullptr;
  // With 4096-byte pages a slot is 266240 bytes, so the second stack begins at offset 270336, just
  // above its guard.
  return mapping_ + given_++ * (guard_bytes_ + worker_stack_bytes) + guard_bytes_;
}

WorkerThread::WorkerThread(std::function<void()> work, void* stack)
    : work_(std::make_unique<std::function<void()>>(std::move(work))) {
  ThreadAttributes attributes(stack);
  // The thread gets the address of the heap-held function, which stays put. On failure the
  // constructor throws, so nothing is joined and work_ is freed.
  if (int error = pthread_create(&thread_, attributes.get(), run_work, work_.get()); error != 0)
    throw std::system_error(error, std::generic_category(), "worker thread");
}

WorkerThread::~WorkerThread() { pthread_join(thread_, nullptr); }

void share_one_malloc_arena() { mallopt(M_ARENA_MAX, 1); }

}  // namespace gridwork
