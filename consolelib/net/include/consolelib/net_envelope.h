#pragma once
// The envelope of a secure datagram: the console's secure sockets carry the
// game's bytes behind a header that names the session key, counts the
// sender's datagrams and holds an HMAC-SHA-256 tag keyed with that key over
// the header, both addresses and the game's bytes. A receiver drops a
// datagram whose key it has not registered, whose tag does not match, or
// whose counter it has already taken.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tb::netlib {

using KeyId = std::array<uint8_t, 8>;
using ExchangeKey = std::array<uint8_t, 16>;

// Every wire form of this program ends its magic with the one version byte,
// so a peer of another version is told apart from noise.
inline constexpr uint8_t kWireVersion = '2';
inline constexpr uint32_t kEnvelopeMagic = 0x54425600 | kWireVersion;  // "TBV2"
inline constexpr size_t kEnvelopeTagSize = 32;
inline constexpr size_t kEnvelopeHeaderSize = 4 + 8 + 8 + kEnvelopeTagSize;

// The counters a sender may still deliver late: a window of the 64 numbers
// up to the highest one taken, so reordered datagrams get through once.
class ReplayWindow {
 public:
  // True when `counter` was not taken before and is not too old; it is
  // taken then.
  bool Accept(uint64_t counter);
  // True when Accept would take it, without taking it.
  bool WouldAccept(uint64_t counter) const;

 private:
  uint64_t highest_ = 0;
  uint64_t seen_ = 0;  // bit i: highest_ - i was taken
};

// A key made ready for tags: the HMAC's hash states after the key's
// inner and outer blocks, worked out once per key instead of per datagram,
// so a tag costs no key set-up and no allocation.
class TagKey {
 public:
  // At most a hash block (64 bytes) of key.
  explicit TagKey(std::span<const uint8_t> key);
  // The tag over the header's first 20 bytes, both addresses and the payload.
  std::array<uint8_t, kEnvelopeTagSize> Tag(const uint8_t* header, uint32_t sender, uint32_t receiver,
                                            std::span<const uint8_t> payload) const;

 private:
  static constexpr size_t kStateSize = 112;
  alignas(8) std::array<uint8_t, kStateSize> inner_{};
  alignas(8) std::array<uint8_t, kStateSize> outer_{};
};

// Sender and receiver are IPv4 addresses in host order.
std::vector<uint8_t> SealEnvelope(const KeyId& id, const TagKey& key, uint64_t counter, uint32_t sender,
                                  uint32_t receiver, std::span<const uint8_t> payload);
std::vector<uint8_t> SealEnvelope(const KeyId& id, const ExchangeKey& key, uint64_t counter, uint32_t sender,
                                  uint32_t receiver, std::span<const uint8_t> payload);

// kOtherVersion: the magic of another version of this program.
enum class EnvelopeVerdict { kAccepted, kMalformed, kOtherVersion, kUnknownKey, kBadTag, kReplayed };

struct OpenedEnvelope {
  EnvelopeVerdict verdict = EnvelopeVerdict::kMalformed;
  KeyId id{};
  uint64_t counter = 0;
  std::span<const uint8_t> payload;  // inside the datagram given
};

// The registered key of an id, or null.
using KeyLookup = const TagKey* (*)(const void* context, const KeyId& id);

// Checks a datagram. `window`, when given, is the sender's for the key the
// datagram names (looked up by the caller from the id); the counter is taken
// only when everything else holds.
OpenedEnvelope OpenEnvelope(std::span<const uint8_t> datagram, uint32_t sender, uint32_t receiver,
                            KeyLookup lookup, const void* context, ReplayWindow* (*window_for)(void*, const KeyId&),
                            void* window_context);

}  // namespace tb::netlib
