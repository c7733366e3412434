// The detached Ed25519 signature that every release archive carries. The
// digest in the release answer only shows that the download arrived whole;
// the signature shows that the project made it, so a forged answer (or a
// redirected TB_UPDATE_API) cannot hand over program files.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tb::launcher {

using UpdatePublicKey = std::array<uint8_t, 32>;

inline constexpr size_t kSignatureSize = 64;

// The key this copy was built with (the TB_UPDATE_PUBLIC_KEY build option,
// 64 hex characters); none when the build was given no key.
std::optional<UpdatePublicKey> BuiltInUpdateKey();

// A key written as 64 hex characters (either case).
std::optional<UpdatePublicKey> ParseUpdateKey(std::string_view hex);

// True when signature (64 raw bytes, as `openssl pkeyutl -sign -rawin`
// writes it) is a valid signature of message under key.
bool VerifyEd25519(const UpdatePublicKey& key, std::span<const uint8_t> message, std::span<const uint8_t> signature);

}  // namespace tb::launcher
