#pragma once
// Compressed block streams of the game data: a run of blocks of at most
// 64 KiB of output each, every block either stored or one packed chunk of
// the block format (a 256-byte table of code lengths for 512 symbols, then
// a bit stream of 16-bit big-endian units with literals and matches).
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kBlockDecoderHandle = 0x830B7F80;  // g_BlockDecoderHandle
inline constexpr uint32_t kBlockHeaderSize = 8;              // u32 output size, u32 packed size
inline constexpr uint32_t kBlockMaxOutput = 0x10000;
inline constexpr uint32_t kBlockLengthHeaderSize = 256;
inline constexpr uint32_t kBlockSymbolCount = 512;
inline constexpr uint32_t kBlockEndSymbol = 256;
inline constexpr uint32_t kBlockFirstLevelBits = 10;
inline constexpr uint32_t kBlockFirstLevelEntries = 1u << kBlockFirstLevelBits;
// First level plus at most one node pair per used symbol.
inline constexpr uint32_t kBlockDecodeTableEntries = kBlockFirstLevelEntries + 2 * kBlockSymbolCount;
inline constexpr uint32_t kBlockOutputFastMargin = 264;
inline constexpr uint32_t kBlockInputFastMargin = 232;
inline constexpr uint32_t kBlockMinLongLength = 270;

// The decoder's working record, in BlockDecode's guest stack frame at a
// 256-byte aligned address.
struct BlockDecoderState {
  be<uint32_t> output_end;        // +0
  be<uint32_t> output_start;      // +4
  be<uint32_t> output_fast_limit;  // +8
  be<uint32_t> output_limit;      // +12
  be<uint32_t> output_final;      // +16, written by the loop
  be<uint32_t> input_end;         // +20
  be<uint32_t> input_start;       // +24, the bit stream after the length table
  be<uint32_t> input_fast_limit;  // +28
  be<uint32_t> input_end_less1;   // +32
  be<uint32_t> input_end_less3;   // +36
  be<uint32_t> input_unit_limit;  // +40
  be<uint32_t> input_final;       // +44, written by the loop
  be<uint32_t> loop_result;       // +48, 1 normal end, 0 bad data
  be<uint32_t> end_marker;        // +52, 1 when the end symbol followed the last byte
  // +56: 1 when the output range overlaps the packed input, so the loop must
  // never write over input bytes it has not read yet.
  be<uint32_t> in_place;
  be<uint16_t> table[kBlockDecodeTableEntries];  // +60
};
static_assert(offsetof(BlockDecoderState, input_final) == 44);
static_assert(offsetof(BlockDecoderState, end_marker) == 52);
static_assert(offsetof(BlockDecoderState, table) == 60);
inline constexpr uint32_t kBlockDecoderStateSize = sizeof(BlockDecoderState);

}  // namespace tb

// () -> none: fills g_BlockDecoderHandle once.
TB_DECLARE_GUEST_SIGNED(InitBlockDecoder, 0x823A19C0, void())
// (flags, allocation routine) -> 1
TB_DECLARE_GUEST_SIGNED(BlockDecoderReady, 0x82410DD8, uint32_t())
// (stream, stream length, output, address of the output capacity word) -> 0
// when the stream was whole blocks to its end, else 1. The word holds the
// room at output on entry and receives the bytes produced; the stream stops
// at its first bad block.
TB_DECLARE_GUEST_SIGNED(ReadCompressedBlocks, 0x823A1A08, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))
// (handle, output, output size, largest output, packed, packed size) -> n or -1
TB_DECLARE_GUEST_SIGNED(BlockDecode, 0x82410C70, int32_t(uint32_t, uint32_t, int32_t, int32_t, uint32_t, int32_t))
// (decode table, length header) -> 1 usable, 0 bad
TB_DECLARE_GUEST_SIGNED(BlockDecodeTables, 0x82410400, uint32_t(uint32_t, uint32_t))
// (state) -> none; results in the state record
TB_DECLARE_GUEST_SIGNED(BlockDecodeLoop, 0x824106B8, void(uint32_t))
