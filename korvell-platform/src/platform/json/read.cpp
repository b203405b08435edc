// The text reader. nlohmann's SAX parser does the lexing; a counting input
// iterator tells how many bytes it has taken at each callback, which gives
// every value its end position and every number its exact text. nlohmann
// takes one byte past a number before reporting it and never past any other
// token, which number_end() below relies on.
//
// Failures are worded as serde_json words them ("trailing characters",
// "EOF while parsing a list", ...), positioned the way it positions them: the
// column is the count of bytes of the line read so far.
#include "platform/json/read.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/json/refusals.hpp"

namespace korvell::platform::json {

namespace {

using Json = nlohmann::json;

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// Objects up to this size are searched for a repeated name directly; larger
// ones get a name index so a huge object cannot make reading quadratic.
constexpr std::size_t kIndexedObjectSize = 16;

bool is_number_char(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

bool is_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::uint32_t clamp32(std::size_t v) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

// An input iterator over the text that publishes how far the lexer has read.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* at, const char** cursor) : at_(at), cursor_(cursor) {}
  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    *cursor_ = ++at_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& o) const { return at_ == o.at_; }

 private:
  const char* at_;
  const char** cursor_;
};

// Line and column of byte offsets, asked for in mostly increasing order.
class LineCounter {
 public:
  explicit LineCounter(std::string_view text) : text_(text) {}

  // The place after `consumed` bytes of the text.
  Position at(std::size_t consumed) {
    consumed = std::min(consumed, text_.size());
    if (consumed < scanned_) {
      scanned_ = 0;
      line_ = 1;
      line_start_ = 0;
    }
    while (scanned_ < consumed) {
      const void* nl = std::memchr(text_.data() + scanned_, '\n', consumed - scanned_);
      if (nl == nullptr) break;
      ++line_;
      line_start_ = static_cast<std::size_t>(static_cast<const char*>(nl) - text_.data()) + 1;
      scanned_ = line_start_;
    }
    scanned_ = consumed;
    return {clamp32(line_), clamp32(consumed - line_start_)};
  }

 private:
  std::string_view text_;
  std::size_t scanned_ = 0;
  std::size_t line_ = 1;
  std::size_t line_start_ = 0;
};

// A number nlohmann cannot hold (beyond double): its text and where it starts.
struct KeptNumber {
  std::size_t start;
  std::string text;
};

// Replaces in `text` every number token whose value is beyond double by "0"
// and spaces, and gives the tokens replaced, in text order.
std::vector<KeptNumber> set_aside_numbers_beyond_double(std::string& text) {
  std::vector<KeptNumber> kept;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = text[i];
    if (c == '"') {
      for (++i; i < n && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
      ++i;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      const std::size_t start = i;
      while (i < n && is_number_char(text[i])) ++i;
      const std::string_view token(text.data() + start, i - start);
      if (Number::is_valid_text(token) && std::isinf(Number::from_text(std::string(token)).as_f64())) {
        kept.push_back({start, std::string(token)});
        text[start] = '0';
        std::fill(text.begin() + static_cast<std::ptrdiff_t>(start) + 1, text.begin() + static_cast<std::ptrdiff_t>(i),
                  ' ');
      }
    } else {
      ++i;
    }
  }
  return kept;
}

// What nlohmann reported when it stopped.
struct LexerFailure {
  std::size_t position = 0;  // bytes read, counting a read past the end
  std::string last_token;
  int id = 0;
  std::string what;
};

class Builder {
 public:
  Builder(std::string_view text, const char* const* cursor, const ReadOptions& options,
          const std::vector<KeptNumber>& kept)
      : text_(text), cursor_(cursor), options_(options), kept_(kept), lines_(text) {
    stack_.reserve(16);
  }

  bool null() { return add(Value(nullptr), consumed()); }
  bool boolean(bool b) { return add(Value(b), consumed()); }
  bool number_integer(std::int64_t v) { return add_integer(v == 0, std::to_string(v)); }
  bool number_unsigned(std::uint64_t v) { return add_integer(v == 0, std::to_string(v)); }
  bool number_float(double, const std::string& token) { return add(Number::from_text(token), number_end(token)); }
  bool string(std::string& s) { return add(Value(std::move(s)), consumed()); }
  bool binary(Json::binary_t&) { return false; }  // the JSON lexer never produces binary values

