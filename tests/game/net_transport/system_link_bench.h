#pragma once
// The peer bench with what system link's routines read around them: the
// lobby's player limit, a stream over scratch storage, the queued messages,
// and this console as host or as a client of a host record.
#include <vector>

#include "game/net_transport/peer_bench.h"
#include "net_transport/bit_stream.h"
#include "net_transport/system_link.h"

namespace tb::test {

class SystemLinkBench : public PeerBench {
 protected:
  static constexpr uint32_t kStream = 0x5EB00000, kData = 0x5EB00100;
  static constexpr uint32_t kLobby = 0x5E000000, kLimitTable = 0x5E100000;

  void SetUp() override;

  // A stream over kData of `bytes` bytes at position 0.
  uint32_t Stream(uint32_t bytes = 1024) {
    Call(slots::BitStreamInit, {kStream, kData, bytes});
    return kStream;
  }
  // Skips n bits of the stream.
  void ReadBits(uint64_t n) {
    for (; n > 32; n -= 32) bitstream::Read(base(), kStream, 32);
    if (n) bitstream::Read(base(), kStream, static_cast<uint32_t>(n));
  }
  uint64_t Position() { return bitstream::BitPosition(View<BitStream>(base(), kStream)); }
  // Messages queued since the test began, with their connections.
  struct Queued {
    uint32_t message;
    int32_t connection;
  };
  std::vector<Queued> QueuedMessages() const;
  // The message's deleting destructor, through its class table.
  void DestroyMessage(uint32_t m) { Call(ReadU32(ReadU32(m)), {m, 1}); }
  // This console a client of a host record on `connection`, with id 1.
  uint32_t BeClientOf(int32_t connection);

  uint32_t limit_ = 8;
  CallRecorder* queue_ = nullptr;
};

}  // namespace tb::test
