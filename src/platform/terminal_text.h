#pragma once
// The bytes of a terminal as the wide characters of its locale, and back,
// so that a line editor can move over characters while the program still
// reads exactly the bytes that were typed. A byte that begins no character
// of the locale becomes one of the code points U+DC80 to U+DCFF, which no
// decoded character can be, and turns back into the same byte.
#include <cwchar>
#include <string>
#include <string_view>

namespace gridwork {

class TerminalDecoder {
 public:
  // Takes the next byte; appends to `text` the characters it completes,
  // none while a character is begun and not yet complete.
  void take(unsigned char byte, std::wstring& text);
  // Appends the bytes of a character begun and never completed.
  void finish(std::wstring& text);

 private:
  void take_first_byte(std::wstring& text);

  std::string begun_;  // the bytes of the character not yet complete
};

std::wstring terminal_text(std::string_view bytes);
std::string terminal_bytes(std::wstring_view text);

}  // namespace gridwork
