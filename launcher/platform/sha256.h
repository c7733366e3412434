// SHA-256 with the digest as 64 upper-case hexadecimal characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tb::launcher::platform {

class Sha256Hasher {
 public:
  Sha256Hasher();
  ~Sha256Hasher();
  Sha256Hasher(const Sha256Hasher&) = delete;
  Sha256Hasher& operator=(const Sha256Hasher&) = delete;

  void Add(const void* data, size_t length);
  // Finishes the digest; empty when the hash could not be made. Call once.
  std::string HexDigest();

 private:
  void* ctx_ = nullptr;  // EVP_MD_CTX
  bool failed_ = false;
};

}  // namespace tb::launcher::platform
