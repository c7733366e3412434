#pragma once
// The stick filter: every raw stick sample the pad layer polls passes
// through it on its way to the game. It learns each stick's rest position,
// takes the dead band off, stretches the rest to the full range and keeps the
// pair inside the full-range circle.
#include <cstddef>

#include "image_constants.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// One stick's filter state; the first four serve the left sticks of pads
// 0..3, the next four their right sticks.
struct StickFilterRecord {
  be<float> centre[2];          // learned rest position, x then y
  be<float> dead_band[2];       // in use for this sample
  be<float> fine_dead_band[2];  // taken while an axis moves in fine steps
  be<uint32_t> previous_valid;
  be<int32_t> previous[2];      // raw samples of the last call
  be<int32_t> finest_step[2];   // smallest change seen between two samples
  be<int32_t> rest_sum[2];
  be<int32_t> rest_count[2];
  uint8_t learning;             // set each game step: the centre may move
  uint8_t reserved[3];
};
static_assert(offsetof(StickFilterRecord, previous_valid) == 0x18);
static_assert(offsetof(StickFilterRecord, finest_step) == 0x24);
static_assert(offsetof(StickFilterRecord, rest_count) == 0x34);
static_assert(offsetof(StickFilterRecord, learning) == 0x3C);
static_assert(sizeof(StickFilterRecord) == 64);

inline constexpr uint32_t kStickFilterTable = 0x82F0C960;
inline constexpr uint32_t kStickFilterRecords = 8;
inline constexpr uint32_t StickFilterRecordAddress(uint32_t r) { return kStickFilterTable + 64 * r; }

// Image constants the filter reads.
inline constexpr uint32_t kStickRangeBottom = kConstA8C;

}  // namespace tb

// (record 0..7, x address, y address): filters the two 32-bit coordinates in
// place with that record.
TB_DECLARE_GUEST_SIGNED(StickFilter, 0x82090B90, void(uint32_t, uint32_t, uint32_t))  // also known as PadStickFilter
// (pad, x address, y address): the left stick's raw hook.
TB_DECLARE_GUEST_SIGNED(StickFilterLeft, 0x82090FB8, void(uint32_t, uint32_t, uint32_t))  // also known as LeftStickFilterEntry
// (pad, x address, y address): the right stick's raw hook.
TB_DECLARE_GUEST_SIGNED(StickFilterRight, 0x82090FC0, void(uint32_t, uint32_t, uint32_t))  // also known as RightStickFilterEntry
