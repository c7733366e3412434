/*
 * Derives a link key shared by two ends through X25519 and HKDF-SHA256, and carries public keys
 * between them. A key travels either as a trailer behind a game datagram or in a greeting of its
 * own, tagged under a session key. ReadTrailer and OpenGreeting give back a peer's public key in
 * the form KeyPair::Agree takes, together with a verdict to be checked first. Nothing here keeps
 * state between calls except the key pair itself.
 */
#include "consolelib/net_link_keys.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <algorithm>
#include <cstring>

#include "wire_bytes.h"

namespace tb::netlib {
namespace {

using wire::GetBe;
using wire::PutBe;

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

constexpr char kLinkLabel[] = "TB link key";

// Each step is compared with > 0 because OpenSSL reports some failures as negative numbers, which
// would count as true in a plain test. The chain stops at the first failure, so out holds a key
// only when the result is true.
bool hkdf(std::span<const uint8_t> secret, std::span<const uint8_t> salt, std::span<const uint8_t> info,
          LinkKey& out) {
  PkeyCtx c(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
  size_t length = out.size();
  return c && EVP_PKEY_derive_init(c.get()) > 0 && EVP_PKEY_CTX_set_hkdf_md(c.get(), EVP_sha256()) > 0 &&
         EVP_PKEY_CTX_set1_hkdf_salt(c.get(), salt.data(), static_cast<int>(salt.size())) > 0 &&
         EVP_PKEY_CTX_set1_hkdf_key(c.get(), secret.data(), static_cast<int>(secret.size())) > 0 &&
         EVP_PKEY_CTX_add1_hkdf_info(c.get(), info.data(), static_cast<int>(info.size())) > 0 &&
         EVP_PKEY_derive(c.get(), out.data(), &length) > 0 && length == out.size();
}

}  // namespace

// Returns null when key generation or the export of the public half fails. The Pkey wrapper owns
// the key until both have succeeded; release() then hands it to the pair, whose destructor frees
// it.
std::unique_ptr<KeyPair> KeyPair::Make() {
  Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519"));
  if (!key) return nullptr;
  std::unique_ptr<KeyPair> pair(new KeyPair);
  size_t length = pair->public_.size();
  if (EVP_PKEY_get_raw_public_key(key.get(), pair->public_.data(), &length) <= 0 || length != pair->public_.size())
    return nullptr;
  pair->key_ = key.release();
  return pair;
}

KeyPair::~KeyPair() { EVP_PKEY_free(static_cast<EVP_PKEY*>(key_)); }

// Mixes the X25519 secret with the session key as HKDF salt and with an info block naming the
// label, key id, addresses and public keys. A change to any of these gives another link key.
bool KeyPair::Agree(const PublicKey& peer, uint32_t own_address, uint32_t peer_address, const KeyId& id,
                    const ExchangeKey& session, LinkKey& out) const {
  Pkey theirs(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peer.data(), peer.size()));
  if (!theirs) return false;
  PkeyCtx c(EVP_PKEY_CTX_new(static_cast<EVP_PKEY*>(key_), nullptr));
  std::array<uint8_t, 32> secret{};
  size_t length = secret.size();
  // The library refuses a secret of all zeros, which a small-order point gives.
  const bool shared = c && EVP_PKEY_derive_init(c.get()) > 0 && EVP_PKEY_derive_set_peer(c.get(), theirs.get()) > 0 &&
                      EVP_PKEY_derive(c.get(), secret.data(), &length) > 0 && length == secret.size();
  if (!shared) return false;
  // Both ends lay the identities out in the same order: the lower address first.
  const bool own_first = own_address < peer_address;
  // With addresses 5 and 9, the end at 5 puts its own key first and the end at 9 puts its peer's
  // first, so both write 5, 9, key of 5, key of 9. This relies on the two addresses being
  // different.
  const PublicKey& first = own_first ? public_ : peer;
  const PublicKey& second = own_first ? peer : public_;
  // 11 label bytes without the closing zero, 8 of id, two 4-byte addresses and two 32-byte keys
  // make 91 bytes; the copies below must fill exactly that.
  std::array<uint8_t, sizeof kLinkLabel - 1 + 8 + 4 + 4 + 32 + 32> info{};
  uint8_t* at = info.data();
  at = std::copy_n(reinterpret_cast<const uint8_t*>(kLinkLabel), sizeof kLinkLabel - 1, at);
  at = std::copy(id.begin(), id.end(), at);
  PutBe(at, own_first ? own_address : peer_address, 4);
  PutBe(at + 4, own_first ? peer_address : own_address, 4);
  at = std::copy(first.begin(), first.end(), at + 8);
  std::copy(second.begin(), second.end(), at);
  const bool ok = hkdf(secret, session, info, out);
  // Unlike a plain fill of a local about to go out of scope, this wipe is not optimised away.
  OPENSSL_cleanse(secret.data(), secret.size());
  return ok;
}

// The magic comes after the key, so that ReadTrailer can find it by counting back from the end,
// whatever the length of the game data.
void AppendTrailer(std::vector<uint8_t>& datagram, const PublicKey& key) {
  datagram.insert(datagram.end(), key.begin(), key.end());
  const size_t at = datagram.size();
  datagram.resize(at + 4);
  PutBe(datagram.data() + at, kTrailerMagic, 4);
}

// Writes key and game_length only for kTaken; with the other verdicts they keep the caller's
// values.
TrailerVerdict ReadTrailer(std::span<const uint8_t> datagram, PublicKey& key, size_t& game_length) {
  if (datagram.size() < kTrailerSize) return TrailerVerdict::kMissing;
  const uint8_t* magic = datagram.data() + datagram.size() - 4;
  // The upper three bytes of the magic mark a trailer and the lowest one its version, so a
  // mismatch in the last byte alone is reported as another version.
  if (GetBe(magic, 3) != kTrailerMagic >> 8) return TrailerVerdict::kMissing;
  if (magic[3] != (kTrailerMagic & 0xFF)) return TrailerVerdict::kOtherVersion;
  game_length = datagram.size() - kTrailerSize;
  std::copy_n(datagram.data() + game_length, key.size(), key.begin());
  return TrailerVerdict::kTaken;
}

std::vector<uint8_t> SealGreeting(const KeyId& id, const TagKey& session, GreetingKind kind, uint32_t sender,
                                  uint32_t receiver, const PublicKey& key) {
  // The vector starts zeroed, which leaves bytes 13 to 19 at the zeros OpenGreeting insists on.
  std::vector<uint8_t> out(kGreetingSize);
  PutBe(out.data(), kGreetingMagic, 4);
  std::copy(id.begin(), id.end(), out.begin() + 4);
  out[12] = static_cast<uint8_t>(kind);
  // The header fields must be in place before the tag is computed, since Tag is given the buffer.
  const auto tag = session.Tag(out.data(), sender, receiver, key);
  std::copy(tag.begin(), tag.end(), out.begin() + 20);
  std::copy(key.begin(), key.end(), out.begin() + kEnvelopeHeaderSize);
  return out;
}

// Leaves the version byte out, so greetings of another version also match and OpenGreeting can
// report them as such.
bool LooksLikeGreeting(std::span<const uint8_t> datagram) {
  return datagram.size() >= 4 && GetBe(datagram.data(), 3) == kGreetingMagic >> 8;
}

OpenedGreeting OpenGreeting(std::span<const uint8_t> datagram, uint32_t sender, uint32_t receiver, KeyLookup lookup,
                            const void* context) {
  OpenedGreeting opened;
  if (!LooksLikeGreeting(datagram)) return opened;
  if (datagram[3] != (kGreetingMagic & 0xFF)) {
    opened.verdict = EnvelopeVerdict::kOtherVersion;
    return opened;
  }
  // A datagram of the wrong size gets kind 0 and fails the zeros test, so bytes 12 to 19 are read
  // only when they exist.
  const uint8_t kind = datagram.size() == kGreetingSize ? datagram[12] : 0;
  const bool zeros = datagram.size() == kGreetingSize &&
                     std::all_of(datagram.begin() + 13, datagram.begin() + 20, [](uint8_t b) { return b == 0; });
  if (!zeros || (kind != static_cast<uint8_t>(GreetingKind::kHello) && kind != static_cast<uint8_t>(GreetingKind::kAnswer)))
    return opened;
  opened.kind = static_cast<GreetingKind>(kind);
  std::copy(datagram.begin() + 4, datagram.begin() + 12, opened.id.begin());
  std::copy_n(datagram.begin() + kEnvelopeHeaderSize, opened.key.size(), opened.key.begin());
  // The id selects the session key, so id, kind and key are filled in before the tag is checked.
  // They are vouched for only when the verdict is kAccepted.
  const TagKey* session = lookup(context, opened.id);
  if (!session) {
    opened.verdict = EnvelopeVerdict::kUnknownKey;
    return opened;
  }
  const auto tag = session->Tag(datagram.data(), sender, receiver, opened.key);
  // CRYPTO_memcmp takes the same time wherever the first difference lies, so timing does not tell
  // how much of a tag matched.
  opened.verdict = CRYPTO_memcmp(tag.data(), datagram.data() + 20, kEnvelopeTagSize) == 0 ? EnvelopeVerdict::kAccepted
                                                                                          : EnvelopeVerdict::kBadTag;
  return opened;
}

}  // namespace tb::netlib
