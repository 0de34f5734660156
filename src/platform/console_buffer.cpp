#include "platform/console_buffer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/write_all.h"

namespace gridwork {

ConsoleBuffer::ConsoleBuffer(int descriptor, size_t capacity)
    : descriptor_(descriptor), capacity_(capacity), bytes_(new char[capacity]) {}

std::streamsize ConsoleBuffer::xsputn(const char* text, std::streamsize count) {
  std::streamsize taken = 0;
  while (taken < count) {
    if (failure_ != 0) return taken;
    size_t end = end_.load(std::memory_order_relaxed);
    if (end == capacity_) {
      if (!write_out()) return taken;
      end = 0;
    }
    const size_t part = std::min(capacity_ - end, static_cast<size_t>(count - taken));
    std::memcpy(bytes_.get() + end, text + taken, part);
    end_.store(end + part, std::memory_order_release);
    taken += static_cast<std::streamsize>(part);
  }
  return taken;
}

ConsoleBuffer::int_type ConsoleBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return sync() == 0 ? traits_type::not_eof(c) : c;
  const char byte = traits_type::to_char_type(c);
  return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

int ConsoleBuffer::sync() { return write_out() ? 0 : -1; }

bool ConsoleBuffer::write_out() {
  const size_t end = end_.load(std::memory_order_relaxed);
  size_t start = start_.load(std::memory_order_relaxed);
  while (failure_ == 0 && start < end) {
    writing_.store(true, std::memory_order_release);
    const ssize_t written = ::write(descriptor_, bytes_.get() + start, end - start);
    if (written > 0) {
      start += static_cast<size_t>(written);
      start_.store(start, std::memory_order_release);
    } else if (written == 0 || errno != EINTR) {
      failure_ = written == 0 ? EIO : errno;
    }
    writing_.store(false, std::memory_order_release);
  }
  // Emptied, or what is left is lost. The end goes back first: a handler
  // that sees a start beyond the end writes nothing.
  end_.store(0, std::memory_order_release);
  start_.store(0, std::memory_order_release);
  return failure_ == 0;
}

void ConsoleBuffer::write_out_at_end() const noexcept {
  if (writing_.load(std::memory_order_acquire)) return;
  const size_t start = start_.load(std::memory_order_acquire);
  const size_t end = end_.load(std::memory_order_acquire);
  if (start < end) write_all(descriptor_, {bytes_.get() + start, end - start});
}

}  // namespace gridwork
