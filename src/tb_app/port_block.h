#pragma once
// The file that fills the port's own block of game words and constants (from
// kUnplacedBase, as long as the image) for a game that brings one: the
// synthetic game writes it beside default.xex; a player's copy has none, and
// the block keeps the program's built-in values (unplaced_values/built_in_block.h).
//
// Layout, big-endian: "TBPB", version 1, the record count, then each record
// as its block offset, its size and its bytes. Records are in rising offset
// order, do not overlap, are not empty and lie inside the block; nothing may
// follow the last one.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "unplaced_values/built_in_block.h"

namespace tb {

inline constexpr const char* kPortBlockFileName = "port_block.bin";
inline constexpr uint32_t kPortBlockVersion = 1;
// The block spans as many bytes as the image, one offset for each image byte.
inline constexpr uint32_t kPortBlockSize = 0x010F0000;
inline constexpr uint32_t kPortBlockMaxRecords = 65536;
// Larger than any valid file can be: the block itself, every record header
// at the record limit, and the file header.
inline constexpr uint64_t kPortBlockMaxFileBytes = uint64_t{kPortBlockSize} + 8ull * kPortBlockMaxRecords + 12;

struct PortBlockRecord {
  uint32_t offset = 0;  // from the block's start
  std::vector<uint8_t> bytes;
  bool operator==(const PortBlockRecord&) const = default;
};

struct PortBlockRead {
  std::vector<PortBlockRecord> records;
  std::string error;  // empty when the file is sound
  bool ok() const { return error.empty(); }
};

// Reads a whole file; a file with any fault gives no records and the fault.
PortBlockRead ReadPortBlock(std::span<const uint8_t> file);
// The file of these records (the caller keeps them in the reader's order).
std::vector<uint8_t> PortBlockFileBytes(const std::vector<PortBlockRecord>& records);
// The records of the block's non-zero bytes, runs closer than `gap` zero
// bytes joined into one record.
std::vector<PortBlockRecord> PortBlockRecordsOf(std::span<const uint8_t> block, uint32_t gap = 16);
// Copies sound records into the guest's block.
void ApplyPortBlock(uint8_t* base, const std::vector<PortBlockRecord>& records);

struct PortBlockLoad {
  enum class Result { kAbsent, kLoaded, kRefused } result = Result::kAbsent;
  size_t records = 0;
  uint64_t bytes = 0;
  std::vector<BlockSpan> spans;  // kLoaded: where the records went
  std::string error;  // kRefused: what is wrong with the file
};
// The game folder's file into the block, whole or not at all.
PortBlockLoad LoadPortBlockFile(uint8_t* base, const std::filesystem::path& game_folder);
// The block as the program starts: the built-in values, then the game
// folder's file over them (a refused file leaves the built-in values).
PortBlockLoad LoadUnplacedBlock(uint8_t* base, const std::filesystem::path& game_folder);

}  // namespace tb
