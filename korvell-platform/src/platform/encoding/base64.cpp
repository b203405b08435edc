#include "platform/encoding/base64.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>

namespace korvell::platform::encoding {
namespace {

bool is_url_safe(Base64 form) { return form == Base64::url_safe || form == Base64::url_safe_no_pad; }
bool is_padded(Base64 form) { return form == Base64::standard || form == Base64::url_safe; }

// Value of one character in the form's alphabet, or -1.
int sextet(char c, bool url_safe) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == (url_safe ? '-' : '+')) return 62;
  if (c == (url_safe ? '_' : '/')) return 63;
  return -1;
}

std::unexpected<DecodeError> fail(std::string message, std::size_t offset) {
  return std::unexpected(DecodeError{std::move(message), offset});
}

}  // namespace

std::string base64_encode(ByteView bytes, Base64 form) {
  if (bytes.empty()) return {};
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(written));
  if (is_url_safe(form)) {
    for (char& c : out) {
      if (c == '+')
        c = '-';
      else if (c == '/')
        c = '_';
    }
  }
  if (!is_padded(form)) {
    while (!out.empty() && out.back() == '=') out.pop_back();
  }
  return out;
}

std::expected<Bytes, DecodeError> base64_decode(std::string_view text, Base64 form) {
  const bool url_safe = is_url_safe(form);
  std::size_t body = text.size();
  if (is_padded(form)) {
    if (text.size() % 4 != 0) return fail("base64 text length is not a multiple of 4", text.size());
    while (body > 0 && text.size() - body < 2 && text[body - 1] == '=') --body;
  }
  if (body % 4 == 1) return fail("base64 text has an impossible length", body);

  // Check every character first: the OpenSSL decoder skips whitespace and
  // accepts the other alphabet, which would make the decoding ambiguous.
  std::string standard(text.substr(0, body));
  for (std::size_t i = 0; i < body; ++i) {
    char c = standard[i];
    if (sextet(c, url_safe) < 0) {
      return fail(fmt::format("invalid base64 character at offset {}", i), i);
    }
    if (url_safe) {
      if (c == '-')
        standard[i] = '+';
      else if (c == '_')
        standard[i] = '/';
    }
  }
  std::size_t tail = body % 4;  // characters in the last, partial group
  if (is_padded(form) && tail != 0 && text.size() - body != 4 - tail) {
    return fail("base64 padding does not match the length", body);
  }
  // The unused low bits of the last character must be zero (else two texts
  // would decode to the same bytes).
  if (tail != 0) {
    int last = sextet(text[body - 1], url_safe);
    int unused_mask = tail == 2 ? 0x0f : 0x03;
    if ((last & unused_mask) != 0) return fail("base64 text has non-zero trailing bits", body - 1);
  }
  std::size_t padding = tail == 0 ? 0 : 4 - tail;
  standard.append(padding, '=');

  if (standard.empty()) return Bytes{};
  Bytes out(standard.size() / 4 * 3);
  int written = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(standard.data()),
                                static_cast<int>(standard.size()));
  if (written < 0) return fail("invalid base64 text", 0);
  // EVP_DecodeBlock counts the padding as zero bytes.
  out.resize(static_cast<std::size_t>(written) - padding);
  return out;
}

}  // namespace korvell::platform::encoding
