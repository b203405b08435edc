// DeclarationProblem: the one fault a declaration load reports, a JSON pointer
// into the file and one short sentence saying what that place must hold.
//
// Pointers are composed by plain text formatting: the parent's pointer, "/",
// then a key or a decimal index counted from 0, with no RFC 6901 escaping. The
// whole file is "/", never the empty text.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/json/read.hpp"

namespace korvell::connectors {

struct DeclarationProblem {
  std::string pointer;
  std::string message;
  bool operator==(const DeclarationProblem&) const = default;
};

template <typename T>
using Checked = std::expected<T, DeclarationProblem>;

// An empty pointer becomes "/".
DeclarationProblem problem_at(std::string pointer, std::string message);
// A reader's fault at `pointer`: its description, followed by " at line L
// column C" when the fault has a place in the text.
DeclarationProblem reader_problem(std::string pointer, const platform::json::Error& error);

// "{parent}/{key}".
std::string child_pointer(std::string_view parent, std::string_view key);
std::string child_pointer(std::string_view parent, std::size_t index);

}  // namespace korvell::connectors
