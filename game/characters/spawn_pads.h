#pragma once
// The heading a stage pad faces, for the spawns of the character code and
// the AI commands that move characters to a pad (the pad itself comes from
// PadAddress, 0 when the number names no pad).
#include "core_matrix/matrix.h"
#include "stage_objects/setup_records.h"
#include "characters/characters.h"
#include "tb_pch.h"

namespace tb::characters_detail {

// f1 of the pad's facing: its heading.
inline double SpawnPadHeading(PPCContext& ctx, uint8_t* base, uint32_t pad) {
  const auto& p = View<StagePad>(base, pad);
  slots::AngleOfVector2.Call(ctx, base, static_cast<float>(p.facing[0]), static_cast<float>(p.facing[2]));
  return ctx.f1.f64;
}

}  // namespace tb::characters_detail
