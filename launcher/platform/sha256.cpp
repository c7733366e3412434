/*
 * Feeds data to an OpenSSL digest context piece by piece and turns the result into text. A failure
 * is remembered, so Add then does nothing and HexDigest gives an empty string; the final text is
 * all a caller has to check.
 */
#include "platform/sha256.h"

#include <openssl/evp.h>

namespace tb::launcher::platform {

Sha256Hasher::Sha256Hasher() {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1) {
    ctx_ = ctx;
  } else {
    EVP_MD_CTX_free(ctx);
    failed_ = true;
  }
}

Sha256Hasher::~Sha256Hasher() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }

void Sha256Hasher::Add(const void* data, size_t length) {
  if (!ctx_ || failed_ || length == 0) return;
  if (EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), data, length) != 1) failed_ = true;
}

std::string Sha256Hasher::HexDigest() {
  if (!ctx_ || failed_) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // Set before finishing, so a second call returns empty and a later Add is ignored.
  failed_ = true;  // finished: no more input
  if (EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), digest, &length) != 1 || length != 32) return {};
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(64);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: the byte 0x3F becomes 3, then F.
    text.push_back(kHex[digest[i] >> 4]);
    text.push_back(kHex[digest[i] & 15]);
  }
  return text;
}

}  // namespace tb::launcher::platform
