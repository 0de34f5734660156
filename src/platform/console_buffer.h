#pragma once
// The buffer of a standard output stream, written to its file descriptor.
// A signal handler that ends the process can still write out what it
// holds, and the first write that fails is kept with its cause, so that
// the run can say why its output is missing.
#include <atomic>
#include <cstddef>
#include <memory>
#include <streambuf>

namespace gridwork {

class ConsoleBuffer : public std::streambuf {
 public:
  ConsoleBuffer(int descriptor, size_t capacity);
  ConsoleBuffer(const ConsoleBuffer&) = delete;
  ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;

  // The errno of the first write that failed, 0 while none has. From then
  // on the buffer takes nothing more: what it held is lost.
  int failure() const { return failure_; }

  // For a handler of a signal that came on the thread that fills the
  // buffer and that ends the process: writes what the buffer holds, with
  // nothing but write(2). Bytes of a write that the signal cut short are
  // not written again, so nothing appears twice.
  void write_out_at_end() const noexcept;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  bool write_out();

  const int descriptor_;
  const size_t capacity_;
  const std::unique_ptr<char[]> bytes_;
  // A handler may look at any moment: the bytes are in place before the end
  // that covers them is stored, and the start moves only once the bytes
  // before it are written.
  std::atomic<size_t> start_{0};       // the first byte not yet written
  std::atomic<size_t> end_{0};         // past the last byte held
  std::atomic<bool> writing_{false};   // a write of the held bytes is under way
  int failure_ = 0;
};

}  // namespace gridwork
