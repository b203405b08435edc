// Exa's answers reshaped before the declared outputs read them: one small
// object per operation with long texts cut to fixed sizes, the sources of an
// answer collected, and a page whose crawl failed turned into a row that
// carries the crawl's error tag.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "model/model_error.hpp"
#include "platform/json/value.hpp"

namespace korvell::connectors::exa {

// Sizes in bytes of UTF-8 text.
inline constexpr std::size_t kMaxSourceUrlBytes = 2048;
inline constexpr std::size_t kMaxSources = 10;

// "answer", "search" or "contents" (exact); any other id fails with invalid
// "exa operation", an answer without the part the operation needs with
// invalid "exa response". The answer is not changed.
std::expected<platform::json::Object, model::ModelError> read_exa_answer(std::string_view operation,
                                                                         const platform::json::Value& answer);

// Appends the trimmed candidate when it is a text starting with "https://"
// or "http://", at most 2048 bytes, not yet listed, and fewer than ten are
// listed; anything else changes nothing. `candidate` may be null.
void push_source_url(std::vector<std::string>& sources, const platform::json::Value* candidate);

// Copies the text member `key` of `source` into `target`, cut to `limit`
// bytes at a character boundary; a member that is not text is skipped.
void copy_capped_text(const platform::json::Value& source, std::string_view key, std::size_t limit,
                      platform::json::Object& target);

}  // namespace korvell::connectors::exa
