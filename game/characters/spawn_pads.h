#pragma once
// A stage pad by number and the heading it faces, for the spawns of the
// character code and the AI commands that move characters to a pad.
#include "core_matrix/matrix.h"
#include "stage_objects/setup_records.h"
#include "characters/characters.h"
#include "tb_pch.h"

namespace tb::characters_detail {

// The pad record of a number, bound pads from kBoundPadBase.
inline uint32_t SpawnPadRecord(const uint8_t* base, int32_t pad) {
  if (pad < kBoundPadBase) return Load32(base, kSetupPadsWord) + kPadRecordSize * static_cast<uint32_t>(pad);
  return Load32(base, kSetupBoundPadsWord) + 68u * static_cast<uint32_t>(pad - kBoundPadBase);
}

// f1 of the pad's facing: its heading.
inline double SpawnPadHeading(PPCContext& ctx, uint8_t* base, uint32_t pad) {
  const auto& p = View<StagePad>(base, pad);
  ctx.f1.f64 = p.facing[0];
  ctx.f2.f64 = p.facing[2];
  CallGuest(ctx, base, slots::AngleOfVector2, {});
  return ctx.f1.f64;
}

}  // namespace tb::characters_detail
