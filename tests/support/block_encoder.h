#pragma once
// Builds packed chunks and block streams for tests of the block decoder and
// the package loader: symbols are Huffman coded with complete codes of at
// most 15 bits, and the bit stream is laid out in 16-bit big-endian units
// with the extra length bytes where the decoder reads them.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tb::test {

// One step of a chunk: a literal, or a match symbol with its offset bits and
// extra length bytes.
struct BlockToken {
  uint32_t symbol;              // 0..511
  uint32_t offset_bits = 0;     // the value of the match's offset bits
  std::vector<uint8_t> extra;   // extra length bytes, in stream order
};

BlockToken Literal(uint8_t byte);
// A match of 3..65538 bytes at distance 1..65535.
BlockToken Match(uint32_t length, uint32_t offset);
// The end marker (symbol 256; also a match of 3 at distance 1).
BlockToken EndMarker();
// A match of length v + 3 through the two-byte form, any v (for bad ones).
BlockToken LongMatchRaw(uint16_t v, uint32_t offset);

struct ChunkOptions {
  // Symbols that are given a code even when the tokens do not use them.
  std::vector<uint32_t> extra_symbols;
  // A header of code lengths to use instead of the computed one.
  std::optional<std::array<uint8_t, 256>> header;
  // Bytes appended after the bit stream.
  uint32_t padding = 0;
};

std::vector<uint8_t> EncodeChunk(const std::vector<BlockToken>& tokens, const ChunkOptions& options = {});

// Greedy LZ77 over one block's data, then the end marker.
std::vector<BlockToken> TokenizeBlock(std::span<const uint8_t> data);
std::vector<uint8_t> CompressBlock(std::span<const uint8_t> data);

// A block stream: 64 KiB blocks, each packed when that is smaller (and the
// block is large enough to be packed), else stored.
std::vector<uint8_t> EncodeBlockStream(std::span<const uint8_t> data);
void AppendStoredBlock(std::vector<uint8_t>& stream, std::span<const uint8_t> data);
void AppendPackedBlock(std::vector<uint8_t>& stream, uint32_t output_size, std::span<const uint8_t> chunk);

// Test data: repetitive text, random bytes, skewed bytes (long codes).
std::vector<uint8_t> TextLikeData(size_t size, uint32_t seed);
std::vector<uint8_t> RandomData(size_t size, uint32_t seed);
std::vector<uint8_t> SkewedData(size_t size, uint32_t seed);

}  // namespace tb::test
