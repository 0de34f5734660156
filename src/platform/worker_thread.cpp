#include "platform/worker_thread.h"

#include <malloc.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace gridwork {

namespace {

// Room for the deepest call of a worker, a file read under a sanitizer's
// instrumentation, many times over.
constexpr size_t worker_stack_bytes = size_t{256} << 10;

void* run_work(void* work) {
  (*static_cast<std::function<void()>*>(work))();
  return nullptr;
}

// The attributes live only while the thread is made.
class ThreadAttributes {
 public:
  ThreadAttributes() {
    if (int error = pthread_attr_init(&attributes_); error != 0) fail(error);
    if (int error = pthread_attr_setstacksize(&attributes_, worker_stack_bytes); error != 0) {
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

WorkerThread::WorkerThread(std::function<void()> work)
    : work_(std::make_unique<std::function<void()>>(std::move(work))) {
  ThreadAttributes attributes;
  if (int error = pthread_create(&thread_, attributes.get(), run_work, work_.get()); error != 0)
    throw std::system_error(error, std::generic_category(), "worker thread");
}

WorkerThread::~WorkerThread() { pthread_join(thread_, nullptr); }

void share_one_malloc_arena() { mallopt(M_ARENA_MAX, 1); }

}  // namespace gridwork
