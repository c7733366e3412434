// Action targets (a pair of target flags and a value) as a position or as a
// heading from the character's facing.
#include <cmath>

#include "ai_commands/ai_commands.h"
#include "ai_commands/sight_room_commands.h"
#include "characters/action_calls.h"
#include "characters/character_ids.h"
#include "players/record_accessors.h"
#include "stage_objects/setup_records.h"
#include "image_constants.h"

using namespace tb;
using namespace tb::action;

namespace {

// The bits are tested in a fixed order, so when several are set the first test wins: none, then
// heading, then character, then pad. With none of them set the target is the player's body.
constexpr uint32_t kNoTarget = 0x02, kCharacterTarget = 0x04, kPadTarget = 0x08, kHeadingTarget = 0x10;
constexpr int32_t kFirstBoundPad = 10000;
constexpr uint32_t kBoundPadSize = 68;

// The position record's coordinates and room.
uint32_t position_target(uint8_t* base, uint32_t pos, uint32_t room_out) {
  auto& p = View<PositionRecord>(base, pos);
  Store32(base, room_out, p.triangle);
  return pos + 12;
}

}  // namespace

// The address returned points into a live position or pad record, not at a copy, so a caller must
// not write through it.
TB_GUEST_SIGNED_FUNCTION(ActionTargetPosition, uint32_t chr, uint32_t flags, uint32_t value, uint32_t room_out) {
  auto& c = View<CharacterRecord>(base, chr);
  if ((flags & kCharacterTarget) != 0) {
    const uint32_t other = slots::FindCharacterById.Call(ctx, base, chr, value);
    uint32_t pos = other != 0 ? View<CharacterRecord>(base, other).position.get() : 0;
    // An id that finds no character, or a character without a position record, falls back to the
    // asker's own position.
    if (pos == 0) pos = c.position;
    return position_target(base, pos, room_out);
  }
  if ((flags & kPadTarget) != 0) {
    const int32_t pad = static_cast<int32_t>(slots::AiPadNumber.Call(ctx, base, chr, value));
    if (pad < 0) {
      // No own pad: the asker's own place stands in, no pad record is read.
      return position_target(base, c.position, room_out);
    }
    // Numbers from 10000 up index a second table with its own record size: pad 10002 is entry 2,
    // 136 bytes in.
    const uint32_t record = pad < kFirstBoundPad
                                ? Load32(base, kSetupSections + 24) + kPadRecordSize * static_cast<uint32_t>(pad)
                                : Load32(base, kSetupSections + 28) +
                                      kBoundPadSize * static_cast<uint32_t>(pad - kFirstBoundPad);
    Store32(base, room_out, View<StagePad>(base, record).floor);
    // A pad's coordinates are read from the start of its record, whereas a position record has
    // them at +12.
    return record;
  }
  const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
  return position_target(base, body, room_out);
}

TB_GUEST_FUNCTION(ActionTargetHeading) {
  const uint32_t chr = ctx.r3.u32, flags = ctx.r4.u32, value = ctx.r5.u32;
  if ((flags & kNoTarget) != 0) {
    ctx.f1.f64 = F(base, kConstA80);
    return;
  }
  if ((flags & kHeadingTarget) != 0) {
    const float facing = Facing(ctx, base, Model(base, chr));
    // The value is signed, so 0xFFFFFFFF counts as -1. The fused multiply-add rounds once, and at
    // most one full turn is added afterwards.
    float h = std::fmaf(static_cast<float>(static_cast<int32_t>(value)), F(base, 0x8200414C), -facing);
    if (h < F(base, kConstA80)) h += F(base, kFullTurnRadians);
    ctx.f1.f64 = h;
    return;
  }
  // ActionTargetPosition has to store a room somewhere, so a guest stack word takes it; the
  // heading ignores it.
  GuestFrame frame(ctx, 16);
  const uint32_t room = frame.locals();
  const uint32_t point = slots::ActionTargetPosition.Call(ctx, base, chr, flags, value, room);
  // Nothing touches f1 after this call, so the heading it leaves there is the result.
  slots::CharacterHeadingToPoint.Call(ctx, base, chr, point);
}
