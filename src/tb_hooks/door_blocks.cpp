/*
 * Swaps translucent door vertices in guest memory for opaque ones, guided by reference copies read
 * from the game's data files. The copies are loaded once, on first need, into a vector that runs
 * parallel to the table, so a found block's index selects both its reference bytes and its colour
 * rule. The reference, not guest memory, decides which vertices change, and its positions prove
 * that the memory still holds that mesh.
 */
#include "tb_hooks/door_blocks.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>

#include "rex/filesystem.h"
#include "rex/logging.h"
#include "tb_pch.h"

namespace tb::hooks {
namespace {

// The row order is a contract: FoundDoorBlock::index and the loaded blocks both count by it. A row
// with 24 vertices covers 24 * 24 = 576 bytes from its offset.
constexpr std::array<DoorReference, kDoorReferenceCount> kReferences{{
    {"files/original/prop/cryptdoor1a/default.bin", 31704, 0x708, 24, 1},
    {"files/new/prop/cryptdoor1a/default.bin", 31676, 0x6F4, 24, 1},
    {"files/original/prop/cryptdoor2a/default.bin", 31704, 0x708, 24, 1},
    {"files/new/prop/cryptdoor2a/default.bin", 31676, 0x6F4, 24, 1},
    {"files/original/prop/cryptdoor2b/default.bin", 31704, 0x708, 24, 1},
    {"files/new/prop/cryptdoor2b/default.bin", 31676, 0x6F4, 24, 1},
    {"files/original/prop/cryptdoor3/default.bin", 41072, 0x84C, 48, 1},
    {"files/new/prop/cryptdoor3/default.bin", 41044, 0x834, 48, 1},
    {"files/original/prop/cryptdoor4/default.bin", 22284, 0x5B8, 24, 1},
    {"files/new/prop/cryptdoor4/default.bin", 22268, 0x5AC, 24, 1},
    {"files/original/prop/doordest2/default.bin", 72320, 0xE7C, 52, 0},
    {"files/new/prop/doordest2/default.bin", 72280, 0xE58, 52, 0},
}};

bool g_loaded = false;
std::vector<std::vector<uint8_t>> g_blocks;
const std::vector<uint8_t> g_none;

// The exact size is checked first because the offset holds only for that one layout of the file.
// An empty result stands for every kind of failure, a short read included.
std::vector<uint8_t> read_block(const std::filesystem::path& file, const DoorReference& r) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || size != r.file_size) return {};
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::vector<uint8_t> bytes(size_t(r.vertices) * kDoorVertexSize);
  in.seekg(r.offset);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in || in.gcount() != static_cast<std::streamsize>(bytes.size())) return {};
  return bytes;
}

// Inverts and doubles the reference colour, then scales it: reference 50 at scale 240 gives 124 *
// 240 / 255 = 116. Above 112 the unsigned subtraction would wrap, hence the early 0.
uint8_t classic_colour(uint8_t reference, uint32_t scale) {
  if (reference > 112) return 0;
  return static_cast<uint8_t>((224u - 2u * reference) * scale / 255u);
}

}  // namespace

const std::array<DoorReference, kDoorReferenceCount>& DoorReferenceBlocks() { return kReferences; }

std::filesystem::path GameDataFolder(const std::filesystem::path& program_folder) {
  std::string name = program_folder.filename().string();
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return (name == "runtime" ? program_folder.parent_path() : program_folder) / "assets";
}

const std::vector<std::vector<uint8_t>>& SeeThroughBlocks() {
  if (g_loaded) return g_blocks;
  // Set before reading, so a missing file is warned of once and not tried again on later calls.
  g_loaded = true;
  const auto folder = GameDataFolder(rex::filesystem::GetExecutableFolder());
  g_blocks.clear();
  for (const DoorReference& r : kReferences) {
    auto bytes = read_block(folder / r.path, r);
    if (bytes.empty()) rex::GetLogger("krnl")->warn("TBDOORS {} not as expected: left alone", r.path);
    // An empty block is stored too; leaving it out would shift the index of those after it.
    g_blocks.push_back(std::move(bytes));
  }
  return g_blocks;
}

const std::vector<uint8_t>& SolidifyDoorBlock(uint8_t* base, const FoundDoorBlock& block, bool classic) {
  const auto& blocks = SeeThroughBlocks();
  if (block.index >= blocks.size() || blocks[block.index].empty()) return g_none;
  const auto& ref = blocks[block.index];
  const int kind = kReferences[block.index].kind;
  for (uint32_t v = 0; v * kDoorVertexSize < ref.size(); ++v) {
    const uint8_t* r = ref.data() + size_t(v) * kDoorVertexSize;
    // Tested on the reference, so a vertex already made opaque in guest memory is still recognised
    // and can be recoloured when the mode changes.
    if (r[kDoorVertexAlpha] >= 128) continue;
    const uint32_t g = block.address + v * kDoorVertexSize;
    uint8_t position[12];
    rex::ReadBytes(base, g, position, sizeof(position));
    if (!std::equal(position, position + 12, r)) break;  // not, or no longer, this mesh
    uint8_t colour[4] = {255, 160, 160, 160};
    if (kind == 1 && !classic) {
      colour[1] = 112, colour[2] = 124, colour[3] = 136;
    } else if (kind == 1) {
      colour[1] = classic_colour(r[21], 255);
      colour[2] = classic_colour(r[22], 240);
      colour[3] = classic_colour(r[23], 224);
    }
    // Writes alpha and the three colour bytes, offsets 20 to 23, and leaves the rest of the vertex
    // alone.
    rex::WriteBytes(base, g + kDoorVertexAlpha, colour, sizeof(colour));
  }
  return ref;
}

// Short lists are padded with empty blocks, which the rewrite skips; marking them loaded keeps the
// files from being read.
void SetDoorReferencesForTesting(std::vector<std::vector<uint8_t>> blocks) {
  blocks.resize(kDoorReferenceCount);
  g_blocks = std::move(blocks);
  g_loaded = true;
}

void ResetDoorBlocksForTesting() {
  g_loaded = false;
  g_blocks.clear();
}

}  // namespace tb::hooks
