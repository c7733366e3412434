#pragma once
// Door meshes whose vertex colours are translucent: reference copies of their
// vertex blocks from the game's data files, and the rewrite of a block found
// in guest memory into opaque vertices of fixed colours.
#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace tb::hooks {

inline constexpr uint32_t kDoorVertexSize = 24;
inline constexpr uint32_t kDoorVertexAlpha = 20;  // then three colour bytes

struct DoorReference {
  const char* path;  // below the game data folder
  uint32_t file_size;
  uint32_t offset;
  uint32_t vertices;
  int kind;  // 0: grey in both modes; 1: colours by graphics mode
};
inline constexpr size_t kDoorReferenceCount = 12;
const std::array<DoorReference, kDoorReferenceCount>& DoorReferenceBlocks();

struct FoundDoorBlock {
  uint32_t address;  // first vertex
  uint64_t index;    // into DoorReferenceBlocks
};

// "assets" inside the program's folder, or inside its parent when the
// program's folder is named "runtime" (any case).
std::filesystem::path GameDataFolder(const std::filesystem::path& program_folder);

// The reference vertex blocks, in table order, read on the first call; an
// entry whose file is missing or of another size is empty (and warned of).
const std::vector<std::vector<uint8_t>>& SeeThroughBlocks();

// Rewrites the block's vertices up to the first whose position no longer
// matches its reference; returns the reference used (empty: nothing done).
const std::vector<uint8_t>& SolidifyDoorBlock(uint8_t* base, const FoundDoorBlock& block, bool classic);

void ResetDoorBlocksForTesting();
// Reference blocks in place of the files (fuzzing, benchmarks).
void SetDoorReferencesForTesting(std::vector<std::vector<uint8_t>> blocks);

}  // namespace tb::hooks
