#include "driver/expression_text.h"

#include <algorithm>
#include <optional>

#include "compiler/lexicon.h"
#include "compiler/statement_compiler.h"
#include "core/limits.h"
#include "core/text.h"
#include "driver/commands.h"

namespace gridwork {

namespace {

enum class Kind { number, name, open, close, minus, power, other_operator, comma, equals };

struct Token {
  Kind kind;
  size_t begin;     // the token's first character in the text
  size_t end;       // one past its last character
  TypedName name;   // of a name token
};

bool is_white(char c) { return is_white_space(static_cast<unsigned char>(c)); }

size_t skip_white(std::string_view text, size_t at) {
  while (at < text.size() && is_white(text[at])) ++at;
  return at;
}

// Digits and points, then an exponent when it is well formed; the scanner
// refuses one that is not, which the unit's own report then says.
size_t number_end(std::string_view text, size_t at) {
  while (at < text.size() && (is_digit(text[at]) || text[at] == '.')) ++at;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    size_t digits = at + 1;
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) ++digits;
    if (digits < text.size() && is_digit(text[digits])) {
      at = digits;
      while (at < text.size() && is_digit(text[at])) ++at;
    }
  }
  return at;
}

Token name_token(std::string_view text, size_t begin) {
  size_t end = begin;
  while (end < text.size() && !is_name_terminator(text[end])) ++end;
  Token token{Kind::name, begin, end, {}};
  token.name.name = std::string(text.substr(begin, std::min(end - begin, max_name_characters)));
  trim(token.name.name);
  size_t next = skip_white(text, end);
  token.name.bracket_follows = next < text.size() && is_opening_bracket(text[next]);
  token.name.assigned = next < text.size() && text[next] == '=';
  return token;
}

Kind symbol_kind(char c) {
  if (is_opening_bracket(c)) return Kind::open;
  if (is_closing_bracket(c)) return Kind::close;
  switch (c) {
    case '-': return Kind::minus;
    case '^': return Kind::power;
    case ',': case ';': return Kind::comma;
    case '=': return Kind::equals;
    default: return Kind::other_operator;  // + * / and the double quote, a division
  }
}

// Where the tokens begin: after the prefix of a create, dimension or
// redimension statement, whose name is the array it shapes.
size_t after_prefix(std::string_view text, bool& shapes_array) {
  std::string start(text);
  trim(start);
  lower_case(start);
  for (std::string_view prefix : statement_prefixes()) {
    if (start.starts_with(prefix)) {
      shapes_array = true;
      return text.find(':') + 1;
    }
  }
  return 0;
}

std::vector<Token> tokens_of(std::string_view text, bool& shapes_array) {
  std::vector<Token> tokens;
  size_t at = skip_white(text, after_prefix(text, shapes_array));
  while (at < text.size()) {
    char c = text[at];
    // Whatever ends a name, a NUL among them, is a token of its own: a
    // name token would end where it starts.
    if (is_name_terminator(c)) {
      tokens.push_back({symbol_kind(c), at, at + 1, {}});
    } else if (is_digit(c) || c == '.') {
      tokens.push_back({Kind::number, at, number_end(text, at), {}});
    } else {
      tokens.push_back(name_token(text, at));
    }
    at = skip_white(text, tokens.back().end);
  }
  if (!tokens.empty() && tokens.front().kind == Kind::name) tokens.front().name.first = true;
  return tokens;
}

// One past the bracket group that opens at `open`, or the end.
size_t group_end(const std::vector<Token>& tokens, size_t open) {
  int depth = 0;
  for (size_t at = open; at < tokens.size(); ++at) {
    if (tokens[at].kind == Kind::open) ++depth;
    if (tokens[at].kind == Kind::close && --depth == 0) return at + 1;
  }
  return tokens.size();
}

// One past the operand that begins at `at`: a number, a name with the
// bracket after it, or a bracket group; `at` itself when none begins there.
size_t operand_end(const std::vector<Token>& tokens, size_t at) {
  if (at >= tokens.size()) return at;
  switch (tokens[at].kind) {
    case Kind::number:
      return at + 1;
    case Kind::name:
      return tokens[at].name.bracket_follows ? group_end(tokens, at + 1) : at + 1;
    case Kind::open:
      return group_end(tokens, at);
    default:
      return at;
  }
}

// Where a minus sign is a sign and not a subtraction: first, or after an
// operator, an opening bracket, a separator or the '=' that starts a value.
bool takes_sign_after(Kind kind) { return kind != Kind::number && kind != Kind::name && kind != Kind::close; }

std::string text_between(std::string_view text, const std::vector<Token>& tokens, size_t first,
                         size_t end) {
  std::string part(text.substr(tokens[first].begin, tokens[end - 1].end - tokens[first].begin));
  trim(part);
  return part;
}

}  // namespace

std::string expression_text(const CommandRecord& command) {
  if (command.command_type != CommandType::print_items || !command.argument) return {};
  // A quoted text ends the item before it, as a comma would.
  std::string items;
  bool quoted = false;
  for (char c : *command.argument) {
    if (c == '"') {
      quoted = !quoted;
      if (quoted) items += ',';
    } else if (!quoted) {
      items += c;
    }
  }
  return items;
}

std::vector<TypedName> typed_names(std::string_view text) {
  bool shapes_array = false;
  std::vector<Token> tokens = tokens_of(text, shapes_array);
  std::vector<TypedName> names;
  for (size_t at = 0; at < tokens.size(); ++at) {
    if (tokens[at].kind != Kind::name || (shapes_array && at == 0)) continue;
    names.push_back(tokens[at].name);
  }
  return names;
}

std::optional<SignedPower> signed_power(std::string_view text) {
  bool shapes_array = false;
  std::vector<Token> tokens = tokens_of(text, shapes_array);
  for (size_t sign = 0; sign < tokens.size(); ++sign) {
    if (tokens[sign].kind != Kind::minus) continue;
    if (sign > 0 && !takes_sign_after(tokens[sign - 1].kind)) continue;
    size_t base = sign + 1;
    size_t base_end = operand_end(tokens, base);
    if (base_end == base || base_end >= tokens.size() || tokens[base_end].kind != Kind::power)
      continue;
    size_t exponent = base_end + 1;
    size_t exponent_operand = exponent < tokens.size() && tokens[exponent].kind == Kind::minus
                                  ? exponent + 1
                                  : exponent;
    size_t exponent_end = operand_end(tokens, exponent_operand);
    if (exponent_end == exponent_operand) continue;
    return SignedPower{text_between(text, tokens, base, base_end),
                       text_between(text, tokens, exponent, exponent_end)};
  }
  return std::nullopt;
}

}  // namespace gridwork
