// Door vertex blocks made opaque: the reference files, the colours by
// graphics mode, and the scan that finds the blocks in guest memory.
#include "fixes_bench.h"
#include "render_models/render_models.h"
#include "stage_objects/setup_records.h"
#include "tb_hooks/door_blocks.h"

namespace tb::test {
namespace {

using hooks::kDoorVertexSize;

// Reference vertices: position bytes from the vertex number, the given
// alpha and colour bytes.
std::vector<uint8_t> Vertices(uint32_t count, uint8_t alpha, std::array<uint8_t, 3> colour, uint8_t seed = 1) {
  std::vector<uint8_t> v(size_t(count) * kDoorVertexSize, 0);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* p = v.data() + size_t(i) * kDoorVertexSize;
    for (uint32_t b = 0; b < 12; ++b) p[b] = static_cast<uint8_t>(seed * 16 + i * 3 + b);
    p[20] = alpha;
    p[21] = colour[0], p[22] = colour[1], p[23] = colour[2];
  }
  return v;
}

class DoorBlocks : public FixesBench {
 protected:
  static constexpr uint32_t kBlock = 0x40600010;
  // Writes the reference file of entry `index` below <program folder>/../assets.
  void File(size_t index, const std::vector<uint8_t>& vertices, int size_change = 0) {
    const auto& r = hooks::DoorReferenceBlocks()[index];
    std::string bytes(r.file_size + size_change, '\0');
    std::memcpy(bytes.data() + r.offset, vertices.data(), std::min<size_t>(vertices.size(), bytes.size() - r.offset));
    scratch_.Write(std::filesystem::path("assets") / r.path, bytes);
  }
  std::array<uint8_t, 4> Tail(uint32_t vertex) {
    auto b = ReadBytes(kBlock + vertex * kDoorVertexSize + 20, 4);
    return {b[0], b[1], b[2], b[3]};
  }
};

TEST_F(DoorBlocks, DataFolderIsBesideTheRuntimeFolderOrInsideTheProgramsFolder) {
  EXPECT_EQ(hooks::GameDataFolder("/g/RunTime"), std::filesystem::path("/g/assets"));
  EXPECT_EQ(hooks::GameDataFolder("/g/runtime"), std::filesystem::path("/g/assets"));
  EXPECT_EQ(hooks::GameDataFolder("/g/runtimes"), std::filesystem::path("/g/runtimes/assets"));
}

TEST_F(DoorBlocks, AFileAByteShortIsWarnedOfAndItsBlocksStay) {
  ProgramIn("runtime");
  const auto ref = Vertices(24, 10, {0, 0, 0});
  File(0, ref, -1);
  File(1, Vertices(24, 10, {0, 0, 0}, 2));
  LogCapture log;
  const auto& blocks = hooks::SeeThroughBlocks();
  EXPECT_TRUE(blocks[0].empty());
  EXPECT_EQ(blocks[1].size(), 24u * kDoorVertexSize);
  EXPECT_TRUE(log.Contains("TBDOORS files/original/prop/cryptdoor1a/default.bin not as expected: left alone"));
  EXPECT_FALSE(log.Contains("files/new/prop/cryptdoor1a/default.bin not as expected"));
  WriteBytes(kBlock, ref);
  EXPECT_TRUE(hooks::SolidifyDoorBlock(base(), {kBlock, 0}, true).empty());
  EXPECT_EQ(ReadBytes(kBlock, ref.size()), ref);
}

TEST_F(DoorBlocks, ColoursByKindAndModeUpToTheFirstMovedVertex) {
  ProgramIn("bin");
  // Vertex 1 is opaque in the reference and skipped; vertex 3's position
  // differs in guest memory, so vertices 3 and later keep theirs.
  auto ref = Vertices(24, 10, {0, 0, 0});
  ref[1 * kDoorVertexSize + 20] = 128;
  // Vertex 2 around the darkest reference: 111 still lit, 112 and 113 black.
  ref[2 * kDoorVertexSize + 21] = 111, ref[2 * kDoorVertexSize + 22] = 113, ref[2 * kDoorVertexSize + 23] = 112;
  const auto& r0 = hooks::DoorReferenceBlocks()[0];
  std::string bytes(r0.file_size, '\0');
  std::memcpy(bytes.data() + r0.offset, ref.data(), ref.size());
  scratch_.Write(std::filesystem::path("bin/assets") / r0.path, bytes);
  const auto& r10 = hooks::DoorReferenceBlocks()[10];
  const auto grey = Vertices(52, 0, {50, 60, 70}, 3);
  std::string grey_bytes(r10.file_size, '\0');
  std::memcpy(grey_bytes.data() + r10.offset, grey.data(), grey.size());
  scratch_.Write(std::filesystem::path("bin/assets") / r10.path, grey_bytes);

  auto guest = ref;
  guest[3 * kDoorVertexSize + 5] ^= 0xFF;
  WriteBytes(kBlock, guest);
  hooks::SolidifyDoorBlock(base(), {kBlock, 0}, true);
  EXPECT_EQ(Tail(0), (std::array<uint8_t, 4>{255, 224, 210, 196}));
  EXPECT_EQ(Tail(1), (std::array<uint8_t, 4>{128, 0, 0, 0})) << "opaque already: skipped";
  EXPECT_EQ(Tail(2), (std::array<uint8_t, 4>{255, 2, 0, 0}));
  EXPECT_EQ(Tail(3), (std::array<uint8_t, 4>{10, 0, 0, 0})) << "moved: the walk stops";
  EXPECT_EQ(Tail(4), (std::array<uint8_t, 4>{10, 0, 0, 0}));

  hooks::SolidifyDoorBlock(base(), {kBlock, 0}, false);
  EXPECT_EQ(Tail(0), (std::array<uint8_t, 4>{255, 112, 124, 136}));
  WriteBytes(kBlock, grey);
  hooks::SolidifyDoorBlock(base(), {kBlock, 10}, true);
  EXPECT_EQ(Tail(51), (std::array<uint8_t, 4>{255, 160, 160, 160}));
}

TEST_F(DoorBlocks, ScanFindsBlocksOnceAndRecoloursThemOnAModeSwitch) {
  ProgramIn("bin");
  const auto& r0 = hooks::DoorReferenceBlocks()[0];
  const auto ref = Vertices(24, 10, {0, 0, 0});
  std::string bytes(r0.file_size, '\0');
  std::memcpy(bytes.data() + r0.offset, ref.data(), ref.size());
  scratch_.Write(std::filesystem::path("bin/assets") / r0.path, bytes);
  Taken(0x40600000, 0x1000);
  WriteBytes(kBlock, ref);
  Stage(21);
  WriteU32(kSetupHeaderWord, 0x40700000);
  WriteU8(kGraphicsMode, 1);
  LogCapture log;
  // Frame 0 notes the new stage; frame 1 starts the pass, which takes 48
  // frames of 16 MB over the physical window.
  for (int i = 0; i < 50; ++i) hooks::SeeThroughDoorsTick(base());
  EXPECT_EQ(Tail(0), (std::array<uint8_t, 4>{255, 224, 210, 196}));
  ASSERT_EQ(hooks::DoorScanState().found.size(), 1u);
  EXPECT_TRUE(log.Contains("TBDOORS 1 see-through door blocks made solid"));

  // Remastered graphics: the found block is recoloured at once.
  WriteU8(kGraphicsMode, 0);
  hooks::SeeThroughDoorsTick(base());
  EXPECT_EQ(Tail(0), (std::array<uint8_t, 4>{255, 112, 124, 136}));
  // The next passes find the solid block no longer like its reference.
  LogCapture later;
  for (int i = 0; i < 200; ++i) hooks::SeeThroughDoorsTick(base());
  EXPECT_FALSE(later.Contains("see-through door blocks made solid"));
  EXPECT_EQ(hooks::DoorScanState().found.size(), 1u);

  Stage(90);
  hooks::SeeThroughDoorsTick(base());
  EXPECT_TRUE(hooks::DoorScanState().found.empty());
}

// The scan reads a block only where its region holds all of it: one that
// ends on the region's last byte is made solid, one a byte longer stays.
TEST_F(DoorBlocks, ABlockIsFoundUpToTheLastByteOfItsRegion) {
  ProgramIn("bin");
  const auto& r0 = hooks::DoorReferenceBlocks()[0];
  const auto ref = Vertices(24, 10, {0, 0, 0});
  std::string bytes(r0.file_size, '\0');
  std::memcpy(bytes.data() + r0.offset, ref.data(), ref.size());
  scratch_.Write(std::filesystem::path("bin/assets") / r0.path, bytes);
  for (uint32_t short_by : {0u, 1u}) {
    SCOPED_TRACE(short_by);
    Taken(0x40600000, kBlock - 0x40600000 + uint32_t(ref.size()) - short_by);
    WriteBytes(kBlock, ref);
    Stage(21);
    WriteU32(kSetupHeaderWord, 0x40700000);
    WriteU8(kGraphicsMode, 1);
    for (int i = 0; i < 50; ++i) hooks::SeeThroughDoorsTick(base());
    EXPECT_EQ(hooks::DoorScanState().found.size(), short_by == 0 ? 1u : 0u);
    EXPECT_EQ(Tail(0)[0], short_by == 0 ? 255 : 10);
    Stage(90);
    hooks::SeeThroughDoorsTick(base());
  }
}

}  // namespace
}  // namespace tb::test
