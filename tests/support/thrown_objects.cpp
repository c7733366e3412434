/*
 * Builds thrown items directly in guest memory and links them through the guest's own append
 * routine. Placing does the one-time work of globals, records and list, then refilling sets the
 * state that flight uses up, so a benchmark can refill repeatedly without placing again.
 */
#include "support/thrown_objects.h"

#include "active_objects/active_objects.h"
#include "active_objects/object_update.h"
#include "active_objects/world_list.h"
#include "world_records/world_records.h"
#include "world_geometry/room_data.h"

namespace tb::test {
namespace {

// Item 2 starts at objects + 0x800 and its motion record at objects + 0xB00, inside the item's own
// 1 KiB.
uint32_t object_at(const ThrownObjects& spec, uint32_t i) { return spec.objects + 0x400 * i; }
uint32_t motion_of(const ThrownObjects& spec, uint32_t i) { return object_at(spec, i) + 0x300; }

}  // namespace

void PlaceThrownObjects(PPCContext& ctx, uint8_t* base, const ThrownObjects& spec, uint32_t stack_top) {
  StoreF32(base, kImageGravity, 0.01f);
  StoreF32(base, kImageAveraging, 0.5f);
  // Head and tail are cleared before the first append, so the list ends up with these items alone.
  Store32(base, kActiveHeadWord, 0);
  Store32(base, kActiveTailWord, 0);
  Store32(base, kRoomCount, spec.rooms);
  Store32(base, kRoomQueryListWord, spec.tables);
  Store32(base, kRoomListHeadsWord, spec.tables + 0x1000);
  Store32(base, kRoomListBlocksWord, spec.tables + 0x2000);
  for (uint32_t i = 0; i < spec.count; ++i) {
    const uint32_t p = PositionAddress(static_cast<int32_t>(i)), o = object_at(spec, i);
    auto& rec = View<PositionRecord>(base, p);
    rec = PositionRecord{};
    rec.type = kThingObject;
    rec.owner = o;
    rec.rooms[0] = kNoRoom;
    Store8(base, o + 3, 8);  // a thrown item with a fuse
    Store8(base, o + 128, 26);
    Store32(base, o + 16, p);
    Store32(base, o + 20, o + 0x200);
    Store32(base, o + 0x200 + 8, o + 0x280);
    Store16(base, o + 0x280 + 14, 2);
    // The ones land at 24, 44, 64 and 84, the diagonal of a 4 x 4 float matrix starting at 24.
    for (uint32_t k = 0; k < 4; ++k) StoreF32(base, o + 24 + 20 * k, 1.0f);
    SetArguments(ctx, {p});
    // Set anew for each item, so every call starts from the same stack top.
    ctx.r1.u64 = stack_top;
    slots::ActiveListAppend.CallPlaced(ctx, base);
  }
  RefillThrownObjects(base, spec);
}

void RefillThrownObjects(uint8_t* base, const ThrownObjects& spec) {
  for (uint32_t i = 0; i < spec.count; ++i) {
    const uint32_t o = object_at(spec, i), m = motion_of(spec, i);
    Store32(base, m, kMoveFlight);
    StoreF32(base, m + 4, 0.1f);
    StoreF32(base, m + 8, 1.0f);
    Store32(base, m + 224, 0);
    Store32(base, o + 108, m);
    Store32(base, o + 100, kObjectLoose);
    Store16(base, o + 130, 30000);
    // This is the middle word of the three that FreeObjectMove writes from 88 on.
    StoreF32(base, o + 92, 0.0f);
  }
}

// Object and position record get the same three words, copied as raw bits, so the two positions
// agree after a move.
void FreeObjectMove(PPCContext& c, uint8_t* b) {
  const uint32_t object = c.r3.u32, target = c.r4.u32, thing = Load32(b, object + 16);
  for (uint32_t k = 0; k < 12; k += 4) {
    Store32(b, object + 88 + k, Load32(b, target + k));
    Store32(b, thing + 12 + k, Load32(b, target + k));
  }
  c.r3.u64 = 1;
}

}  // namespace tb::test
