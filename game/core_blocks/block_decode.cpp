// One packed chunk into its output: size checks, then the table and the
// symbol loop over a working record in this function's stack frame.
#include "core_blocks/blocks.h"

namespace {
constexpr uint32_t kFrameSize = (tb::kBlockDecoderStateSize + 255 + 64) & ~255u;
}

TB_GUEST_SIGNED_FUNCTION(BlockDecode, uint32_t, uint32_t output, int32_t output_size, int32_t largest, uint32_t packed,
                         int32_t packed_size) {

  int32_t n = largest < output_size ? largest : output_size;
  if (packed_size == output_size || n == 0) {
    return n;
  }
  if (packed_size > output_size || packed_size < 0 || output_size <= 261 ||
      uint32_t(packed_size) < 261 || uint32_t(output_size) > tb::kBlockMaxOutput || n < 0) {
    return -1;
  }
  // Ranges that would run past the end of the address space are not data.
  // The packed range must end below it: the record's 32-bit input end would
  // wrap to 0 and the reads go on from address 0.
  if (uint64_t(output) + uint32_t(output_size) > rex::kGuestAddressSpace ||
      uint64_t(packed) + uint32_t(packed_size) >= rex::kGuestAddressSpace) {
    return -1;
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

  slots::BlockDecodeTables.Call(ctx, base, static_cast<uint32_t>(record + offsetof(tb::BlockDecoderState, table)),
                                packed);
  if (ctx.r3.u32 == 0) {
    ctx.r1.u64 = saved_sp;
    return -1;
  }
  slots::BlockDecodeLoop.Call(ctx, base, record);
  ctx.r1.u64 = saved_sp;

  if (state.loop_result == 0 || state.output_final > state.output_limit ||
      state.input_final > state.input_end) {
    return -1;
  }
  if (state.output_final == state.output_end) {
    return state.end_marker ? n : -1;
  }
  return n;
}
