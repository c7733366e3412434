#pragma once
// The keys that seal secure datagrams between two consoles. The game's
// search answers carry the session key in the clear, so anyone on the
// network holds it: it only salts the link key and tags greetings, it never
// seals game data. Every console has an X25519 key pair for its lifetime;
// its public key trails each datagram of its plain sockets (the game's
// search and its answers) and rides on the greeting its secure sockets send
// a peer whose public key they lack. Both ends of a link derive the same
// link key from their shared secret, so a listener cannot seal.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "consolelib/net_envelope.h"

namespace tb::netlib {

using PublicKey = std::array<uint8_t, 32>;
using LinkKey = std::array<uint8_t, 32>;

class KeyPair {
 public:
  // A fresh pair, or null when the host's crypto library makes none.
  static std::unique_ptr<KeyPair> Make();
  ~KeyPair();
  KeyPair(const KeyPair&) = delete;
  KeyPair& operator=(const KeyPair&) = delete;

  const PublicKey& public_key() const { return public_; }
  // The link key with the console at `peer_address` whose public key is
  // `peer`, under the session key `id`: HKDF-SHA-256 of the shared secret,
  // salted with the session key, over the key id and both ends' addresses
  // and public keys in address order, so both ends derive the same. False
  // for a public key that gives no secret (a point of small order).
  bool Agree(const PublicKey& peer, uint32_t own_address, uint32_t peer_address, const KeyId& id,
             const ExchangeKey& session, LinkKey& out) const;

 private:
  KeyPair() = default;
  void* key_ = nullptr;  // the crypto library's key
  PublicKey public_{};
};

// The trailer of a plain datagram: the sender's public key, then "TBK" and
// the version.
inline constexpr uint32_t kTrailerMagic = 0x54424B00 | kWireVersion;
inline constexpr size_t kTrailerSize = 32 + 4;
void AppendTrailer(std::vector<uint8_t>& datagram, const PublicKey& key);

enum class TrailerVerdict { kTaken, kMissing, kOtherVersion };
// A plain datagram's trailer; when taken, the sender's public key and the
// length of the game's bytes before it.
TrailerVerdict ReadTrailer(std::span<const uint8_t> datagram, PublicKey& key, size_t& game_length);

// A greeting on a secure socket: "TBH" and the version, the session's key
// id, its kind, the tag (HMAC-SHA-256 under the session key, as an
// envelope's, over the header, both addresses and the public key) and the
// sender's public key. A hello asks for an answer, an answer asks for none.
inline constexpr uint32_t kGreetingMagic = 0x54424800 | kWireVersion;
inline constexpr size_t kGreetingSize = kEnvelopeHeaderSize + 32;
enum class GreetingKind : uint8_t { kHello = 1, kAnswer = 2 };

std::vector<uint8_t> SealGreeting(const KeyId& id, const TagKey& session, GreetingKind kind, uint32_t sender,
                                  uint32_t receiver, const PublicKey& key);

// True when the datagram starts as a greeting of any version does.
bool LooksLikeGreeting(std::span<const uint8_t> datagram);

struct OpenedGreeting {
  EnvelopeVerdict verdict = EnvelopeVerdict::kMalformed;
  KeyId id{};
  GreetingKind kind = GreetingKind::kHello;
  PublicKey key{};
};
// `lookup` answers the session key of an id.
OpenedGreeting OpenGreeting(std::span<const uint8_t> datagram, uint32_t sender, uint32_t receiver, KeyLookup lookup,
                            const void* context);

}  // namespace tb::netlib