  bool start_object(std::size_t) { return open(true); }
  bool start_array(std::size_t) { return open(false); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(std::string& name) {
    Frame& f = stack_.back();
    const Position at = lines_.at(consumed());
    const std::size_t existing = options_.duplicates == DuplicateMembers::KeepAll ? kNone : find_member(f, name);
    if (existing != kNone && options_.duplicates == DuplicateMembers::Refuse) {
      failure_ = duplicate_field(name, at);
      return false;
    }
    f.replace = existing;
    f.key = std::move(name);
    f.key_position = at;
    last_event_ = Event::Key;
    last_event_end_ = consumed();
    return true;
  }

  bool parse_error(std::size_t position, const std::string& last_token, const nlohmann::detail::exception& ex) {
    lexer_failure_ = LexerFailure{position, last_token, ex.id, ex.what()};
    return false;
  }

  const std::optional<Error>& failure() const { return failure_; }
  const LexerFailure& lexer_failure() const { return lexer_failure_; }
  Value take_root() { return std::move(root_); }
  std::size_t root_end() const { return root_end_; }
  Position at(std::size_t consumed) { return lines_.at(consumed); }

  // Where the token nlohmann stopped on begins: the first byte after the
  // last reported token, past white space and the separator that follows it.
  std::size_t stopping_token_start() const {
    std::size_t i = last_event_end_;
    auto skip_white = [&] {
      while (i < text_.size() && is_white_space(text_[i])) ++i;
    };
    skip_white();
    const bool after_member = last_event_ == Event::Key || last_event_ == Event::ValueEnd;
    if (after_member && i < text_.size() && (text_[i] == ',' || text_[i] == ':')) {
      ++i;
      skip_white();
    }
    return i;
  }
  bool stopped_after_open_array() const { return last_event_ == Event::OpenArray; }
  // A value and then (the reader only goes on after one) a comma: a closing
  // bracket here is a trailing comma. After a member name it is a missing value.
  bool stopped_after_comma() const { return last_event_ == Event::ValueEnd; }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  struct Frame {
    bool is_object = false;
    Array array;
    Object object;
    std::vector<Position> name_positions;
    Position start;
    std::string key;
    Position key_position;
    std::size_t replace = kNone;  // member whose value the next value replaces
    std::unordered_map<std::string, std::size_t> names;
  };

  std::size_t consumed() const { return static_cast<std::size_t>(*cursor_ - text_.data()); }

  bool token_ends_at(std::string_view token, std::size_t end) const {
    return token.size() <= end && text_.substr(end - token.size(), token.size()) == token;
  }

  // End of the number token just lexed: nlohmann has taken the byte after it
  // unless the token ends the text.
  std::size_t number_end(std::string_view token) const {
    const std::size_t taken = consumed();
    return taken > 0 && token_ends_at(token, taken - 1) ? taken - 1 : taken;
  }

  // Integer tokens arrive as values; their text is the value's digits except
  // for "-0" and for numbers kept aside (those were replaced by a 0).
  bool add_integer(bool zero, std::string digits) {
    if (zero) {
      const std::size_t taken = consumed();
      if ((taken > 0 && token_ends_at("-0", taken - 1)) || (taken == text_.size() && token_ends_at("-0", taken))) {
        return add(Number::from_text("-0"), number_end("-0"));
      }
      const std::size_t start = number_end("0") - 1;
      auto k = std::lower_bound(kept_.begin(), kept_.end(), start,
                                [](const KeptNumber& kept, std::size_t at) { return kept.start < at; });
      if (k != kept_.end() && k->start == start) return add(Number::from_text(k->text), k->start + k->text.size());
    }
    const std::size_t end = number_end(digits);
    return add(Number::from_text(std::move(digits)), end);
  }

  std::size_t find_member(Frame& f, const std::string& name) {
    const auto& members = f.object.members();
    if (members.size() < kIndexedObjectSize) {
      for (std::size_t i = 0; i < members.size(); ++i) {
        if (members[i].first == name) return i;
      }
      return kNone;
    }
    for (std::size_t i = f.names.size(); i < members.size(); ++i) f.names.emplace(members[i].first, i);
    auto it = f.names.find(name);
    return it == f.names.end() ? kNone : it->second;
  }

  bool open(bool is_object) {
    if (stack_.size() >= options_.max_depth) {
      failure_ = Error{"recursion limit exceeded", lines_.at(consumed())};
      return false;
    }
    Frame f;
    f.is_object = is_object;
    f.start = lines_.at(consumed() - 1);
    stack_.push_back(std::move(f));
    last_event_ = is_object ? Event::OpenObject : Event::OpenArray;
    last_event_end_ = consumed();
    return true;
  }

  bool close() {
    Frame f = std::move(stack_.back());
    stack_.pop_back();
    Value v;
    if (f.is_object) {
      f.object.set_name_positions(std::move(f.name_positions));
      v = Value(std::move(f.object));
    } else {
      v = Value(std::move(f.array));
    }
    v.set_start_position(f.start);
    return add(std::move(v), consumed());
  }

  bool add(Value value, std::size_t end) {
    value.set_position(lines_.at(end));
    last_event_ = Event::ValueEnd;
    last_event_end_ = end;
    if (stack_.empty()) {
      root_ = std::move(value);
      root_end_ = end;
      return true;
    }
    Frame& f = stack_.back();
    if (!f.is_object) {
      f.array.push_back(std::move(value));
    } else if (f.replace != kNone) {
      (f.object.begin() + static_cast<std::ptrdiff_t>(f.replace))->second = std::move(value);
    } else {
      f.object.append(std::move(f.key), std::move(value));
      f.name_positions.push_back(f.key_position);
    }
    return true;
  }

  std::string_view text_;
  const char* const* cursor_;
  const ReadOptions& options_;
  const std::vector<KeptNumber>& kept_;
  LineCounter lines_;
  std::vector<Frame> stack_;
  Value root_;
  std::size_t root_end_ = 0;
  std::optional<Error> failure_;
  LexerFailure lexer_failure_;
  enum class Event { None, OpenObject, OpenArray, Key, ValueEnd };
  Event last_event_ = Event::None;
  std::size_t last_event_end_ = 0;
};

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// nlohmann's failure in serde_json's words and place.
Error syntax_error(const LexerFailure& f, std::string_view text, Builder& b) {
  const std::string_view what = f.what;
  const std::size_t token = b.stopping_token_start();
  const bool at_end = token >= text.size();
  const char first = at_end ? '\0' : text[token];
  const Position eof_at = b.at(text.size());
  const Position lexer_at = b.at(f.position);
  const Position token_at = b.at(token + 1);

  // A string that does not scan: the fault inside it, wherever it stands.
  if (first == '"' && contains(what, "; last read: '")) {
    if (contains(what, "ill-formed UTF-8")) return {"invalid unicode code point", lexer_at};
    if (contains(what, "missing closing quote") || f.position > text.size()) {
      return {"EOF while parsing a string", eof_at};
    }
    if (contains(what, "control character")) {
      return {"control character (\\u0000-\\u001F) found while parsing a string", lexer_at};
    }
    if (contains(what, "surrogate")) return {"lone leading surrogate in hex escape", lexer_at};
    return {"invalid escape", lexer_at};
  }

  // Otherwise what was expected at that place decides, as long as a byte is there.
  const bool in_object = contains(what, "while parsing object");
  const bool in_array = contains(what, "while parsing array");
  if (at_end) {
    if (in_object) return {"EOF while parsing an object", eof_at};
    if (in_array || b.stopped_after_open_array()) return {"EOF while parsing a list", eof_at};
    return {"EOF while parsing a value", eof_at};
  }
  // A digit right after a number, as in [01]: one number with a bad leading zero.
  if (token > 0 && is_number_char(text[token - 1]) && first >= '0' && first <= '9') {
    return {"invalid number", token_at};
  }
  if (contains(what, "while parsing object key")) {
    return {first == '}' && b.stopped_after_comma() ? "trailing comma" : "key must be a string", token_at};
  }
  if (contains(what, "while parsing object separator")) return {"expected `:`", token_at};
  if (in_object) return {"expected `,` or `}`", token_at};
  if (in_array) return {"expected `,` or `]`", token_at};

  // A value was expected here.
  if (contains(what, "invalid number")) {
    if (f.position > text.size()) return {"EOF while parsing a value", eof_at};
    return {"invalid number", lexer_at};
  }
  if (contains(what, "invalid literal") && (first == 't' || first == 'f' || first == 'n')) {
    if (f.position > text.size()) return {"EOF while parsing a value", eof_at};
    return {"expected ident", lexer_at};
  }
  return {first == ']' && b.stopped_after_comma() ? "trailing comma" : "expected value", token_at};
}

}  // namespace

std::string Error::to_string() const {
  if (!has_position()) return message;
  return fmt::format("{} at line {} column {}", message, position.line, position.column);
}

std::expected<Value, Error> parse(std::string_view text, ReadOptions options) {
  if (text.starts_with(kBom)) return std::unexpected(Error{"expected value", {1, 1}});

  // Numbers beyond double stop nlohmann. Once one is met, all of them are
  // kept aside and replaced by a 0 padded with spaces (same length, so
  // positions hold), and reading starts again on the patched copy.
  std::vector<KeptNumber> kept;
  std::string patched;
  for (;;) {
    const std::string_view input = patched.empty() ? text : std::string_view(patched);
    const char* cursor = input.data();
    Builder builder(input, &cursor, options, kept);
    const bool ok =
        Json::sax_parse(CountingIterator(input.data(), &cursor), CountingIterator(input.data() + input.size(), &cursor),
                        &builder, Json::input_format_t::json, /*strict=*/false);
    if (builder.failure()) return std::unexpected(*builder.failure());
    if (!ok) {
      const LexerFailure& f = builder.lexer_failure();
      const bool overflow = f.id == 406 && patched.empty();
      if (!overflow) return std::unexpected(syntax_error(f, input, builder));
      patched = std::string(text);
      kept = set_aside_numbers_beyond_double(patched);
      if (kept.empty()) return std::unexpected(syntax_error(f, input, builder));
      continue;
    }
    const std::size_t root_end = builder.root_end();
    for (std::size_t i = root_end; i < input.size(); ++i) {
      if (is_white_space(input[i])) continue;
      // "01": serde_json refuses the leading zero rather than the trailing digit.
      const bool digit_after_number =
          i == root_end && i > 0 && is_number_char(input[i - 1]) && input[i] >= '0' && input[i] <= '9';
      return std::unexpected(Error{digit_after_number ? "invalid number" : "trailing characters", builder.at(i + 1)});
    }
    return builder.take_root();
  }
}

}  // namespace korvell::platform::json
