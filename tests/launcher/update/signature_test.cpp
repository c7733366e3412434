/*
 * Checks Ed25519 verification with fresh key pairs from the test release server's helpers, and the
 * parsing of the hex form of a public key.
 */
#include "update/signature.h"

#include <gtest/gtest.h>

#include "launcher/update/release_server.h"

namespace tb::launcher {
namespace {

TEST(SignatureTest, AcceptsOnlyTheKeysOwnSignatureOfTheseBytes) {
  auto signer = tb::test::MakeSigningKey();
  auto other = tb::test::MakeSigningKey();
  UpdatePublicKey key{};
  std::copy(signer.public_key.begin(), signer.public_key.end(), key.begin());
  UpdatePublicKey other_key{};
  std::copy(other.public_key.begin(), other.public_key.end(), other_key.begin());

  std::vector<uint8_t> archive = {'P', 'K', 5, 6, 0, 0, 0, 0};
  std::string text = tb::test::Sign(signer, archive);
  std::vector<uint8_t> signature(text.begin(), text.end());
  ASSERT_EQ(signature.size(), kSignatureSize);
  EXPECT_TRUE(VerifyEd25519(key, archive, signature));
  EXPECT_FALSE(VerifyEd25519(other_key, archive, signature));
  std::vector<uint8_t> changed = archive;
  // One changed bit in the message, and further down one in the signature, must be enough to fail.
  changed.back() ^= 1;
  EXPECT_FALSE(VerifyEd25519(key, changed, signature));
  std::vector<uint8_t> flipped = signature;
  flipped[10] ^= 0x40;
  EXPECT_FALSE(VerifyEd25519(key, archive, flipped));
  // One byte short of the 64, then no bytes at all; both must give false.
  EXPECT_FALSE(VerifyEd25519(key, archive, std::span(signature).first(63)));
  EXPECT_FALSE(VerifyEd25519(key, archive, {}));

  std::vector<uint8_t> empty;
  std::string empty_signature = tb::test::Sign(signer, empty);
  // No bytes is still a message with a valid signature, so empty input alone is no reason to
  // refuse.
  EXPECT_TRUE(VerifyEd25519(key, empty, std::vector<uint8_t>(empty_signature.begin(), empty_signature.end())));
}

TEST(SignatureTest, KeysAreSixtyFourHexCharacters) {
  auto key = ParseUpdateKey("00112233445566778899AABBCCDDEEFF00112233445566778899aabbccddeeff");
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ((*key)[0], 0x00);
  // Byte 10 comes from characters 20 and 21, here in upper case; byte 31 comes from the lower-case
  // pair at the end.
  EXPECT_EQ((*key)[10], 0xAA);
  EXPECT_EQ((*key)[31], 0xFF);
  EXPECT_FALSE(ParseUpdateKey("").has_value());
  EXPECT_FALSE(ParseUpdateKey(std::string(63, 'a')).has_value());
  EXPECT_FALSE(ParseUpdateKey(std::string(63, 'a') + "g").has_value());
}

}  // namespace
}  // namespace tb::launcher
