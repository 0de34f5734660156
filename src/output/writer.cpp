#include "output/writer.h"

#include <cstdarg>
#include <string>

#include "output/history_file.h"

namespace gridwork {

namespace {

// Formats into a stack buffer when it fits, so that printing an element
// costs no allocation.
template <typename Sink>
void format_and_send(Sink sink, const char* format, va_list arguments) {
  char buffer[256];
  va_list again;
  va_copy(again, arguments);
  int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  if (length < 0) {
    va_end(again);
    return;
  }
  if (static_cast<size_t>(length) < sizeof buffer) {
    sink(std::string_view(buffer, static_cast<size_t>(length)));
  } else {
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    text.pop_back();
    sink(std::string_view(text));
  }
  va_end(again);
}

}  // namespace

void Writer::write(std::string_view text) {
  write_console(text);
  write_history(text);
}

void Writer::write_console(std::string_view text) {
  // The buffer's own sync: flush() would first write out the console tied
  // to the error stream, and so every text the moment it is printed.
  reports_.rdbuf()->pubsync();
  console_.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void Writer::write_history(std::string_view text) {
  // A transcript that cannot be written to is not worth stopping the run.
  if (history_.file != nullptr) std::fwrite(text.data(), 1, text.size(), history_.file);
}

void Writer::print(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  format_and_send([this](std::string_view text) { write(text); }, format, arguments);
  va_end(arguments);
}

void Writer::print_console(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  format_and_send([this](std::string_view text) { write_console(text); }, format, arguments);
  va_end(arguments);
}

void Writer::flush() {
  console_.flush();
  reports_.flush();
  if (history_.file != nullptr) std::fflush(history_.file);
}

}  // namespace gridwork
