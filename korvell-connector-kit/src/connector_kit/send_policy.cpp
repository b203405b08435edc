#include "connector_kit/send_policy.hpp"

#include <date/date.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <sstream>
#include <string>

#include "platform/unicode/trim.hpp"

namespace korvell::connector_kit {

namespace {

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();
constexpr std::int64_t kMaxI64 = std::numeric_limits<std::int64_t>::max();

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::uint64_t saturate(unsigned __int128 value) {
  return value > kMaxU64 ? kMaxU64 : static_cast<std::uint64_t>(value);
}

// Digits as a number, saturating.
unsigned __int128 digits_value(std::string_view digits) {
  unsigned __int128 value = 0;
  for (char c : digits) {
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > kMaxU64) return static_cast<unsigned __int128>(kMaxU64) + 1;
  }
  return value;
}

// The delay from now to an instant in milliseconds since the epoch.
std::uint64_t delay_until(std::int64_t instant_ms, std::int64_t now_ms) {
  if (now_ms >= instant_ms) return 0;
  return saturate(static_cast<unsigned __int128>(static_cast<__int128>(instant_ms) - now_ms));
}

// The three date forms of HTTP: IMF-fixdate, the obsolete RFC 850 form and
// the asctime form.
std::optional<std::int64_t> http_date_ms(const std::string& text) {
  static constexpr std::array<const char*, 3> kForms = {"%a, %d %b %Y %H:%M:%S GMT", "%A, %d-%b-%y %H:%M:%S GMT",
                                                        "%a %b %e %H:%M:%S %Y"};
  for (const char* form : kForms) {
    std::istringstream in(text);
    date::sys_seconds instant;
    in >> date::parse(form, instant);
    if (in.fail() || in.peek() != std::char_traits<char>::eof()) continue;
    const auto seconds = instant.time_since_epoch().count();
    if (seconds < 0) return std::nullopt;
    return seconds > kMaxI64 / 1000 ? kMaxI64 : seconds * 1000;
  }
  return std::nullopt;
}

// "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+hh:mm|-hh:mm)" in milliseconds.
std::optional<std::int64_t> rfc3339_ms(std::string_view text) {
  std::string body(text);
  const char* form = "%FT%T%Ez";
  if (!body.empty() && (body.back() == 'Z' || body.back() == 'z')) {
    body.pop_back();
    form = "%FT%T";
  }
  std::istringstream in(body);
  date::sys_time<std::chrono::nanoseconds> instant;
  in >> date::parse(form, instant);
  if (in.fail() || in.peek() != std::char_traits<char>::eof()) return std::nullopt;
  return std::chrono::floor<std::chrono::milliseconds>(instant).time_since_epoch().count();
}

std::optional<std::uint64_t> unit_of(std::string_view unit) {
  if (unit == "h") return 3'600'000;
  if (unit == "m") return 60'000;
  if (unit == "s") return 1'000;
  if (unit == "ms") return 1;
  return std::nullopt;
}

std::optional<std::uint64_t> duration_ms(std::string_view text) {
  if (text.empty()) return std::nullopt;
  unsigned __int128 total = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t number_start = at;
    while (at < text.size() && ((text[at] >= '0' && text[at] <= '9') || text[at] == '.')) ++at;
    const std::size_t unit_start = at;
    while (at < text.size() && ((text[at] >= 'a' && text[at] <= 'z') || (text[at] >= 'A' && text[at] <= 'Z'))) ++at;
    const auto unit = unit_of(text.substr(unit_start, at - unit_start));
    if (!unit || unit_start == number_start) return std::nullopt;
    const auto value = scale_decimal(text.substr(number_start, unit_start - number_start), *unit);
    if (!value) return std::nullopt;
    total = std::min<unsigned __int128>(total + *value, kMaxU64);
  }
  return saturate(total);
}

}  // namespace

std::optional<std::uint64_t> retry_after_ms(std::string_view header, std::int64_t now_ms) {
  const std::string_view text = platform::unicode::trim(header);
  if (all_digits(text)) return saturate(digits_value(text) * 1000);
  const auto instant = http_date_ms(std::string(text));
  if (!instant) return std::nullopt;
  return delay_until(*instant, now_ms);
}

std::optional<std::uint64_t> scale_decimal(std::string_view text, std::uint64_t unit_ms) {
  const auto point = text.find('.');
  const std::string_view integer = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (!all_digits(integer) || (!fraction.empty() && !all_digits(fraction))) return std::nullopt;
  fraction = fraction.substr(0, 9);
  unsigned __int128 scale = 1;
  for (std::size_t i = 0; i < fraction.size(); ++i) scale *= 10;
  const unsigned __int128 whole = digits_value(integer) * unit_ms;
  const unsigned __int128 part = digits_value(fraction) * unit_ms;
  return saturate(whole + (part + scale - 1) / scale);
}

AttemptDecision classify_provider_attempt(const AttemptOutcome& outcome, std::uint32_t attempt, std::uint64_t random) {
  if (const auto* flagged = std::get_if<FlaggedOutcome>(&outcome)) return AttemptFailed{flagged->flag};
  if (const auto* other = std::get_if<model::ModelError>(&outcome)) return AttemptOther{*other};
  const std::uint16_t status = std::get<StatusOutcome>(outcome).status;
  if (status >= 200 && status <= 299) return AttemptSucceeded{status};
  if (status == 429) return AttemptRateLimited{status};
  // 402 says the account needs paying, which a new key does not mend.
  if (status == 401 || status == 403) return AttemptCredentialRejected{status};
  const bool server_error = status >= 500 && status <= 599;
  if (attempt <= kLastRetriedAttempt && (status == 408 || server_error)) {
    return AttemptRetry{random % ((std::uint64_t{1000} << attempt) + 1)};
  }
  return AttemptFailed{server_error};
}

std::optional<std::uint64_t> parse_reset_delay(std::string_view text, std::int64_t now_ms) {
  if (text.find('T') != std::string_view::npos) {
    const auto instant = rfc3339_ms(text);
    if (!instant) return std::nullopt;
    return delay_until(*instant, now_ms);
  }
  if (const auto seconds = scale_decimal(text, 1000)) {
    constexpr std::uint64_t kUnixTimeThreshold = 1'000'000'000'000;
    if (*seconds > kUnixTimeThreshold && now_ms >= 0) {
      return *seconds > static_cast<std::uint64_t>(now_ms) ? *seconds - static_cast<std::uint64_t>(now_ms) : 0;
    }
    return *seconds;
  }
  return duration_ms(text);
}

}  // namespace korvell::connector_kit
