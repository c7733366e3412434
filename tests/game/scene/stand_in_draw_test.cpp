// A draw list on the device stand-in: the device record ends with the
// transform constants, streams, indices and shaders the list set.
#include "consolelib/d3d/device_record.h"
#include "scene/scene.h"
#include "support/d3d_fixture.h"
#include "support/model_image.h"

namespace {

using tb::test::DrawListImage;
using tb::test::Words;
namespace slots = tb::slots;
namespace scene = tb::scene;
namespace d3d = tb::d3d;

// Uses the plain device fixture and lays out the draw context, header, block and command list by
// hand, then runs one draw through DrawModelEntry and compares the device record with what went
// in.
class StandInDrawTest : public tb::test::D3DBench {};

TEST_F(StandInDrawTest, ListStateLandsInTheDeviceRecord) {
  const uint32_t device = CreateDevice();
  ASSERT_NE(device, 0u);
  const uint32_t context = scene::kDrawContext, header = 0x82E10000, list = 0x82E10200;
  const uint32_t commands = 0x82E11000, block = 0x82E14000, tables = 0x82E15000;
  Call(slots::InitDrawContext, {context, device});
  // Matrices are stored for row vectors, with the translation in the last four floats. The
  // constants come out transposed, so a translation shows up as the fourth float of a register.
  const float model[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
  const float vp[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) {
    WriteF32(context + scene::kCtxModelMatrix + 4 * i, model[i]);
    WriteF32(context + scene::kCtxViewProjection + 4 * i, vp[i]);
  }
  WriteU32(header + scene::kHeaderDrawList, list);
  WriteU32(header + scene::kHeaderWvpRegister, 8);
  WriteU32(block + 8, tables);
  WriteU8(tables, 0xFF);
  // Streams and indices are reached in two steps: the block points to a word, and that word to a
  // record with the buffer at +32. The vertex record keeps its stride at +44.
  WriteU32(block + 48, tables + 0x100), WriteU32(tables + 0x100, tables + 0x200);
  WriteU32(tables + 0x200 + 32, 0x83400000), WriteU32(tables + 0x200 + 44, 24);
  WriteU32(block + 52, tables + 0x104), WriteU32(tables + 0x104, tables + 0x300);
  WriteU32(tables + 0x300 + 32, 0x83410000), WriteU32(tables + 0x300 + 40, 3), WriteU32(tables + 0x300 + 48, 4);
  WriteU32(tables + 0x400, 0);
  DrawListImage l(commands);
  // The first word is the offset in the block of a record that can replace the inline matrix. The
  // flag of the record at 0x80 is not set here, so the matrix from byte 12 on is used.
  std::vector<uint8_t> node = Words({0x80, 0, 0});
  node.resize(12 + 64, 0);
  const float local[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
  for (uint32_t i = 0; i < 16; ++i) tb::test::PutF32(node, 12 + 4 * i, local[i]);
  l.Add(33, node);
  l.AddWords(9, {0x83420000, 0x83430000});
  l.Add(54, [&] { auto o = Words({tables + 0x400, 0}); tb::test::PutU16(o, 4, 1); return o; }());
  l.AddWords(56, {0, 0, 0});
  l.Add(29);
  const auto bytes = l.Bytes();
  rex::WriteBytes(base(), commands, bytes.data(), bytes.size());
  WriteU32(list, commands);
  ASSERT_FALSE(Call(slots::DrawModelEntry, {context, header, 0, block}).stopped);

  const auto floats = [&](uint32_t at) {
    std::vector<float> v;
    for (uint32_t i = 0; i < 4; ++i) v.push_back(ReadF32(at + 4 * i));
    return v;
  };
  const uint32_t vc = device + d3d::kVertexConstants;
  // The node's x of 1 and the model's 10 add up to 11.
  EXPECT_EQ(floats(vc), (std::vector<float>{1, 0, 0, 11}));        // world, from the node
  EXPECT_EQ(floats(vc + 16 * 3), (std::vector<float>{2, 0, 0, 0}));  // view-projection
  // The view-projection doubles the world position: 2 * 11 = 22.
  EXPECT_EQ(floats(vc + 16 * 8), (std::vector<float>{2, 0, 0, 22}));  // world-view-projection
  // Each pending bit covers four registers, from the top bit down: 0 to 3, 4 to 7 and 8 to 11. The
  // three matrices fill registers 0 to 6 and 8 to 11, so the top three bits must be set; the mask
  // ignores the rest.
  EXPECT_EQ(ReadU64(device + d3d::kVertexPending) & 0xE000000000000000ull, 0xE000000000000000ull);
  EXPECT_EQ(ReadU32(device + d3d::kStreams), 0x83400000u);
  EXPECT_EQ(ReadU32(device + d3d::kStreams + 8), 24u);
  EXPECT_EQ(ReadU32(device + d3d::kIndexBuffer), 0x83410000u);
  EXPECT_EQ(ReadU32(device + d3d::kVertexDeclaration), 0x83420000u);
  EXPECT_EQ(ReadU32(device + d3d::kVertexShader), 0x83430000u);
  // The calls are not cleared after setup, so the list opens with the device's creation.
  // Constants, declaration, shader, stream and indices must all come before the draw.
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"Direct3D_CreateDevice", "D3DDevice_SetRenderState_ZEnable", "D3DDevice_SetRenderState_AlphaTestEnable",
                                            "D3DDevice_SetVertexShaderConstantFN", "D3DDevice_SetVertexShaderConstantFN",
                                            "D3DDevice_SetVertexShaderConstantFN", "D3DDevice_SetVertexDeclaration",
                                            "D3DDevice_SetVertexShader", "D3DDevice_SetStreamSource",
                                            "D3DDevice_SetIndices", "D3DDevice_DrawIndexedVertices"}));
}

}  // namespace
