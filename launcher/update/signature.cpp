/*
 * Turns hex text into an Ed25519 public key and checks detached signatures with OpenSSL. The
 * built-in key takes the same path through ParseUpdateKey as other key text, and VerifyEd25519
 * creates and frees its own OpenSSL objects on each call.
 */
#include "update/signature.h"

#include <openssl/evp.h>

#include <memory>

#ifndef TB_UPDATE_PUBLIC_KEY
#define TB_UPDATE_PUBLIC_KEY ""
#endif

namespace tb::launcher {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<UpdatePublicKey> ParseUpdateKey(std::string_view hex) {
  UpdatePublicKey key{};
  if (hex.size() != key.size() * 2) return std::nullopt;
  for (size_t i = 0; i < key.size(); ++i) {
    int high = hex_digit(hex[2 * i]);
    int low = hex_digit(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // "3f" becomes 3 * 16 + 15 = 63.
    key[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return key;
}

std::optional<UpdatePublicKey> BuiltInUpdateKey() { return ParseUpdateKey(TB_UPDATE_PUBLIC_KEY); }

bool VerifyEd25519(const UpdatePublicKey& key, std::span<const uint8_t> message, std::span<const uint8_t> signature) {
  if (signature.size() != kSignatureSize) return false;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), &EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!pkey || !context) return false;
  // No digest is named because Ed25519 does its own hashing; OpenSSL refuses one here.
  if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  static const uint8_t kEmpty = 0;
  // An empty span may have a null pointer, so a valid address is passed with length 0.
  const uint8_t* data = message.empty() ? &kEmpty : message.data();
  // Failures can be 0 or negative, so only exactly 1 counts as valid.
  return EVP_DigestVerify(context.get(), signature.data(), signature.size(), data, message.size()) == 1;
}

}  // namespace tb::launcher
