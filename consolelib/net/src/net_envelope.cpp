// The hash's own state type is what lets a keyed state be copied per
// datagram without allocating; the generic digest interface allocates on
// every copy.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "consolelib/net_envelope.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstring>

#include "wire_bytes.h"

namespace tb::netlib {
namespace {

using wire::GetBe;
using wire::PutBe;

}  // namespace

// The hash state is kept as raw bytes in inner_ and outer_, so it must fit their 112 bytes and
// 8-byte alignment, or the copies below would overrun them.
static_assert(sizeof(SHA256_CTX) <= 112 && alignof(SHA256_CTX) <= 8);

// Runs one full 64-byte pad block through each hash, so Tag can resume from the saved states. A
// key under 64 bytes acts as if zero-filled, since the rest of the pad keeps its fill value; bytes
// past the 64th are ignored.
TagKey::TagKey(std::span<const uint8_t> key) {
  uint8_t pad[SHA256_CBLOCK];
  key = key.first(std::min<size_t>(key.size(), SHA256_CBLOCK));
  for (auto [state, fill] : {std::pair{&inner_, uint8_t{0x36}}, std::pair{&outer_, uint8_t{0x5C}}}) {
    std::memset(pad, fill, sizeof pad);
    for (size_t i = 0; i < key.size(); ++i) pad[i] ^= key[i];
    SHA256_CTX c;
    SHA256_Init(&c);
    SHA256_Update(&c, pad, sizeof pad);
    std::memcpy(state->data(), &c, sizeof c);
  }
  // The pad still holds the key xored with 0x5C; a plain memset before return could be optimised
  // away.
  OPENSSL_cleanse(pad, sizeof pad);
}

std::array<uint8_t, kEnvelopeTagSize> TagKey::Tag(const uint8_t* header, uint32_t sender, uint32_t receiver,
                                                  std::span<const uint8_t> payload) const {
  uint8_t addresses[8];
  PutBe(addresses, sender, 4);
  PutBe(addresses + 4, receiver, 4);
  SHA256_CTX c;
  std::memcpy(&c, inner_.data(), sizeof c);
  // Magic (4), key id (8) and counter (8): the tag field starts at byte 20 and so stays out of its
  // own input.
  SHA256_Update(&c, header, 20);
  SHA256_Update(&c, addresses, sizeof addresses);
  SHA256_Update(&c, payload.data(), payload.size());
  uint8_t inner_hash[SHA256_DIGEST_LENGTH];
  SHA256_Final(inner_hash, &c);
  std::memcpy(&c, outer_.data(), sizeof c);
  SHA256_Update(&c, inner_hash, sizeof inner_hash);
  std::array<uint8_t, kEnvelopeTagSize> tag{};
  SHA256_Final(tag.data(), &c);
  return tag;
}

bool ReplayWindow::WouldAccept(uint64_t counter) const {
  // A fresh window has highest_ at 0 with no bit set, so zero is refused outright and a sender's
  // counters must start at 1.
  if (counter == 0) return false;
  if (counter > highest_) return true;
  const uint64_t age = highest_ - counter;
  // The age test comes first because a shift by 64 or more is undefined. With highest_ at 100,
  // counter 37 (age 63) is judged by the top bit and 36 is refused.
  return age < 64 && !((seen_ >> age) & 1);
}

bool ReplayWindow::Accept(uint64_t counter) {
  if (!WouldAccept(counter)) return false;
  if (counter > highest_) {
    const uint64_t step = counter - highest_;
    // Going from 10 to 13 shifts by 3, so the bit for 10 moves to bit 3 and bit 0 then marks 13. A
    // jump of 64 or more leaves no old number in the window.
    seen_ = step >= 64 ? 0 : seen_ << step;
    highest_ = counter;
    seen_ |= 1;
  } else {
    seen_ |= uint64_t{1} << (highest_ - counter);
  }
  return true;
}

std::vector<uint8_t> SealEnvelope(const KeyId& id, const ExchangeKey& key, uint64_t counter, uint32_t sender,
                                  uint32_t receiver, std::span<const uint8_t> payload) {
  return SealEnvelope(id, TagKey(key), counter, sender, receiver, payload);
}

std::vector<uint8_t> SealEnvelope(const KeyId& id, const TagKey& key, uint64_t counter, uint32_t sender,
                                  uint32_t receiver, std::span<const uint8_t> payload) {
  std::vector<uint8_t> out(kEnvelopeHeaderSize + payload.size());
  PutBe(out.data(), kEnvelopeMagic, 4);
  std::copy(id.begin(), id.end(), out.begin() + 4);
  PutBe(out.data() + 12, counter, 8);
  // The tag reads the first 20 bytes of out, so magic, id and counter must be written before this.
  const auto tag = key.Tag(out.data(), sender, receiver, payload);
  std::copy(tag.begin(), tag.end(), out.begin() + 20);
  std::copy(payload.begin(), payload.end(), out.begin() + kEnvelopeHeaderSize);
  return out;
}

OpenedEnvelope OpenEnvelope(std::span<const uint8_t> datagram, uint32_t sender, uint32_t receiver,
                            KeyLookup lookup, const void* context, ReplayWindow* (*window_for)(void*, const KeyId&),
                            void* window_context) {
  OpenedEnvelope opened;
  // Tested before the full length, so even a 4-byte datagram of another version gets its own
  // verdict.
  if (datagram.size() >= 4 && GetBe(datagram.data(), 3) == kEnvelopeMagic >> 8 &&
      datagram[3] != (kEnvelopeMagic & 0xFF)) {
    opened.verdict = EnvelopeVerdict::kOtherVersion;
    return opened;
  }
  if (datagram.size() < kEnvelopeHeaderSize || GetBe(datagram.data(), 4) != kEnvelopeMagic) return opened;
  std::copy(datagram.begin() + 4, datagram.begin() + 12, opened.id.begin());
  opened.counter = GetBe(datagram.data() + 12, 8);
  // From here on id, counter and payload are filled in even when the verdict is a refusal, so
  // callers must check the verdict first.
  opened.payload = datagram.subspan(kEnvelopeHeaderSize);
  const TagKey* key = lookup(context, opened.id);
  if (!key) {
    opened.verdict = EnvelopeVerdict::kUnknownKey;
    return opened;
  }
  const auto tag = key->Tag(datagram.data(), sender, receiver, opened.payload);
  if (CRYPTO_memcmp(tag.data(), datagram.data() + 20, kEnvelopeTagSize) != 0) {
    opened.verdict = EnvelopeVerdict::kBadTag;
    return opened;
  }
  // Consulted only after the tag matches; otherwise a forged high counter would move the window on
  // and shut out genuine datagrams. Without a window, repeats are accepted.
  ReplayWindow* window = window_for ? window_for(window_context, opened.id) : nullptr;
  if (window && !window->Accept(opened.counter)) {
    opened.verdict = EnvelopeVerdict::kReplayed;
    return opened;
  }
  opened.verdict = EnvelopeVerdict::kAccepted;
  return opened;
}

}  // namespace tb::netlib
