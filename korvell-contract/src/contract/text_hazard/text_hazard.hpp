// Screening of text that agents write for later use, or that the user types
// in answer to an agent. The classifier names the first hazard it finds; only
// a Clean text may be stored or passed on. Pure and thread-safe.
#pragma once

#include <string_view>

namespace korvell::contract {

enum class TextHazard {
  ControlCharacter,  // C0 (except tab and line feed), DEL or C1
  BidiControl,       // embedding, override or isolate characters
  MarkupTag,         // our own prompt tags, "<korvell_" / "</korvell_" in any case
  SecretLike,        // key blocks, bearer credentials, vendor tokens, long random tokens
  Clean,
};

// REQUIRES: text is UTF-8.
TextHazard classify_text_hazard(std::string_view text);

}  // namespace korvell::contract
