#include "consolelib/net_envelope.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace tb::netlib {
namespace {

void put_be(uint8_t* out, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    out[i] = static_cast<uint8_t>(v);
    v >>= 8;
  }
}

uint64_t get_be(const uint8_t* in, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | in[i];
  return v;
}

// The tag covers the header before it, both addresses and the payload.
std::array<uint8_t, kEnvelopeTagSize> tag_of(const ExchangeKey& key, const uint8_t* header, uint32_t sender,
                                             uint32_t receiver, std::span<const uint8_t> payload) {
  std::array<uint8_t, kEnvelopeTagSize> tag{};
  // One contiguous run for the one-shot HMAC, kept per thread so a datagram
  // costs no allocation once the buffer has grown.
  thread_local std::vector<uint8_t> run;
  run.resize(28 + payload.size());
  std::copy(header, header + 20, run.begin());
  put_be(run.data() + 20, sender, 4);
  put_be(run.data() + 24, receiver, 4);
  std::copy(payload.begin(), payload.end(), run.begin() + 28);
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), run.data(), run.size(), tag.data(), &length);
  return tag;
}

}  // namespace

bool ReplayWindow::WouldAccept(uint64_t counter) const {
  if (counter == 0) return false;
  if (counter > highest_) return true;
  const uint64_t age = highest_ - counter;
  return age < 64 && !((seen_ >> age) & 1);
}

bool ReplayWindow::Accept(uint64_t counter) {
  if (!WouldAccept(counter)) return false;
  if (counter > highest_) {
    const uint64_t step = counter - highest_;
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
  std::vector<uint8_t> out(kEnvelopeHeaderSize + payload.size());
  put_be(out.data(), kEnvelopeMagic, 4);
  std::copy(id.begin(), id.end(), out.begin() + 4);
  put_be(out.data() + 12, counter, 8);
  const auto tag = tag_of(key, out.data(), sender, receiver, payload);
  std::copy(tag.begin(), tag.end(), out.begin() + 20);
  std::copy(payload.begin(), payload.end(), out.begin() + kEnvelopeHeaderSize);
  return out;
}

OpenedEnvelope OpenEnvelope(std::span<const uint8_t> datagram, uint32_t sender, uint32_t receiver,
                            KeyLookup lookup, const void* context, ReplayWindow* (*window_for)(void*, const KeyId&),
                            void* window_context) {
  OpenedEnvelope opened;
  if (datagram.size() < kEnvelopeHeaderSize || get_be(datagram.data(), 4) != kEnvelopeMagic) return opened;
  std::copy(datagram.begin() + 4, datagram.begin() + 12, opened.id.begin());
  opened.counter = get_be(datagram.data() + 12, 8);
  opened.payload = datagram.subspan(kEnvelopeHeaderSize);
  const std::optional<ExchangeKey> key = lookup(context, opened.id);
  if (!key) {
    opened.verdict = EnvelopeVerdict::kUnknownKey;
    return opened;
  }
  const auto tag = tag_of(*key, datagram.data(), sender, receiver, opened.payload);
  if (CRYPTO_memcmp(tag.data(), datagram.data() + 20, kEnvelopeTagSize) != 0) {
    opened.verdict = EnvelopeVerdict::kBadTag;
    return opened;
  }
  ReplayWindow* window = window_for ? window_for(window_context, opened.id) : nullptr;
  if (window && !window->Accept(opened.counter)) {
    opened.verdict = EnvelopeVerdict::kReplayed;
    return opened;
  }
  opened.verdict = EnvelopeVerdict::kAccepted;
  return opened;
}

}  // namespace tb::netlib
