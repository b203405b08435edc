#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "platform/crypto/aes_gcm.hpp"
#include "platform/crypto/blake3_hash.hpp"
#include "platform/crypto/ed25519.hpp"
#include "platform/crypto/hkdf.hpp"
#include "platform/crypto/random_bytes.hpp"
#include "platform/crypto/secret_bytes.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/crypto/siphash.hpp"
#include "platform/encoding/hex.hpp"

namespace korvell::platform::crypto {
namespace {

using encoding::hex_decode;
using encoding::hex_encode;

Bytes unhex(std::string_view text) { return hex_decode(text).value(); }
Bytes repeat(std::uint8_t b, std::size_t n) { return Bytes(n, b); }

TEST(Sha256, KnownVectors) {
  struct Case {
    std::string input;
    std::string digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex_encode(sha256(as_bytes(c.input))), c.digest) << c.input;
    // The same text fed in pieces gives the same digest, and the hasher
    // starts over after finalize.
    Sha256Hasher hasher;
    for (char ch : c.input) hasher.update(as_bytes(std::string_view(&ch, 1)));
    EXPECT_EQ(hex_encode(hasher.finalize()), c.digest);
    EXPECT_EQ(hex_encode(hasher.update(as_bytes(c.input)).finalize()), c.digest);
  }
}

TEST(HmacSha256, Rfc4231Vectors) {
  struct Case {
    Bytes key;
    std::string data;
    std::string tag;
  };
  const Case cases[] = {
      {repeat(0x0b, 20), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {to_bytes("Jefe"), "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      // Key longer than the block size is hashed first.
      {repeat(0xaa, 131), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const auto& c : cases) {
    auto tag = hmac_sha256(c.key, as_bytes(c.data));
    EXPECT_EQ(hex_encode(tag), c.tag) << c.data;
    EXPECT_TRUE(hmac_sha256_verify(c.key, as_bytes(c.data), tag));
    tag[31] ^= 1;
    EXPECT_FALSE(hmac_sha256_verify(c.key, as_bytes(c.data), tag));
    EXPECT_FALSE(hmac_sha256_verify(c.key, as_bytes(c.data), ByteView(tag).first(16)));
  }
}

TEST(HkdfSha256, Rfc5869Vectors) {
  // Case 1, and case 3 with empty salt and info.
  auto okm = hkdf_sha256(repeat(0x0b, 22), unhex("000102030405060708090a0b0c"), unhex("f0f1f2f3f4f5f6f7f8f9"), 42);
  ASSERT_TRUE(okm.has_value()) << okm.error().message;
  EXPECT_EQ(hex_encode(okm->view()),
            "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
  auto no_salt = hkdf_sha256(repeat(0x0b, 22), {}, {}, 42);
  ASSERT_TRUE(no_salt.has_value()) << no_salt.error().message;
  EXPECT_EQ(hex_encode(no_salt->view()),
            "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8");
}

TEST(HkdfSha256, RefusesImpossibleLengths) {
  EXPECT_FALSE(hkdf_sha256(repeat(1, 32), {}, {}, 0).has_value());
  EXPECT_FALSE(hkdf_sha256(repeat(1, 32), {}, {}, kHkdfSha256MaxLength + 1).has_value());
  EXPECT_EQ(hkdf_sha256(repeat(1, 32), {}, {}, kHkdfSha256MaxLength)->size(), kHkdfSha256MaxLength);
}

TEST(AesGcm, NistVectorsWithZeroKeyAndNonce) {
  const Bytes key(32, 0), nonce(12, 0);
  auto empty = aes256_gcm_seal(key, nonce, {});
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(hex_encode(*empty), "530f8afbc74536b9a963b4f1c4cb738b");
  auto block = aes256_gcm_seal(key, nonce, Bytes(16, 0));
  ASSERT_TRUE(block.has_value());
  EXPECT_EQ(hex_encode(*block), "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919");
  EXPECT_EQ(aes256_gcm_open(key, nonce, *block).value(), Bytes(16, 0));
}

TEST(AesGcm, RoundTripsWithAadAndRefusesAnyTampering) {
  const Bytes key = unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  const Bytes nonce = unhex("cafebabefacedbaddecaf888");
  const Bytes aad = to_bytes("workspace-42");
  const Bytes plain = to_bytes("the refresh token");
  auto sealed = aes256_gcm_seal(key, nonce, plain, aad);
  ASSERT_TRUE(sealed.has_value());
  ASSERT_EQ(sealed->size(), plain.size() + kAesGcmTagSize);
  EXPECT_EQ(aes256_gcm_open(key, nonce, *sealed, aad).value(), plain);

  // Every single-bit flip, in the ciphertext or the tag, is refused.
  for (std::size_t i = 0; i < sealed->size(); ++i) {
    Bytes bad = *sealed;
    bad[i] ^= 0x01;
    EXPECT_FALSE(aes256_gcm_open(key, nonce, bad, aad).has_value()) << "byte " << i;
  }
  Bytes other_key = key;
  other_key[0] ^= 1;
  Bytes other_nonce = nonce;
  other_nonce[11] ^= 1;
  EXPECT_FALSE(aes256_gcm_open(other_key, nonce, *sealed, aad).has_value());
  EXPECT_FALSE(aes256_gcm_open(key, other_nonce, *sealed, aad).has_value());
  EXPECT_FALSE(aes256_gcm_open(key, nonce, *sealed, to_bytes("workspace-43")).has_value());
  EXPECT_FALSE(aes256_gcm_open(key, nonce, *sealed).has_value());
  EXPECT_FALSE(aes256_gcm_open(key, nonce, ByteView(*sealed).first(sealed->size() - 1), aad).has_value());
  EXPECT_FALSE(aes256_gcm_open(key, nonce, ByteView(*sealed).first(kAesGcmTagSize - 1), aad).has_value());
}

TEST(AesGcm, RefusesWrongKeyAndNonceSizes) {
  const Bytes plain = to_bytes("x");
  EXPECT_FALSE(aes256_gcm_seal(Bytes(16, 0), Bytes(12, 0), plain).has_value());
  EXPECT_FALSE(aes256_gcm_seal(Bytes(32, 0), Bytes(16, 0), plain).has_value());
  EXPECT_FALSE(aes256_gcm_open(Bytes(31, 0), Bytes(12, 0), Bytes(32, 0)).has_value());
}

TEST(Ed25519, Rfc8032VectorsVerifyAndFlippedBitsAreRefused) {
  struct Case {
    std::string public_key, message, signature;
  };
  const Case cases[] = {
      {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
      {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
       "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
  };
  for (const auto& c : cases) {
    const Bytes key = unhex(c.public_key), message = unhex(c.message), signature = unhex(c.signature);
    EXPECT_TRUE(ed25519_verify(key, message, signature));
    Bytes bad_sig = signature;
    bad_sig[0] ^= 0x01;
    EXPECT_FALSE(ed25519_verify(key, message, bad_sig));
    Bytes bad_key = key;
    bad_key[5] ^= 0x01;
    EXPECT_FALSE(ed25519_verify(bad_key, message, signature));
    Bytes other_message = message;
    other_message.push_back(0);
    EXPECT_FALSE(ed25519_verify(key, other_message, signature));
    EXPECT_FALSE(ed25519_verify(ByteView(key).first(31), message, signature));
    EXPECT_FALSE(ed25519_verify(key, message, ByteView(signature).first(63)));
  }
}

TEST(Blake3, KnownVectors) {
  EXPECT_EQ(hex_encode(blake3({})), "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
  EXPECT_EQ(hex_encode(blake3(as_bytes("abc"))), "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85");
  Blake3Key key{};
  const std::string_view key_text = "whats the Elvish word for friend";
  std::copy(key_text.begin(), key_text.end(), key.begin());
  EXPECT_EQ(hex_encode(blake3_keyed(key, {})), "92b2b75604ed3c761f9d6f62392c8a9227ad0ea3f09573e783f1498a4ed60d26");
  EXPECT_NE(blake3_keyed(key, as_bytes("abc")), blake3(as_bytes("abc")));
}

TEST(Blake3, IncrementalMatchesOneShotAcrossChunkBoundaries) {
  // Longer than one 1024-byte chunk so the tree has several leaves.
  Bytes data(5000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i % 251);
  Blake3Key key{};
  key[0] = 7;
  for (std::size_t split : {0u, 1u, 1023u, 1024u, 1025u, 4999u}) {
    Blake3Hasher plain;
    plain.update(ByteView(data).first(split)).update(ByteView(data).subspan(split));
    EXPECT_EQ(plain.finalize(), blake3(data)) << split;
    Blake3Hasher keyed(key);
    keyed.update(ByteView(data).first(split)).update(ByteView(data).subspan(split));
    EXPECT_EQ(keyed.finalize(), blake3_keyed(key, data)) << split;
  }
}

TEST(SipHash13, ReferenceVector) {
  // Key 00..0f, messages 00, 00 01, ... as in the SipHash reference tests.
  SipHashKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
  struct Case {
    std::size_t length;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {0, 0xabac0158050fc4dcULL},
      {1, 0xc9f49bf37d57ca93ULL},
  };
  Bytes message;
  for (const auto& c : cases) {
    message.resize(c.length);
    for (std::size_t i = 0; i < c.length; ++i) message[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(siphash13(key, message), c.hash) << c.length;
  }
  EXPECT_EQ(siphash13(0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL, {}), siphash13(key, {}));
}

TEST(RandomBytes, FillsWithFreshBytes) {
  auto a = random_bytes(32), b = random_bytes(32);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->size(), 32u);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(random_bytes(0)->size(), 0u);
  auto secret = random_secret(32);
  ASSERT_TRUE(secret.has_value());
  EXPECT_EQ(secret->size(), 32u);
}

TEST(SecretBytes, MovesLeaveTheSourceEmpty) {
  auto a = SecretBytes::copy_of(std::string_view("key material"));
  EXPECT_EQ(a.as_string_view(), "key material");
  EXPECT_TRUE(a.equals(as_bytes("key material")));
  EXPECT_FALSE(a.equals(as_bytes("key materiaL")));
  EXPECT_FALSE(a.equals(as_bytes("key")));
  SecretBytes b = std::move(a);
  EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): moved-from state is specified
  EXPECT_EQ(b.as_string_view(), "key material");
  SecretBytes c(4);
  EXPECT_TRUE(c.equals(Bytes(4, 0)));
  c = std::move(b);
  EXPECT_EQ(c.size(), 12u);
}

}  // namespace
}  // namespace korvell::platform::crypto
