/*
 * Turns terminal bytes into wide characters and back through the C library's locale conversions.
 * The decoder gathers bytes until they form a character or prove invalid, and finish must follow
 * the last byte, as terminal_text does, or an incomplete character stays behind.
 */
#include "platform/terminal_text.h"

#include <climits>

namespace gridwork {

namespace {

constexpr wchar_t escaped_bytes = 0xDC00;

bool is_escaped_byte(wchar_t c) { return c >= escaped_bytes + 0x80 && c <= escaped_bytes + 0xFF; }

}  // namespace

void TerminalDecoder::take(unsigned char byte, std::wstring& text) {
  begun_ += static_cast<char>(byte);
  // A byte that cannot go on the character begun starts afresh after the
  // first byte of it, which stands for itself.
  while (!begun_.empty()) {
    // The state is fresh each time because begun_ still holds the character from its first byte.
    std::mbstate_t state{};
    wchar_t c = 0;
    size_t used = std::mbrtowc(&c, begun_.data(), begun_.size(), &state);
    if (used == static_cast<size_t>(-2)) return;
    // A zero byte gives used == 0, and erasing that many would loop forever. In UTF-8, E2 82 41
    // becomes U+DCE2, U+DC82 and 'A', one pass each.
    if (used == static_cast<size_t>(-1) || used == 0 || is_escaped_byte(c)) {
      take_first_byte(text);
    } else {
      text += c;
      begun_.erase(0, used);
    }
  }
}

void TerminalDecoder::finish(std::wstring& text) {
  while (!begun_.empty()) take_first_byte(text);
}

void TerminalDecoder::take_first_byte(std::wstring& text) {
  const unsigned char first = static_cast<unsigned char>(begun_[0]);
  text += static_cast<wchar_t>(first < 0x80 ? first : escaped_bytes + first);
  begun_.erase(0, 1);
}

std::wstring terminal_text(std::string_view bytes) {
  TerminalDecoder decoder;
  std::wstring text;
  for (char byte : bytes) decoder.take(static_cast<unsigned char>(byte), text);
  decoder.finish(text);
  return text;
}

std::string terminal_bytes(std::wstring_view text) {
  std::string bytes;
  char character[MB_LEN_MAX];
  std::mbstate_t state{};
  for (wchar_t c : text) {
    if (is_escaped_byte(c)) {
      bytes += static_cast<char>(c - escaped_bytes);
      continue;
    }
    size_t used = std::wcrtomb(character, c, &state);
    if (used == static_cast<size_t>(-1)) {
      // The state is unspecified after a failure; the character is dropped and the next starts
      // clean.
      state = std::mbstate_t{};
      continue;
    }
    bytes.append(character, used);
  }
  return bytes;
}

}  // namespace gridwork
