/*
 * Writes the records that the world code walks into guest memory: the position pool, objects,
 * models and room lists. It also puts doubles in place of the sound, network, pad and drawing
 * functions. RoomMembers and WorldWalk follow the same links back, so a test can compare whole
 * lists. The doubles read the fixture's fields when they are called, so a test may change those
 * fields at any time after SetUp.
 */
#include "support/world_bench.h"

#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "game_pads/pads.h"
#include "game_pads/pad_queries.h"
#include "lobby_control/lobby_control.h"
#include "net_transport/net_transport.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "image_constants.h"
#include "world_geometry/room_data.h"
#include "stage_objects/id_counters.h"

namespace tb::test {

namespace {
constexpr uint32_t kQueryTable = 0x3BF00000;
// Two bytes a room: the 0x1000 bytes up to the blocks hold the heads of 2048 rooms.
constexpr uint32_t kHeads = 0x3BF01000;
constexpr uint32_t kBlocks = 0x3BF02000;
}  // namespace

// The word at +40 links a record to the next, in the free chain here and in the world list that
// WorldWalk follows. The last record gets 0, which ends the chain. The other fields keep their
// contents.
void ResetPositionPool(uint8_t* base) {
  Store32(base, kActiveHeadWord, 0);
  Store32(base, kActiveTailWord, 0);
  Store32(base, kFreePositionsWord, kPositionPool);
  for (uint32_t i = 0; i < kPositionCount; ++i)
    Store32(base, PositionAddress(static_cast<int32_t>(i)) + 40,
            i + 1 < kPositionCount ? PositionAddress(static_cast<int32_t>(i + 1)) : 0);
}

// The whole record is cleared first, so nothing from an earlier use stays behind. The world list's
// head and tail words are not changed.
uint32_t PutPosition(uint8_t* base, int32_t index, const PositionSpec& spec) {
  const uint32_t a = PositionAddress(index);
  auto& p = View<PositionRecord>(base, a);
  p = PositionRecord{};
  p.type = spec.type;
  p.owner = spec.owner;
  p.x = spec.x;
  p.y = spec.y;
  p.z = spec.z;
  p.triangle = spec.triangle;
  p.net_id = -1;
  size_t n = 0;
  // Rooms beyond kMaxThingRooms are dropped, and the end mark follows the last one kept: {3, 5} is
  // stored as 3, 5, kNoRoom.
  for (; n < spec.rooms.size() && n < kMaxThingRooms; ++n) p.rooms[n] = spec.rooms[n];
  p.rooms[n] = kNoRoom;
  return a;
}

// Writes just these fields; the rest of the object keeps what the memory held. Fill the position
// record with PutPosition before this call, as PutPosition would overwrite the owner set here.
uint32_t PutObject(uint8_t* base, uint32_t address, const ObjectSpec& spec) {
  Store8(base, address + 3, spec.kind);
  Store32(base, address + 8, spec.flags8);
  Store32(base, address + 12, spec.flags12);
  Store32(base, address + 16, spec.position);
  Store32(base, address + 20, spec.model);
  Store32(base, address + 100, spec.state);
  if (spec.position != 0) Store32(base, spec.position + 8, address);
  return address;
}

// In a node, the word at +12 is the sibling, +20 the first child and +4 the box data. Depth 2
// gives first (at + 0x80), its child at + 0xC0, that one's child at + 0x100, and the box node at +
// 0x120 as sibling of the last. Depth may go up to 5, whose box node lies at + 0x1E0; level 6
// would start at + 0x200, on the box data.
uint32_t PutModelWithBox(uint8_t* base, uint32_t at, std::array<float, 3> low, std::array<float, 3> high,
                         unsigned depth) {
  const uint32_t header = at + 0x40, first = at + 0x80, box = at + 0x200;
  Store32(base, at + 8, header);
  Store32(base, header, first);
  // A chain first -> n1 -> n2 ..., each a first child; the box node is the
  // last one, with a plain sibling before it so the sibling walk is used.
  uint32_t parent = first;
  for (unsigned level = 1; level <= depth; ++level) {
    const uint32_t plain = at + 0x80 + 0x40 * level, node = plain + 0x20;
    Store16(base, plain, 1);
    Store32(base, parent + 20, plain);
    if (level == depth) {
      Store32(base, plain + 12, node);
      Store16(base, node, 10);
      Store32(base, node + 4, box);
    } else {
      parent = plain;
    }
  }
  // Low and high alternate by axis: x at +4 and +8, y at +12 and +16, z at +20 and +24.
  for (unsigned k = 0; k < 3; ++k) {
    StoreF32(base, box + 4 + 8 * k, low[k]);
    StoreF32(base, box + 8 + 8 * k, high[k]);
  }
  return at;
}

void InstallRoomTables(uint8_t* base, int32_t rooms) {
  Store32(base, kRoomCount, static_cast<uint32_t>(rooms));
  Store32(base, kRoomQueryListWord, kQueryTable);
  Store32(base, kRoomListHeadsWord, kHeads);
  Store32(base, kRoomListBlocksWord, kBlocks);
  Store16(base, kQueryTable, 0xFFFF);
  for (int32_t r = 0; r < rooms; ++r) Store16(base, kHeads + 2u * r, 0xFFFF);
  // A block is 16 halfwords: 15 entries and, at +30, the index of the next block. Both fill values
  // are negative as int16_t (-2 and -1), so RoomMembers takes neither for an index.
  for (uint32_t b = 0; b < kRoomBlockCount; ++b) {
    for (uint32_t k = 0; k < 16; ++k) Store16(base, kBlocks + 32 * b + 2 * k, k == 0 ? 0xFFFE : 0xFFFF);
  }
}

std::vector<int16_t> RoomMembers(const uint8_t* base, int32_t room) {
  std::vector<int16_t> out;
  const uint32_t blocks = Load32(base, kRoomListBlocksWord);
  for (int16_t b = static_cast<int16_t>(Load16(base, Load32(base, kRoomListHeadsWord) + 2u * room)); b >= 0;
       b = static_cast<int16_t>(Load16(base, blocks + 32u * b + 30))) {
    // Entry 3 of block 2 lies at 2 * 32 + 2 * 3 = 70 bytes. A negative entry is a hole and does
    // not end the block.
    for (uint32_t k = 0; k < 15; ++k) {
      const int16_t e = static_cast<int16_t>(Load16(base, blocks + 32u * b + 2 * k));
      if (e >= 0) out.push_back(e);
    }
  }
  return out;
}

std::vector<uint32_t> WorldWalk(const uint8_t* base) {
  std::vector<uint32_t> out;
  // The bound ends the walk on a list that loops: it then returns kPositionCount + 1 entries, one
  // more than the pool has, so a size check shows it.
  for (uint32_t p = Load32(base, kActiveTailWord); p != 0 && out.size() <= kPositionCount; p = Load32(base, p + 40))
    out.push_back(p);
  return out;
}

void WorldBench::SetUp() {
  GuestBench::SetUp();
  WriteF32(kConstA80, 0.0f);
  WriteF32(kConstAD8, 1.0f);
  WriteF32(kPositionSettingA, 0.5f);
  WriteF32(kConst3F0C, 0.25f);
  ResetPositionPool(base());
  InstallRoomTables(base(), 8);
  // The slot is returned in r3 and also stored at the address in r5 when that is not 0.
  play_sound = &Double(slots::PlaySoundEffect, [this](PPCContext& c, uint8_t* b) {
    const uint32_t slot = next_slot;
    next_slot += 0x10;
    playing.insert(slot);
    if (c.r5.u32 != 0) Store32(b, c.r5.u32, slot);
    c.r3.u64 = slot;
  });
  Double(slots::GetSoundState, [this](PPCContext& c, uint8_t*) { c.r3.u64 = playing.count(c.r3.u32) ? 1 : 0; });
  stop_sound = &Double(slots::StopSound, [this](PPCContext& c, uint8_t*) { playing.erase(c.r3.u32); });
  Double(slots::NetCounterNext, [this](PPCContext& c, uint8_t*) {
    // Through uint32_t, -1 reaches r3 as 0xFFFFFFFF with the upper half clear.
    c.r3.u64 = static_cast<uint32_t>(net_counting ? net_next++ : -1);
  });
  Double(slots::IsNetworkGame, [this](PPCContext& c, uint8_t*) { c.r3.u64 = network_game; });
  Double(slots::NetMultiplayerFlagGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = multiplayer; });
  // The pad index is masked to the array's four places, so index 5 would read pad 1.
  Double(slots::PadButtonsHeld, [this](PPCContext& c, uint8_t*) { c.r3.u64 = pad_held[c.r3.u32 & 3] & c.r4.u32; });
  Double(slots::PadButtonPressed, [this](PPCContext& c, uint8_t*) { c.r3.u64 = pad_pressed[c.r3.u32 & 3] & c.r4.u32; });
  draw_model = &Double(slots::DrawModel);
  draw_parts = &Double(slots::DrawModelParts);
}

}  // namespace tb::test
