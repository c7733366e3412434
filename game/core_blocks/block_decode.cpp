// One packed chunk into its output: size checks, then the table and the
// symbol loop over a working record in this function's stack frame.
#include "core_blocks/blocks.h"

namespace {
constexpr uint32_t kFrameSize = (tb::kBlockDecoderStateSize + 255 + 64) & ~255u;
}

TB_GUEST_FUNCTION(BlockDecode) {
  uint32_t output = ctx.r4.u32;
  int32_t output_size = ctx.r5.s32;
  int32_t largest = ctx.r6.s32;
  uint32_t packed = ctx.r7.u32;
  int32_t packed_size = ctx.r8.s32;

  int32_t n = largest < output_size ? largest : output_size;
  if (packed_size == output_size || n == 0) {
    ctx.r3.s64 = n;
    return;
  }
  if (packed_size > output_size || packed_size < 0 || output_size <= 261 ||
      uint32_t(packed_size) < 261 || uint32_t(output_size) > tb::kBlockMaxOutput || n < 0) {
    ctx.r3.s64 = -1;
    return;
  }
  // Ranges that would run past the end of the address space are not data.
  if (uint64_t(output) + uint32_t(output_size) > rex::kGuestAddressSpace ||
      uint64_t(packed) + uint32_t(packed_size) > rex::kGuestAddressSpace) {
    ctx.r3.s64 = -1;
    return;
  }

  uint64_t saved_sp = ctx.r1.u64;
  uint32_t record = (ctx.r1.u32 - kFrameSize) & ~255u;
  ctx.r1.u64 = record - 64;
  auto& state = tb::View<tb::BlockDecoderState>(base, record);
  uint32_t input_end = packed + uint32_t(packed_size);
  state.output_end = output + uint32_t(output_size);
  state.output_start = output;
  state.output_fast_limit = n >= 265 ? output + uint32_t(n) - tb::kBlockOutputFastMargin : output;
  state.output_limit = output + uint32_t(n);
  state.output_final = 0;
  state.input_end = input_end;
  state.input_start = packed + tb::kBlockLengthHeaderSize;
  state.input_fast_limit = input_end - tb::kBlockInputFastMargin;
  state.input_end_less1 = input_end - 1;
  state.input_end_less3 = input_end - 3;
  state.input_unit_limit = input_end - 1;
  state.input_final = 0;
  state.loop_result = 0;
  state.end_marker = 0;
  state.in_place = (output < input_end && packed < output + uint32_t(output_size)) ? 1 : 0;

  ctx.r3.u64 = record + offsetof(tb::BlockDecoderState, table);
  ctx.r4.u64 = packed;
  TB_CALL(BlockDecodeTables);
  if (ctx.r3.u32 == 0) {
    ctx.r1.u64 = saved_sp;
    ctx.r3.s64 = -1;
    return;
  }
  slots::BlockDecodeLoop.Call(ctx, base, record);
  ctx.r1.u64 = saved_sp;

  if (state.loop_result == 0 || state.output_final > state.output_limit ||
      state.input_final > state.input_end) {
    ctx.r3.s64 = -1;
    return;
  }
  if (state.output_final == state.output_end) {
    ctx.r3.s64 = state.end_marker ? n : -1;
    return;
  }
  ctx.r3.s64 = n;
}
