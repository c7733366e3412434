// The voice message's wire form: class id, talker id (7 bits), talker flag,
// packet count (3 bits) and the consecutive flag, then the packets; after
// the first, a consecutive message sends each packet without its sequence
// number, which the reader rebuilds.
#include <algorithm>

#include "lobby_control/voice_messages.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_messages.h"

using namespace tb;

namespace tb {

// Each packet begins with a sequence number of two bytes, high byte first. With no packet or one
// packet there is no pair to compare, and the answer is true.
bool VoicePacketsConsecutive(const uint8_t* base, uint32_t message) {
  const auto& m = View<VoiceMessage>(const_cast<uint8_t*>(base), message);
  const uint32_t count = std::min<uint32_t>(m.count, kVoicePacketsPerMessage);
  for (uint32_t i = 1; i < count; ++i) {
    const uint16_t before = static_cast<uint16_t>(m.packets[i - 1][0] << 8 | m.packets[i - 1][1]);
    const uint16_t now = static_cast<uint16_t>(m.packets[i][0] << 8 | m.packets[i][1]);
    // The sum is cut back to 16 bits before it is compared, so 0xFFFF followed by 0x0000 still
    // counts as consecutive.
    if (static_cast<uint16_t>(before + 1) != now) return false;
  }
  return true;
}

}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(VoiceMessageClassId) { return kVoiceClassId; }

// Must run before VoiceMessageWriteBody for the same message, because it stores the consecutive
// flag that the body writer goes by. The reader learns the layout from the same bit.
TB_GUEST_SIGNED_FUNCTION(VoiceMessageWriteHeader, uint32_t message, uint32_t stream) {
  auto& m = View<VoiceMessage>(base, message);
  const uint32_t count = std::min<uint32_t>(m.count, kVoicePacketsPerMessage);
  m.consecutive = count == 1 || VoicePacketsConsecutive(base, message) ? 1 : 0;
  bool ok = bitstream::Write(base, stream, kVoiceClassId, kClassIdBits);
  // The write stands before "&& ok", so it runs even after an earlier one has failed, and one
  // failure is enough to make the result 0. The mask keeps the value within its 7 bits.
  ok = bitstream::Write(base, stream, m.talker & 0x7F, 7) && ok;
  ok = bitstream::Write(base, stream, m.talker_flag != 0 ? 1 : 0, 1) && ok;
  ok = bitstream::Write(base, stream, count, 3) && ok;
  ok = bitstream::Write(base, stream, m.consecutive, 1) && ok;
  return ok ? 1 : 0;
}

// Relies on the flag and count that the header was written from. If either changed in between, the
// reader would split the bytes at the wrong places.
TB_GUEST_SIGNED_FUNCTION(VoiceMessageWriteBody, uint32_t message, uint32_t stream) {
  const auto& m = View<VoiceMessage>(base, message);
  const uint32_t count = std::min<uint32_t>(m.count, kVoicePacketsPerMessage);
  bool ok = true;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = message + static_cast<uint32_t>(offsetof(VoiceMessage, packets)) + kVoicePacketBytes * i;
    // Packet 0 keeps its sequence number as the starting point for the others. In a consecutive
    // message of three packets, the second and third each go out two bytes shorter.
    ok = (i > 0 && m.consecutive ? bitstream::WriteBytes(base, stream, at + 2, kVoicePacketBytes - 2)
                                 : bitstream::WriteBytes(base, stream, at, kVoicePacketBytes)) &&
         ok;
  }
  return ok ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(VoiceMessageReadHeader, uint32_t message, uint32_t stream) {
  auto& m = View<VoiceMessage>(base, message);
  // The class id is read and dropped so that the stream stands at the talker field. The reads must
  // follow the order and widths of VoiceMessageWriteHeader.
  bitstream::Read(base, stream, kClassIdBits);
  m.talker = bitstream::Read(base, stream, 7);
  m.talker_flag = static_cast<uint8_t>(bitstream::Read(base, stream, 1));
  m.count = bitstream::Read(base, stream, 3);
  m.consecutive = static_cast<uint8_t>(bitstream::Read(base, stream, 1));
}

TB_GUEST_SIGNED_FUNCTION(VoiceMessageReadBody, uint32_t message, uint32_t stream) {
  auto& m = View<VoiceMessage>(base, message);
  // Three bits hold at most seven; the bound keeps a corrupt count inside
  // the message all the same.
  const uint32_t count = std::min<uint32_t>(m.count, kVoicePacketsPerMessage);
  // The bounded count is stored back so that code using the message later does not index past its
  // packets.
  m.count = count;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = message + static_cast<uint32_t>(offsetof(VoiceMessage, packets)) + kVoicePacketBytes * i;
    if (i == 0 || !m.consecutive) {
      bitstream::ReadBytes(base, stream, at, kVoicePacketBytes);
      continue;
    }
    // The payload goes in two bytes after the packet's start, which leaves room for the sequence
    // number filled in below.
    bitstream::ReadBytes(base, stream, at + 2, kVoicePacketBytes - 2);
    // Needs packet i - 1 to be complete already, so the packets must be read in order. After
    // 0x12FF comes 0x1300, stored as 0x13 and 0x00, and 0xFFFF wraps to 0.
    const uint16_t sequence = static_cast<uint16_t>((m.packets[i - 1][0] << 8 | m.packets[i - 1][1]) + 1);
    m.packets[i][0] = static_cast<uint8_t>(sequence >> 8);
    m.packets[i][1] = static_cast<uint8_t>(sequence);
  }
}
