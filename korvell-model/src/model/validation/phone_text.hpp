// The phone rules of Phone cells (and of text columns that hold phone
// numbers): digits back from spreadsheet scientific notation, and tidy
// separators.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvell::model {

// "1.23E+10" -> "12300000000". Only texts holding "E" or "e" that read as a
// finite number not below zero; rounded half away from zero and capped at
// 18446744073709551615.
std::optional<std::string> expand_scientific_digits(std::string_view text);

// Dashes and the minus sign become "-", every white space a single space
// (none after "(", none before ")").
// REQUIRES: text already sanitised and trimmed.
std::string tidy_phone_text(std::string_view text);

}  // namespace korvell::model
