// The synthetic game's model files opened by name through the real resource
// system, as the character-model loader and the stage load open them: the
// mesh file gives a loaded model block with its parts, bones, buffers and
// texture; the tree file a model instance. A file cut short or one whose
// texture is not in it gives nothing, with a line that says why. A loaded
// model's part is drawn from its draw list through the image's part-drawing
// word.
#include <gtest/gtest.h>

#include "console_d3d/console_d3d.h"
#include "game/core_resources/package_bench.h"
#include "game_hooks/game_hooks.h"
#include "render_device/render_device.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "game_resource_startup/resource_startup.h"
#include "render_models/render_models.h"
#include "scene/scene.h"
#include "scene/scene_records.h"
#include "support/synthetic_models.h"
#include "support/synthetic_stage.h"

namespace model_files_test {

using namespace tb;

constexpr uint32_t kRecord = 0x30400000;    // a 272-byte named resource record
constexpr uint32_t kInstance = 0x30401000;  // a 16-byte model instance
constexpr uint32_t kRay = 0x30402000;       // start, end, hit point, normal
constexpr uint32_t kDevice = 0x30410000;    // the device record's constant copies
constexpr uint32_t kMatrices = 0x30420000;  // the base matrix, then the projection

class ModelFilesTest : public test::PackageBench {
 protected:
  void SetUp() override {
    PackageBench::SetUp();
    test::WriteSyntheticModelWords(base());
  }
  test::ModelPackageNames Names() const {
    test::ModelPackageNames n;
    n.magic = kMagic;
    n.signature = kSignature;
    n.main_allocator = kDefaultName;
    n.physical_allocator = kPhysicalName;
    return n;
  }
  // Opens a mesh file as the loader does; the record's loaded model block.
  uint32_t OpenMesh(const std::string& name) {
    Call(slots::OpenNamedResource, {kRecord, GuestString(name), 0});
    return ReadU32(kRecord + 12);
  }
};

TEST_F(ModelFilesTest, EveryMeshFileLoadsItsModelWithPartsBonesBuffersAndTexture) {
  const auto files = test::SyntheticModelFiles(Names(), 9);
  // Four files for each model and five for the stage's objects.
  ASSERT_EQ(files.size(), 4 * test::SyntheticModels().size() + 5);
  for (const auto& f : files) WriteFile(f.name, f.bytes);
  int meshes = 0;
  for (const auto& f : files) {
    if (f.name.find("tree") != std::string::npos) continue;
    SCOPED_TRACE(f.name);
    ++meshes;
    const uint32_t block = OpenMesh("game:\\" + f.name);
    ASSERT_NE(block, 0u) << "the model was loaded";
    const auto& b = View<scene::ModelBlock>(base(), block);
    // The texture: a 2D record whose header its type's handler made over the
    // page-aligned texels, every texel the model's colour.
    ASSERT_NE(b.texture_table, 0u);
    const uint32_t texture = ReadU32(b.texture_table);
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(ReadU32(texture + scene::kTextureKind), 0u);
    EXPECT_EQ(ReadU16(texture + 36), test::kModelTextureSize);
    const uint32_t texels = ReadU32(texture + 40);
    ASSERT_NE(texels, 0u);
    EXPECT_EQ(texels & 0xFFF, 0u);
    EXPECT_NE(ReadU32(texture + scene::kTextureObject), 0u);
    EXPECT_EQ(ReadU32(texels), ReadU32(texels + 4 * (test::kModelTextureSize * test::kModelTextureSize - 1)));
    // Parts: the box shown (the menu model's panel only once its model's
    // switch shows it), its outline hidden until asked for.
    ASSERT_NE(b.enabled_set, 0u);
    const bool switched = f.name.rfind("o_menu", 0) == 0;
    EXPECT_EQ(Call(slots::BitArrayTest, {b.enabled_set, 0}).u32() != 0, !switched);
    EXPECT_EQ(Call(slots::BitArrayTest, {b.enabled_set, 1}).u32(), 0u);
    // The second bone stands at the box's centre; the vertex buffer's data
    // holds the box's corners.
    ASSERT_NE(b.bone_matrices, 0u);
    EXPECT_FLOAT_EQ(ReadF32(b.bone_matrices + 64), 1.0f);
    const uint32_t stream = ReadU32(b.stream_objects);
    ASSERT_NE(stream, 0u);
    EXPECT_NE(ReadU32(stream + 32), 0u) << "the stream object names the vertex buffer";
  }
  EXPECT_EQ(meshes, 2 * static_cast<int>(test::SyntheticModels().size()) + 3);
}

TEST_F(ModelFilesTest, EveryTreeFileMakesAModelInstance) {
  for (const auto& f : test::SyntheticModelFiles(Names(), 9)) {
    if (f.name.find("tree") == std::string::npos) continue;
    SCOPED_TRACE(f.name);
    WriteFile(f.name, f.bytes);
    Call(slots::ModelInstanceCreate, {kInstance, GuestString("game:\\" + f.name)});
    const auto& instance = View<ModelInstance>(base(), kInstance);
    ASSERT_NE(instance.model_data, 0u);
    EXPECT_NE(instance.block, 0u) << "an instance block for the tree's nodes";
    const auto& record = View<scene::SceneTreeRecord>(base(), instance.model_data);
    ASSERT_NE(record.root, 0u);
    EXPECT_EQ(View<scene::AttachTableNode>(base(), record.root).node.type, 11u) << "the root's attach table";
  }
}

// A segment through a loaded box's tree hits the face it enters by, where
// it enters; one that stops short of the box or passes beside it does not.
TEST_F(ModelFilesTest, ASegmentThroughALoadedBoxHitsTheFaceItEnters) {
  // The synthetic image's floats beside its model words: what the game has.
  for (const auto& [at, value] : test::SyntheticImageFloats()) WriteF32(at, value);
  test::ModelMeshSpec box;  // from -10 to 10 on every axis
  WriteFile("box_tree.pkg", test::ModelTreePackage(Names(), box));
  Call(slots::ModelInstanceCreate, {kInstance, GuestString("game:\\box_tree.pkg")});
  ASSERT_NE(View<ModelInstance>(base(), kInstance).model_data, 0u);
  const struct {
    const char* what;
    float start[3], end[3];
    bool hits;
    float x;  // of the hit point
  } cases[] = {
      {"through the middle along x", {-50, 0, 0}, {50, 0, 0}, true, -10},
      {"from the far side", {50, 3, -4}, {-50, 3, -4}, true, 10},
      {"ending just inside", {-50, 0, 0}, {-9.5f, 0, 0}, true, -10},
      {"ending just short", {-50, 0, 0}, {-10.5f, 0, 0}, false, 0},
      {"just beside the box", {-50, 10.5f, 0}, {50, 10.5f, 0}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint32_t k = 0; k < 3; ++k) {
      WriteF32(kRay + 4 * k, c.start[k]);
      WriteF32(kRay + 16 + 4 * k, c.end[k]);
    }
    const uint32_t hit =
        Call(slots::RayTestModelLocal, {kInstance, kRay, kRay + 16, kRay + 32, kRay + 48, 0, 0, 0}).u32();
    EXPECT_EQ(hit != 0, c.hits);
    if (hit != 0) {
      EXPECT_NEAR(ReadF32(kRay + 32), c.x, 1e-3f);
      EXPECT_NEAR(ReadF32(kRay + 36), c.start[1], 1e-3f);
    }
  }
}

// The image's word names the scene layer's entry for one model draw: the
// part list's model record and block reach it from the model pass, and the
// part is drawn from its draw list with the model's declaration, shaders,
// vertex buffer, texture and index buffer, placed by the base matrix and
// the projection, in the opaque passes only and while its part is shown.
TEST_F(ModelFilesTest, ALoadedPartIsDrawnFromItsDrawListThroughThePartDrawWord) {
  test::ModelMeshSpec box;
  const uint32_t block = OpenMesh(WriteFile("box.pkg", test::ModelMeshPackage(Names(), box)));
  ASSERT_NE(block, 0u);
  const auto& b = View<scene::ModelBlock>(base(), block);
  WriteU32(draw::kPartDrawRoutine, slots::ModelDrawCallback.guest_address());
  InstallFunctionTable();
  WriteU32(kRenderDeviceWord, kDevice);
  Call(slots::InitDrawContext, {scene::kDrawContext, kDevice});
  // The base matrix moves by (5, 6, 7); the projection doubles x.
  for (uint32_t i = 0; i < 16; ++i) {
    WriteF32(kMatrices + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    WriteF32(kMatrices + 64 + 4 * i, i == 0 ? 2.0f : i % 5 == 0 ? 1.0f : 0.0f);
  }
  for (uint32_t k = 0; k < 3; ++k) WriteF32(kMatrices + 48 + 4 * k, 5.0f + float(k));
  DoubleReturning(slots::tb_model_draw_fixes, 0);
  for (auto* hook : tb::test::SlotList{&slots::tb_door_draw_begin, &slots::RestoreGlassBlock, &slots::SceneParamsApply}) Double(*hook);
  auto& declaration = Double(slots::D3DDevice_SetVertexDeclaration);
  auto& vertex_shader = Double(slots::D3DDevice_SetVertexShader);
  auto& pixel_shader = Double(slots::D3DDevice_SetPixelShader);
  auto& stream = Double(slots::D3DDevice_SetStreamSource);
  auto& texture = Double(slots::D3DDevice_SetTexture);
  auto& indices = Double(slots::D3DDevice_SetIndices);
  auto& draws = Double(slots::D3DDevice_DrawIndexedVertices);
  const auto draw_pass = [&](uint32_t pass) {
    ASSERT_FALSE(Call(slots::DrawModelParts, {kRecord, 0, kMatrices, kMatrices + 64, pass, kDrawFlagKeepColour}).stopped);
  };

  draw_pass(kPassOpaqueFirst);
  ASSERT_EQ(draws.count(), 1u);
  EXPECT_EQ(draws.last().r[1], 4u) << "a triangle list";
  EXPECT_EQ(draws.last().r[4], test::kModelMeshIndices);
  const uint32_t index_object = ReadU32(b.index_objects), stream_object = ReadU32(b.stream_objects);
  EXPECT_EQ(indices.last().r[1], ReadU32(index_object + scene::kIndexObjectBuffer));
  EXPECT_EQ(stream.last().r[1], 0u);
  EXPECT_EQ(stream.last().r[2], ReadU32(stream_object + scene::kStreamObjectBuffer));
  EXPECT_EQ(stream.last().r[4], 20u);
  EXPECT_NE(declaration.last().r[1], 0u) << "the declaration made at load";
  const uint32_t vs = static_cast<uint32_t>(vertex_shader.last().r[1]);
  const uint32_t ps = static_cast<uint32_t>(pixel_shader.last().r[1]);
  ASSERT_NE(vs, 0u);
  ASSERT_NE(ps, 0u);
  EXPECT_NE(ReadU32(vs + 32), 0u) << "the vertex shader's microcode registered at load";
  EXPECT_NE(ReadU32(ps + 24), 0u);
  EXPECT_EQ(texture.last().r[1], 0u);
  EXPECT_EQ(texture.last().r[2], ReadU32(ReadU32(b.texture_table) + scene::kTextureObject));
  // c0..c3 hold the columns of base x projection: x doubled, then moved.
  const uint32_t c0 = kDevice + scene::kDeviceVertexConstants;
  EXPECT_FLOAT_EQ(ReadF32(c0), 2.0f);
  EXPECT_FLOAT_EQ(ReadF32(c0 + 12), 10.0f);
  EXPECT_FLOAT_EQ(ReadF32(c0 + 16 + 12), 6.0f);
  EXPECT_FLOAT_EQ(ReadF32(c0 + 32 + 12), 7.0f);

  draw_pass(kPassOpaqueSecond);
  EXPECT_EQ(draws.count(), 2u) << "the second set's opaque pass";
  draw_pass(kPassTranslucentFirst);
  EXPECT_EQ(draws.count(), 2u) << "no translucent draw";
  Call(slots::BitArrayClear, {b.enabled_set, 0});
  draw_pass(kPassOpaqueFirst);
  EXPECT_EQ(draws.count(), 2u) << "the box's part hidden";
}

// A damaged file loads nothing, says why and leaves the record empty; a
// texture word the file left unlinked draws with the missing texture.
TEST_F(ModelFilesTest, ABrokenFileIsRefusedWithALineThatSaysWhy) {
  test::ModelMeshSpec plain, unlinked, absent;
  unlinked.texture = test::ModelMeshSpec::Texture::kUnlinked;
  absent.texture = test::ModelMeshSpec::Texture::kAbsentSymbol;
  const auto whole = test::ModelMeshPackage(Names(), plain);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* line;
    bool loads;
  } cases[] = {
      {"cut to half", {whole.begin(), whole.begin() + whole.size() / 2}, "is cut short or damaged", false},
      {"one byte short", {whole.begin(), whole.end() - 1}, "is cut short or damaged", false},
      {"texture not in the file", test::ModelMeshPackage(Names(), absent), "has tables that do not fit its data",
       false},
      {"texture unlinked", test::ModelMeshPackage(Names(), unlinked), "texture 1 of 1 is not in the model's file",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::LogCapture log;
    WriteU32(kRecord + 12, 0);
    const uint32_t block = OpenMesh(WriteFile(std::string(c.what) + ".pkg", c.bytes));
    EXPECT_EQ(block != 0, c.loads);
    EXPECT_TRUE(log.Contains(c.line));
    if (block != 0) {
      EXPECT_EQ(ReadU32(View<scene::ModelBlock>(base(), block).texture_table), 0u);
    }
  }
  // The whole file beside them loads.
  EXPECT_NE(OpenMesh(WriteFile("whole.pkg", whole)), 0u);
}

// A picture's package, as the front end's texture list looks it up by name:
// the kept entry is the texture record, its header made over its texels in
// their rows. A size the linear format cannot take gives no package.
TEST_F(ModelFilesTest, ATexturePackageLoadsItsPictureByName) {
  constexpr uint16_t kWidth = 64, kHeight = 3;
  std::vector<uint32_t> rgba(kWidth * kHeight, 0x11223344);
  rgba.back() = 0x55667788;
  const uint32_t out = kRecord + 0x200;
  WriteU32(out, 0);
  const std::string name = WriteFile("picture.pkg", test::TexturePackage(Names(), kWidth, kHeight, rgba));
  Call(slots::FindNamedResource, {GuestString(name), kRecord + 0x100, out});
  const uint32_t texture = ReadU32(out);
  ASSERT_NE(texture, 0u);
  EXPECT_EQ(ReadU32(texture + scene::kTextureKind), 0u);
  EXPECT_EQ(ReadU16(texture + 36), kWidth);
  EXPECT_EQ(ReadU16(texture + 38), kHeight);
  EXPECT_NE(ReadU32(texture + scene::kTextureObject), 0u);
  const uint32_t texels = ReadU32(texture + 40);
  ASSERT_NE(texels, 0u);
  EXPECT_EQ(texels & 0xFFF, 0u);
  EXPECT_EQ(ReadU32(texels), 0x11223344u);
  EXPECT_EQ(ReadU32(texels + 4 * (kWidth * kHeight - 1)), 0x55667788u);

  EXPECT_TRUE(test::TexturePackage(Names(), 32, 2, std::vector<uint32_t>(64, 0)).empty());
  EXPECT_TRUE(test::TexturePackage(Names(), 64, 2, std::vector<uint32_t>(127, 0)).empty());
}

}  // namespace model_files_test
