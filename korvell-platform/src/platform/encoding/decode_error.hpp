// Why a text could not be decoded into bytes. The message names the fault and
// its byte offset but never repeats the input (it may be a secret).
#pragma once

#include <cstddef>
#include <string>

namespace korvell::platform::encoding {

struct DecodeError {
  std::string message;
  std::size_t offset = 0;  // byte offset of the first bad character
};

}  // namespace korvell::platform::encoding
