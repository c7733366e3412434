// The SHA-256 hasher: digests of known input, and no digest when none can be made.
#include "platform/sha256.h"

#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <openssl/provider.h>

#include <string>

namespace tb::launcher::platform {
namespace {

TEST(Sha256Hasher, DigestOfInputGivenInPieces) {
  Sha256Hasher hash;
  hash.Add("a", 1);
  hash.Add(nullptr, 0);
  hash.Add("bc", 2);
  EXPECT_EQ(hash.HexDigest(), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
  hash.Add("d", 1);
  EXPECT_EQ(hash.HexDigest(), "") << "a finished hash takes no more input";
}

// Where the library offers no SHA-256 the hasher is failed from the start:
// input is ignored and the digest is empty.
TEST(Sha256Hasher, NoDigestWhereTheLibraryHasNoHash) {
  OSSL_LIB_CTX* bare = OSSL_LIB_CTX_new();
  ASSERT_NE(bare, nullptr);
  OSSL_PROVIDER* none = OSSL_PROVIDER_load(bare, "null");  // keeps the default provider out
  ASSERT_NE(none, nullptr);
  OSSL_LIB_CTX* before = OSSL_LIB_CTX_set0_default(bare);
  std::string digest = "unset";
  {
    Sha256Hasher hash;
    hash.Add("abc", 3);
    digest = hash.HexDigest();
  }
  OSSL_LIB_CTX_set0_default(before);
  OSSL_PROVIDER_unload(none);
  OSSL_LIB_CTX_free(bare);
  EXPECT_EQ(digest, "");
}

}  // namespace
}  // namespace tb::launcher::platform
