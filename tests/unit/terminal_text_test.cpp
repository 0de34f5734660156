// The bytes typed at a terminal come back from the editor's characters as
// they were, in the terminal's encoding or out of it.
#include "platform/terminal_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace gridwork {
namespace {

// LC_CTYPE set for the life of the test, the C locale after it.
class CharacterLocale {
 public:
  explicit CharacterLocale(const char* name) { ok_ = std::setlocale(LC_CTYPE, name) != nullptr; }
  CharacterLocale(const CharacterLocale&) = delete;
  CharacterLocale& operator=(const CharacterLocale&) = delete;
  ~CharacterLocale() { std::setlocale(LC_CTYPE, "C"); }
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

struct TextCase {
  const char* bytes;
  size_t characters;  // in UTF-8
};

TEST(TerminalTextTest, EveryByteComesBackAsTyped) {
  const TextCase cases[] = {
      {"print: 1", 8},
      {"Gr\xc3\xb6\xc3\x9f" "e in m\xc2\xb2", 11},
      {"\xe2\x82\xac\xf0\x9f\x98\x80", 2},
      // Bytes that begin no character: each stands for itself.
      {"\xff\xc3(\x80", 4},
      {"a\xe2\x82", 3},
  };
  for (const char* locale : {"C.UTF-8", "C"}) {
    CharacterLocale set(locale);
    ASSERT_TRUE(set.ok()) << locale;
    for (const TextCase& c : cases) {
      const std::wstring text = terminal_text(c.bytes);
      EXPECT_EQ(terminal_bytes(text), c.bytes) << locale << ": " << c.bytes;
      if (std::string(locale) == "C.UTF-8") {
        EXPECT_EQ(text.size(), c.characters) << c.bytes;
      }
    }
  }
}

TEST(TerminalTextTest, ACharacterTypedByteByByteIsOneCharacter) {
  CharacterLocale set("C.UTF-8");
  ASSERT_TRUE(set.ok());
  TerminalDecoder decoder;
  std::wstring text;
  for (unsigned char byte : std::string("\xe2\x82\xac")) {
    EXPECT_TRUE(text.empty());
    decoder.take(byte, text);
  }
  EXPECT_EQ(text, L"\u20ac");
}

}  // namespace
}  // namespace gridwork
