// The block stream reader and the decoder's start-up.
#include "core_blocks/blocks.h"
#include "core_resources/core_resources.h"

TB_GUEST_SIGNED_FUNCTION(BlockDecoderReady) { return 1; }

TB_GUEST_SIGNED_FUNCTION(InitBlockDecoder) {
  if (Load32(base, tb::kBlockDecoderHandle) != 0) return;
  ctx.r3.u64 = 0;
  ctx.r4.u64 = tb::slots::AllocThroughCallback.guest_address();
  TB_CALL(BlockDecoderReady);
  Store32(base, tb::kBlockDecoderHandle, ctx.r3.u32);
}

// Every block is checked against the stream and the room at the output
// before it is expanded, and the first bad one ends the stream. The result
// says whether the stream was whole: 0 only when its blocks end exactly at
// its end, so bytes left after the last block (a cut header, a block with no
// room left for it) fail it even when the room is already full. The output
// may lie under the stream itself (an item expanded in place towards the
// start of its block): a block may then overwrite only stream bytes already
// read.
TB_GUEST_SIGNED_FUNCTION(ReadCompressedBlocks, uint32_t cursor, uint32_t arg2, uint32_t arg3, uint32_t arg4) {
  // Positions in 64 bits: a stream may end at the top of the address space.
  uint64_t at = cursor;
  uint64_t end = at + arg2;
  uint32_t output = arg3;
  uint32_t count_word = arg4;
  uint64_t room = count_word ? Load32(base, count_word) : 0;
  uint32_t produced = 0;

  while (at < end) {
    if (at + tb::kBlockHeaderSize > end) break;
    uint32_t out_size = Load32(base, static_cast<uint32_t>(at));
    uint32_t packed_size = Load32(base, static_cast<uint32_t>(at + 4));
    uint64_t data = at + tb::kBlockHeaderSize;
    uint64_t next = data + packed_size;
    if (next > end || out_size > room - produced) break;
    uint32_t out = output + produced;
    // The output must not reach the blocks after this one.
    uint64_t out_end = uint64_t(out) + out_size;
    if (out_size != 0 && out < end && out_end > next) break;

    auto data32 = static_cast<uint32_t>(data);
    if (packed_size == out_size) {
      std::memmove(rex::GuestToHost(base, out), rex::GuestToHost(base, data32), out_size);
    } else {
      uint64_t saved_sp = ctx.r1.u64;
      slots::BlockDecode.Call(ctx, base, Load32(base, tb::kBlockDecoderHandle), out, static_cast<int32_t>(out_size),
                              static_cast<int32_t>(tb::kBlockMaxOutput),
                              data32, static_cast<int32_t>(packed_size));
      ctx.r1.u64 = saved_sp;
      if (ctx.r3.s32 != int32_t(out_size)) break;
    }
    produced += out_size;
    at = next;
  }
  if (count_word) Store32(base, count_word, produced);
  return at == end ? 0 : 1;
}
