// A datagram as it arrives at a console: first through the secure socket's
// envelope check, then, as the game's bytes, through the bit stream's
// reader at the widths the input names. The envelope must refuse what was
// not sealed with the registered key and take a sealed copy whole once; the
// reader must never report a position past the datagram without marking the
// stream failed. The game's bytes then go through the message reader of the
// class id they begin with.
//
// Input: a width list length byte n, n width bytes (0..64), the datagram.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "../fuzz_guest_memory.h"
#include "consolelib/net_envelope.h"
#include "net_transport/bit_stream.h"
#include "shared_world_readers.h"

namespace {

using namespace tb;

constexpr uint32_t kStream = 0x30000000;
constexpr uint32_t kStorage = 0x30001000;
constexpr uint32_t kSender = 0x7F000011, kReceiver = 0x7F000012;
const netlib::KeyId kId{9, 8, 7, 6, 5, 4, 3, 2};
const netlib::ExchangeKey kKey{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

std::optional<netlib::ExchangeKey> lookup(const void*, const netlib::KeyId& id) {
  if (id == kId) return kKey;
  return std::nullopt;
}

netlib::ReplayWindow* window_of(void* w, const netlib::KeyId&) { return static_cast<netlib::ReplayWindow*>(w); }

void check_envelope(const uint8_t* data, size_t size) {
  netlib::ReplayWindow window;
  const std::span<const uint8_t> datagram(data, size);
  const auto opened = netlib::OpenEnvelope(datagram, kSender, kReceiver, lookup, nullptr, window_of, &window);
  // Forging the tag without the key is out of reach of any input.
  if (opened.verdict == netlib::EnvelopeVerdict::kAccepted) std::abort();
  const auto sealed = netlib::SealEnvelope(kId, kKey, 1 + size, kSender, kReceiver, datagram);
  const auto good = netlib::OpenEnvelope(sealed, kSender, kReceiver, lookup, nullptr, window_of, &window);
  if (good.verdict != netlib::EnvelopeVerdict::kAccepted || good.payload.size() != size ||
      (size && std::memcmp(good.payload.data(), data, size) != 0))
    std::abort();
  const auto again = netlib::OpenEnvelope(sealed, kSender, kReceiver, lookup, nullptr, window_of, &window);
  if (again.verdict != netlib::EnvelopeVerdict::kReplayed) std::abort();
}

void read_stream(const uint8_t* widths, size_t count, const uint8_t* data, size_t size) {
  uint8_t* base = fuzz::GuestMemoryForRun();
  if (size > 1024) size = 1024;
  std::memset(rex::GuestToHost(base, kStorage), 0xA5, 2048);
  if (size) std::memcpy(rex::GuestToHost(base, kStorage), data, size);
  auto& s = View<BitStream>(base, kStream);
  s.bit_offset = 0;
  s.byte_index = 0;
  s.buffer = kStorage;
  s.capacity = static_cast<uint32_t>(size);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t width = widths[i] % 65;
    const uint64_t before = bitstream::BitsLeft(s);
    const uint64_t v = width > 32 ? bitstream::Read64(base, kStream, width) : bitstream::Read(base, kStream, width);
    if (bitstream::Failed(s)) {
      if (v != 0 && width <= 32 && before < width) std::abort();
    } else if (bitstream::BitPosition(s) > bitstream::CapacityBits(s)) {
      std::abort();
    }
    if (width < 64 && (v >> width) != 0) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t count = data[0];
  if (size < 1 + count) return 0;
  check_envelope(data + 1 + count, size - 1 - count);
  read_stream(data + 1, count, data + 1 + count, size - 1 - count);
  tb::fuzz::ReadSharedWorldMessage(data + 1 + count, size - 1 - count);
  return 0;
}
