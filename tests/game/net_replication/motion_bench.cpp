/*
 * Builds the scripted surroundings in which player motion code runs: doubles for allocation, time,
 * trigonometry and message queueing, plus guest records for peers, players and network objects.
 * SetUp installs the doubles and constants first; the helpers then lay records at fixed strides or
 * in the bump heap and link them by address. Objects registered by index are found again through
 * the NetObjectMapFind double, and queued messages are kept for the test to inspect.
 */
#include "motion_bench.h"

#include <cstring>

#include "game_state.h"
#include "players/present_players.h"
#include "net_records/properties.h"
#include "core_vector/scalar.h"
#include "unplaced_values/built_in_block.h"
#include "net_records/net_player_table.h"
#include "matchmaking/net_player_objects.h"

namespace tb::test {

void MotionBench::SetUp() {
  PeerBench::SetUp();
  // Takes the size in r3 and returns the address there, as a guest call does. Both allocators get
  // zeroed memory.
  auto bump_zero = [this](PPCContext& c, uint8_t* b) {
    const uint32_t size = c.r3.u32;
    const uint32_t at = Alloc(size);
    rex::FillBytes(b, at, 0, size);
    c.r3.u64 = at;
  };
  Double(slots::GameAlloc, bump_zero);
  Double(slots::AllocFromPoolZero, bump_zero);
  Double(slots::GameFree);
  Double(slots::PoolFreeDefault);
  // The lambda reads now_ at each call, so Now() moves both clocks at once and time stands still
  // in between.
  Double(slots::NetTimeCachedGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = now_; });
  Double(slots::NetTimeElapsedMs, [this](PPCContext& c, uint8_t*) { c.r3.u64 = now_; });
  Double(slots::NetFloatGet, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0 / 60.0; });
  // Nothing is sent: the message gets its connection stamped, and the pair is kept in queueing
  // order.
  Double(slots::NetMessageQueue, [this](PPCContext& c, uint8_t* b) {
    View<NetMessage>(b, c.r3.u32).connection = c.r4.s32;
    queued.emplace_back(c.r3.u32, c.r4.s32);
  });
  Double(slots::NetMessageSetDelivery, [this](PPCContext& c, uint8_t*) { reliable.push_back(c.r3.u32); });
  // The bound keeps an index of 128 or more out of the array; such an index, like an unregistered
  // one, answers 0.
  Double(slots::NetObjectMapFind, [this](PPCContext& c, uint8_t*) {
    c.r3.u64 = c.r3.u32 < 128 ? objects_by_index_[c.r3.u32] : 0;
  });
  Double(slots::NetPlayerSettingGet, [](PPCContext& c, uint8_t* b) { c.r3.u64 = Load32(b, c.r3.u32 + netplayer::kPlayerIndex); });
  // The game's trigonometry reads coefficient tables of the image.
  Double(slots::FloatSine, [](PPCContext& c, uint8_t*) { c.f1.f64 = static_cast<float>(std::sin(c.f1.f64)); });
  Double(slots::FloatCosine, [](PPCContext& c, uint8_t*) { c.f1.f64 = static_cast<float>(std::cos(c.f1.f64)); });
  Double(slots::ArcTangentApprox,
         [](PPCContext& c, uint8_t*) { c.f1.f64 = static_cast<float>(std::atan2(c.f1.f64, c.f2.f64)); });
  WriteU32(kObjectTypeTable + kNetObjectGetTypeSlot, StandIn([](PPCContext& c, uint8_t*) { c.r3.u64 = kNetObjectTypePlayer; }));
  InstallFunctionTable();

  // The motion and placement constants as the program starts with them.
  ApplyBuiltInBlock(base());
  WriteU32(kInvalidIdWord, 0xFFFF);
}

uint32_t MotionBench::Remote(int32_t connection, uint32_t id) {
  const uint32_t p = Join(connection, id);
  Peer(base(), p).flag_b = 1;
  return p;
}

// A second call with the same index returns the existing record. Body and owner record sit at
// 0x3000 and 0x3100, inside the 0x4000 stride: player 1 starts at 0x5C004000 with its body at
// 0x5C007000.
uint32_t MotionBench::Player(uint32_t i) {
  uint32_t p = ReadU32(kPlayerRecords + 4 * i);
  if (p != 0) return p;
  p = kPlayersAt + 0x4000 * i;
  const uint32_t body = p + 0x3000, named = p + 0x3100;
  WriteU32(kPlayerRecords + 4 * i, p);
  WriteU32(p + kPlayerBodyField, body);
  WriteU32(body + kBodyOwnerRecord, named);
  return p;
}

// Gives the object exactly one motion record, for sending or for receiving. Objects are 0x2000
// apart, and reusing an index makes lookups find the newer object.
uint32_t MotionBench::Object(uint32_t owner, uint32_t index, bool send_record, uint32_t player_index) {
  const uint32_t o = kObjects + 0x2000 * next_object_++;
  WriteU32(o, kObjectTypeTable);
  WriteU32(o + netplayer::kOwner, owner);
  WriteU32(o + kNetObjectSelfIndex, index);
  WriteU8(o + kNetObjectInSession, 1);
  WriteU32(o + netplayer::kPlayerIndex, player_index);
  if (index < 128) objects_by_index_[index] = o;
  if (send_record) {
    const uint32_t r = Alloc(sizeof(LocalPlayerMotionRecord));
    Call(slots::LocalPlayerMotionRecordInit, {r, o});
    WriteU32(o + kNetObjectSendRecord, r);
    // The network player's creation serves it every frame.
    View<SendObject>(base(), r).budgeted = 0;
  } else {
    const uint32_t r = Alloc(sizeof(RemotePlayerMotionHistory));
    Call(slots::RemotePlayerMotionHistoryInit, {r, o});
    WriteU32(o + kNetObjectReceiveRecord, r);
  }
  return o;
}

// Sets just the time, at offset 4; a test fills in the motion values it needs.
uint32_t MotionBench::Sample(uint32_t time) {
  const uint32_t s = Alloc(sizeof(MotionSample));
  WriteU32(s + 4, time);
  return s;
}

// The 16-byte stream head and its storage are separate blocks, tied together by BitStreamInit,
// which takes the size in bytes.
uint32_t MotionBench::Stream(uint32_t bytes) {
  const uint32_t s = Alloc(16), storage = Alloc(bytes);
  Call(slots::BitStreamInit, {s, storage, bytes});
  return s;
}

}  // namespace tb::test
