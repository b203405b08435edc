// Compiled SQL travels as text plus the values of its "?" marks, in the
// order the marks appear. User values only ever reach SQL as parameters: the
// text holds compiler-written SQL, checked field ids inside bound JSON paths,
// and nothing typed by a person.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace korvell::query {

// A text, a 64-bit real, a boolean (bound as the integer 0 or 1) or null.
class SqlParam {
 public:
  struct Null {
    bool operator==(const Null&) const = default;
  };
  using Variant = std::variant<std::string, double, bool, Null>;

  SqlParam() : v_(Null{}) {}
  static SqlParam text(std::string t) { return SqlParam(Variant(std::in_place_index<0>, std::move(t))); }
  static SqlParam real(double r) { return SqlParam(Variant(std::in_place_index<1>, r)); }
  static SqlParam boolean(bool b) { return SqlParam(Variant(std::in_place_index<2>, b)); }
  static SqlParam null() { return SqlParam(); }

  const Variant& variant() const { return v_; }
  const std::string* if_text() const { return std::get_if<0>(&v_); }
  const double* if_real() const { return std::get_if<1>(&v_); }
  const bool* if_boolean() const { return std::get_if<2>(&v_); }
  bool is_null() const { return std::holds_alternative<Null>(v_); }

  bool operator==(const SqlParam&) const = default;

 private:
  explicit SqlParam(Variant v) : v_(std::move(v)) {}
  Variant v_;
};

using SqlParams = std::vector<SqlParam>;

inline void append_params(SqlParams& to, const SqlParams& from) { to.insert(to.end(), from.begin(), from.end()); }

struct SqlFragment {
  std::string sql;
  SqlParams params;
  bool operator==(const SqlFragment&) const = default;
};

// The fragments' texts joined by the separator, their parameters in the same order.
SqlFragment join_fragments(const std::vector<SqlFragment>& parts, std::string_view separator);

}  // namespace korvell::query
