// The Direct3D stand-in: the device record's words after each kind of call,
// the resources it hands out and the compiler's answers.
#include <gtest/gtest.h>

#include <bit>

#include "consolelib/physical_memory.h"
#include "consolelib/system_heap.h"
#include "rex/diagnostics.h"
#include "rex/thread.h"
#include "support/d3d_fixture.h"

namespace {

using namespace tb::d3d;
using tb::test::D3DBench;
namespace slots = tb::slots;

// Takes every block of physical memory there is; the blocks, to give back.
std::vector<uint32_t> take_all_memory(uint8_t* base) {
  std::vector<uint32_t> taken;
  for (uint32_t size = 1u << 30; size >= 16; size /= 2)
    while (const uint32_t block = tb::physmem::Allocate(base, size, 16)) taken.push_back(block);
  return taken;
}

class D3DStandInTest : public D3DBench {
 protected:
  void SetUp() override {
    D3DBench::SetUp();
    device = CreateDevice();
    ASSERT_NE(device, 0u);
  }
  uint32_t device = 0;
};

TEST_F(D3DStandInTest, CreatedDeviceHoldsTheStartStateAndItsParameters) {
  EXPECT_EQ(ReadU32(kDeviceOut), device);
  EXPECT_EQ(device % 4096, 0u);
  EXPECT_EQ(ReadF32(device + kViewport + 8), 1280.0f);
  EXPECT_EQ(ReadF32(device + kViewport + 12), 720.0f);
  EXPECT_EQ(ReadF32(device + kViewport + 20), 1.0f);
  EXPECT_EQ(ReadU32(device + kDepthEnable), 1u);
  EXPECT_EQ(ReadU32(device + kColourWriteMask), 0xFu);
  EXPECT_EQ(ReadU32(device + kPresentCopy), 1280u);
  EXPECT_EQ(ReadU32(device + kPresentParameters), kParams) << "the parameters' own address";
  EXPECT_NE(ReadU32(device + kVertexRing), 0u);
  EXPECT_EQ(CallNames(), std::vector<std::string>{"Direct3D_CreateDevice"});
}

TEST_F(D3DStandInTest, CreationWithoutParametersFailsAndLeavesTheWordZero) {
  tb::test::LogCapture log;
  WriteU32(0x82F80200, 0xDEADBEEF);
  const auto result = Call(slots::Direct3D_CreateDevice, {0, 1, 0, 0, 0, 0x82F80200});
  EXPECT_EQ(result.u32(), 0x8876086Cu);
  EXPECT_EQ(ReadU32(0x82F80200), 0u);
  EXPECT_TRUE(log.Contains("Direct3D device not created"));
}

TEST_F(D3DStandInTest, CreationWithoutMemoryFailsAndLeavesTheWordZero) {
  tb::test::LogCapture log;
  const std::vector<uint32_t> taken = take_all_memory(base());
  WriteU32(0x82F80200, 0xDEADBEEF);
  EXPECT_EQ(Call(slots::Direct3D_CreateDevice, {0, 1, 0, 0, kParams, 0x82F80200}).u32(), 0x8007000Eu);
  EXPECT_EQ(ReadU32(0x82F80200), 0u);
  EXPECT_TRUE(log.Contains("out of guest memory for the device record"));
  for (uint32_t block : taken) tb::physmem::Free(base(), block);
}

TEST_F(D3DStandInTest, RenderStatesLandInTheirRegisterBits) {
  struct Case {
    rex::GuestFunctionSlot* slot;
    uint32_t value, offset, shift, mask, expected;
  };
  const Case cases[] = {
      {&slots::D3DDevice_SetRenderState_CullMode, 2, kModeControl, 0, 7, 2},
      {&slots::D3DDevice_SetRenderState_SrcBlend, 6, kBlendControl, 0, 0x1F, 6},
      {&slots::D3DDevice_SetRenderState_DestBlend, 7, kBlendControl, 8, 0x1F, 7},
      {&slots::D3DDevice_SetRenderState_BlendOp, 3, kBlendControl, 5, 7, 3},
      {&slots::D3DDevice_SetRenderState_AlphaBlendEnable, 1, kBlendEnable, 31, 1, 1},
      {&slots::D3DDevice_SetRenderState_AlphaTestEnable, 5, kColourControl, 3, 1, 1},
      {&slots::D3DDevice_SetRenderState_AlphaFunc, 6, kColourControl, 0, 7, 6},
      {&slots::D3DDevice_SetRenderState_ZWriteEnable, 0, kDepthControl, 2, 1, 0},
      {&slots::D3DDevice_SetRenderState_ZFunc, 7, kDepthControl, 4, 7, 7},
      {&slots::D3DDevice_SetRenderState_StencilEnable, 1, kDepthControl, 0, 1, 1},
      {&slots::D3DDevice_SetRenderState_ViewportEnable, 0, kViewportControl, 0, 0x3F, 0},
      {&slots::D3DDevice_SetRenderState_HalfPixelOffset, 1, kVertexControl, 0, 1, 1},
      {&slots::D3DDevice_SetRenderState_ColorWriteEnable, 3, kColourWriteMask, 0, 0xF, 3},
      {&slots::D3DDevice_SetRenderState_StencilRef, 0x80, kStencilRef, 0, 0xFF, 0x80},
  };
  for (const Case& c : cases) {
    Call(*c.slot, {device, c.value});
    EXPECT_EQ((ReadU32(device + c.offset) >> c.shift) & c.mask, c.expected) << c.slot->name();
    EXPECT_EQ(CallNames().back(), c.slot->name());
  }
  Call(slots::D3DDevice_SetRenderState_ZEnable, {device, 0});
  EXPECT_EQ(ReadU32(device + kDepthEnable), 0u);
  EXPECT_EQ(ReadU32(device + kDepthControl) & 2, 0u);
  Call(slots::D3DDevice_SetRenderState_AlphaRef, {device, 128});
  EXPECT_EQ(ReadF32(device + kAlphaRef), 128.0f);
  // The blend factors' neighbours are kept.
  EXPECT_EQ(ReadU32(device + kBlendControl) & 0xFFFF, 6u | (3u << 5) | (7u << 8));
}

TEST_F(D3DStandInTest, SamplerStatesWriteTheFetchWordsAndMarkTheSampler) {
  Call(slots::D3DDevice_SetSamplerState_AddressU, {device, 2, 3});
  Call(slots::D3DDevice_SetSamplerState_AddressV, {device, 2, 1});
  Call(slots::D3DDevice_SetSamplerState_MipFilter, {device, 2, 2});
  const uint32_t fetch = device + kFetchConstants + 2 * 24;
  EXPECT_EQ(ReadU32(fetch), (3u << 10) | (1u << 13));
  EXPECT_EQ(ReadU32(fetch + 12), 2u << 23);
  EXPECT_EQ(ReadU64(device + kFetchPending), 0x20000000ull);
  // A sampler past the last is refused without touching the record.
  Call(slots::D3DDevice_SetSamplerState_MagFilter, {device, 32, 1});
  EXPECT_EQ(ReadU32(device + kFetchConstants + 32 * 24 + 12), 0u);
}

TEST_F(D3DStandInTest, MipLevelAndLodBiasGoToTheFourthFetchWord) {
  const uint32_t word4 = device + kFetchConstants + 3 * 24 + 16;
  Call(slots::D3DDevice_SetSamplerState_MaxMipLevel, {device, 3, 5});
  EXPECT_EQ(ReadU32(word4), 5u << 6);
  struct Case {
    float bias;
    uint32_t field;  // 1/32 steps, ten bits with the sign
  } cases[] = {{0.5f, 16}, {-1.0f, 0x3E0}, {100.0f, 511}, {-100.0f, 0x200}};
  for (const Case& c : cases) {
    Call(slots::D3DDevice_SetSamplerState_MipMapLodBias, {device, 3, std::bit_cast<uint32_t>(c.bias)});
    EXPECT_EQ(ReadU32(word4), (5u << 6) | (c.field << 12)) << c.bias;
  }
}

TEST_F(D3DStandInTest, StateSetterTablesReachTheSettersByIdentifier) {
  InstallFunctionTable();
  // Render state: device +64 + identifier, called with the device and value.
  const uint32_t cull = ReadU32(device + kRenderStateSetters +
                                StateIdentifier(kRenderStateCullModeIndex));
  Call(cull, {device, 2});
  EXPECT_EQ(ReadU32(device + kModeControl) & 7, 2u);
  EXPECT_EQ(CallNames().back(), "D3DDevice_SetRenderState_CullMode");
  const uint32_t alpha_ref = ReadU32(device + kRenderStateSetters +
                                     StateIdentifier(kRenderStateAlphaRefIndex));
  Call(alpha_ref, {device, 64});
  EXPECT_EQ(ReadF32(device + kAlphaRef), 64.0f);
  // Sampler state: device +468 + identifier with (device, sampler, value).
  const uint32_t address_v = ReadU32(device + kSamplerStateSetters +
                                     StateIdentifier(kSamplerStateAddressVIndex));
  Call(address_v, {device, 3, 5});
  EXPECT_EQ((ReadU32(device + kFetchConstants + 3 * 24) >> 13) & 7, 5u);
  EXPECT_EQ(ReadU64(device + kFetchPending), 0x10000000ull);
  // Slots past the known states hold a setter that drops the value; the
  // tables end before the fetch constants.
  tb::test::LogCapture log;
  Call(ReadU32(device + kRenderStateSetters + 4 * (kRenderStateSlots - 1)), {device, 9});
  Call(ReadU32(device + kSamplerStateSetters + StateIdentifier(kSamplerStateCount)), {device, 0, 9});
  EXPECT_EQ(Calls("D3DTableSet_Unknown").size(), 1u);
  EXPECT_EQ(Calls("D3DTableSetSampler_Unknown").size(), 1u);
  EXPECT_TRUE(log.Contains("without a setter"));
  EXPECT_EQ(ReadU32(device + kFetchConstants), 0u);
  EXPECT_LE(kSamplerStateSetters + 4 * kSamplerStateSlots, kFetchConstants);
}

TEST_F(D3DStandInTest, ConstantsGoToTheShadowsWithTheirPendingGroups) {
  const uint32_t data = 0x82F81000;
  for (uint32_t i = 0; i < 16; ++i) WriteF32(data + 4 * i, float(i));
  Call(slots::D3DDevice_SetVertexShaderConstantFN, {device, 0, data, 4, 0x8000000000000000ull});
  EXPECT_EQ(ReadF32(device + kVertexConstants + 60), 15.0f);
  EXPECT_EQ(ReadU64(device + kVertexPending), 0x8000000000000000ull);
  // Registers 5..8 span groups 1 and 2.
  Call(slots::D3DDevice_SetPixelShaderConstantF, {device, 5, data, 4});
  EXPECT_EQ(ReadF32(device + kPixelConstants + 16 * 5 + 4), 1.0f);
  EXPECT_EQ(ReadU64(device + kPixelPending), (1ull << 62) | (1ull << 61));
  // The pixel setter of an explicit mask: its registers and that mask.
  Call(slots::D3DDevice_SetPixelShaderConstantFN, {device, 12, data + 16, 2, 1ull << 40});
  EXPECT_EQ(ReadF32(device + kPixelConstants + 16 * 12), 4.0f);
  EXPECT_EQ(ReadF32(device + kPixelConstants + 16 * 13 + 12), 11.0f);
  EXPECT_EQ(ReadF32(device + kPixelConstants + 16 * 14), 0.0f) << "two registers only";
  EXPECT_EQ(ReadU64(device + kPixelPending), (1ull << 62) | (1ull << 61) | (1ull << 40));
  // A packet's data area is the shadow itself; an unknown bank gets none.
  EXPECT_EQ(Call(slots::D3DCommandPacketWriter, {device, 0, 9, 1}).u32(),
            device + kVertexConstants + 16 * 9);
  EXPECT_EQ(ReadU64(device + kVertexPending), 0x8000000000000000ull | (1ull << 61));
  EXPECT_EQ(Call(slots::D3DCommandPacketWriter, {device, 2, 0, 1}).u32(), 0u);
  EXPECT_EQ(Call(slots::D3DCommandPacketWriter, {device, 1, 254, 4}).u32(), 0u);
  // The float setters take (first, count): registers 9..10 are group 2 alone.
  for (auto [slot, pending] : {std::pair{&slots::D3DDevice_SetVertexShaderConstantF, kVertexPending},
                               std::pair{&slots::D3DDevice_SetPixelShaderConstantF, kPixelPending}}) {
    rex::Store64(base(), device + pending, 0);
    Call(*slot, {device, 9, data, 2});
    EXPECT_EQ(ReadU64(device + pending), 1ull << 61) << pending;
  }
}

// A function that is no compiled container still makes a shader (which
// draws nothing); the first one of a run is warned about, not every one.
TEST_F(D3DStandInTest, FunctionsThatAreNoContainersAreWarnedAboutOnce) {
  auto warnings = [](const tb::test::LogCapture& log) {
    size_t n = 0;
    for (const auto& line : log.lines()) n += line.starts_with("warning|gpu|") && line.find("not a compiled container") != line.npos;
    return n;
  };
  tb::test::LogCapture log;
  EXPECT_NE(Call(slots::D3DDevice_CreateVertexShader, {0x82F83000}).u32(), 0u);
  EXPECT_NE(Call(slots::D3DDevice_CreatePixelShader, {0x82F83100}).u32(), 0u);
  EXPECT_NE(Call(slots::D3DDevice_CreatePixelShader, {0x82F83200}).u32(), 0u);
  EXPECT_EQ(warnings(log), 1u);
  EXPECT_TRUE(log.Contains("Vertex shader function at 0x82f83000 is not a compiled container: shaders made from such "
                           "functions draw nothing"));
  ResetStandIn();
  EXPECT_NE(Call(slots::D3DDevice_CreatePixelShader, {0x82F83300}).u32(), 0u);
  EXPECT_EQ(warnings(log), 2u) << "a new run warns again";
}

TEST_F(D3DStandInTest, ShadersAndDeclarationsAreObjectsTheDeviceBinds) {
  const uint32_t function = 0x82F82000;
  const uint8_t tag[4] = {0x10, 0x2A, 0x11, 0x01};
  rex::WriteBytes(base(), function, tag, 4);
  WriteU32(function + 4, 40);
  WriteU32(function + 8, 8);
  WriteU32(function + 40, 0xC0DE0001);
  WriteU32(function + 44, 0xC0DE0002);
  const uint32_t shader = Call(slots::D3DDevice_CreateVertexShader, {function}).u32();
  ASSERT_NE(shader, 0u);
  EXPECT_EQ(ReadU32(shader + kVertexShaderContainer + 4), 40u);
  // The code is the object's own copy: what it was made from may be released.
  const uint32_t code = ReadU32(shader + 32);
  EXPECT_GE(code, shader + kVertexShaderContainer + 40);
  WriteU32(function + 40, 0);
  EXPECT_EQ(ReadU32(code), 0xC0DE0001u);
  EXPECT_EQ(ReadU32(code + 4), 0xC0DE0002u);
  EXPECT_EQ(Call(slots::D3DDevice_CreatePixelShader, {0}).u32(), 0u);
  // A header past 64 KiB is no container (the shader points at the
  // function); code past 64 KiB makes no shader.
  struct Bound {
    uint32_t header, code;
    bool made, copied;
  };
  for (const Bound& b : {Bound{65536, 0, true, true}, Bound{65537, 0, true, false}, Bound{40, 65536, true, true},
                         Bound{40, 65537, false, false}}) {
    WriteU32(function + 4, b.header);
    WriteU32(function + 8, b.code);
    const uint32_t made = Call(slots::D3DDevice_CreateVertexShader, {function}).u32();
    EXPECT_EQ(made != 0, b.made) << b.header << " " << b.code;
    if (made) {
      EXPECT_EQ(ReadU32(made + 32) != function, b.copied) << b.header;
    }
  }

  const uint32_t elements = 0x82F82100;
  WriteU16(elements, 0);
  WriteU16(elements + 12, 0);
  WriteU16(elements + 14, 12);
  WriteU16(elements + 24, 0xFF);
  const uint32_t declaration = Call(slots::D3DDevice_CreateVertexDeclaration, {elements}).u32();
  ASSERT_NE(declaration, 0u);
  ASSERT_EQ(Calls("D3DDevice_CreateVertexDeclaration").size(), 1u) << "the creation is in the call log";
  EXPECT_EQ(Calls("D3DDevice_CreateVertexDeclaration")[0].r[0], elements);
  EXPECT_EQ(ReadU32(declaration + kDeclarationCount), 2u);
  EXPECT_EQ(ReadU16(declaration + kDeclarationElements + 14), 12u);
  EXPECT_EQ(ReadU16(declaration + kDeclarationElements + 24), 0xFFu);
  // A list without its end element is cut one short of the most a
  // declaration holds, and gets the end element there.
  for (uint32_t i = 0; i < kDeclarationMaxElements + 4; ++i) WriteU16(elements + 12 * i, i % 4);
  const uint32_t cut = Call(slots::D3DDevice_CreateVertexDeclaration, {elements}).u32();
  ASSERT_NE(cut, 0u);
  EXPECT_EQ(ReadU32(cut + kDeclarationCount), kDeclarationMaxElements - 1);
  EXPECT_EQ(ReadU16(cut + kDeclarationElements + 12 * (kDeclarationMaxElements - 1)), 0xFFu);
  // No list: none is made, and nothing is read from the bottom of memory as one.
  {
    tb::test::LogCapture log;
    EXPECT_EQ(Call(slots::D3DDevice_CreateVertexDeclaration, {0}).u32(), 0u);
    EXPECT_TRUE(log.Contains("Vertex declaration not created: no element list given"));
  }

  Call(slots::D3DDevice_SetVertexShader, {device, shader});
  Call(slots::D3DDevice_SetVertexDeclaration, {device, declaration});
  EXPECT_EQ(ReadU32(device + kVertexShader), shader);
  EXPECT_EQ(ReadU32(device + kVertexDeclaration), declaration);
}

TEST_F(D3DStandInTest, TexturesLockTheirLevelsAndBindThroughTheFetchWords) {
  const uint32_t texture =
      Call(slots::D3DDevice_CreateTexture, {64, 32, 1, 2, 0, 0x18280186, 0, 3}).u32();
  ASSERT_NE(texture, 0u);
  EXPECT_EQ(Call(slots::D3DBaseTexture_GetLevelCount, {texture}).u32(), 2u);
  const uint32_t locked = 0x82F83000;
  Call(slots::D3DTexture_LockRect, {texture, 0, locked, 0, 0});
  const uint32_t pitch = ReadU32(locked), bits = ReadU32(locked + 4);
  EXPECT_EQ(pitch, 256u);
  EXPECT_NE(bits, 0u);
  EXPECT_EQ(bits, ReadU32(texture + 32) & 0xFFFFF000u);
  EXPECT_EQ(ReadU32(texture + 28) >> 31, 1u);  // tiled, as its format says
  // The format's channel selectors from bit 1 of the fourth word, where the
  // renderer reads them: z, y, x, w.
  EXPECT_EQ(ReadU32(texture + 40), 0x60Au << 1);
  Call(slots::D3DTexture_LockRect, {texture, 1, locked, 0, 0});
  EXPECT_EQ(ReadU32(locked + 4), ReadU32(texture + 48) & 0xFFFFF000u);
  // 256 bytes a row of 32 rows: the second level starts 8 KiB on.
  EXPECT_EQ(ReadU32(locked + 4), bits + 8192u);
  EXPECT_EQ(ReadU32(locked), 256u);
  // A level the texture lacks locks nothing.
  Call(slots::D3DTexture_LockRect, {texture, 2, locked, 0, 0});
  EXPECT_EQ(ReadU32(locked + 4), 0u);
  // A rectangle starts at its top row and left texel.
  constexpr uint32_t kRect = 0x82F83100;
  WriteU32(kRect, 8), WriteU32(kRect + 4, 3);
  Call(slots::D3DTexture_LockRect, {texture, 0, locked, kRect, 0});
  EXPECT_EQ(ReadU32(locked + 4), bits + 3 * 256 + 8 * 4);
  // No texture: the record is cleared and nothing is read from the bottom of
  // memory, whatever lies there.
  for (uint32_t a = 0; a < 64; a += 4) WriteU32(a, 0x5A5A5A5A);
  WriteU32(locked, 0xDEADBEEF), WriteU32(locked + 4, 0xDEADBEEF);
  Call(slots::D3DTexture_LockRect, {0, 0, locked, 0, 0});
  EXPECT_EQ(ReadU32(locked), 0u);
  EXPECT_EQ(ReadU32(locked + 4), 0u);

  Call(slots::D3DDevice_SetSamplerState_AddressU, {device, 1, 2});
  const uint32_t next_sampler = device + kFetchConstants + 2 * kFetchConstantSize;
  WriteU32(next_sampler, 0x5A5A5A5A);
  // Every bit of the six words that is not the sampler's own (address modes
  // in word 0, filters in word 3) comes from the texture: the old words hold
  // the opposite of the texture's bits there.
  const uint32_t fetch = device + kFetchConstants + 24;
  const uint32_t sampler_bits[6] = {0x0007FC00u, 0, 0, 0x0FF80000u, 0, 0};
  uint32_t kept[6];
  for (uint32_t w = 0; w < 6; ++w) {
    kept[w] = ReadU32(fetch + 4 * w) & sampler_bits[w];
    WriteU32(fetch + 4 * w, kept[w] | (~ReadU32(texture + 28 + 4 * w) & ~sampler_bits[w]));
  }
  Call(slots::D3DDevice_SetTexture, {device, 1, texture, 0});
  EXPECT_EQ(ReadU32(next_sampler), 0x5A5A5A5Au) << "the next sampler's words stay";
  for (uint32_t w = 0; w < 6; ++w) {
    EXPECT_EQ(ReadU32(fetch + 4 * w) & ~sampler_bits[w], ReadU32(texture + 28 + 4 * w) & ~sampler_bits[w]) << w;
    EXPECT_EQ(ReadU32(fetch + 4 * w) & sampler_bits[w], kept[w]) << w;
  }
  EXPECT_EQ((ReadU32(fetch) >> 10) & 7, 2u);
  EXPECT_EQ(ReadU32(device + kTextures + 4), texture);
  // The last sampler binds; one past it is ignored and leaves the streams after
  // the texture words alone.
  WriteU32(device + kStreams, 0x5A5A5A5A);
  Call(slots::D3DDevice_SetTexture, {device, 31, texture, 0});
  Call(slots::D3DDevice_SetTexture, {device, 32, texture, 0});
  EXPECT_EQ(ReadU32(device + kTextures + 4 * 31), texture);
  EXPECT_EQ(ReadU32(device + kFetchConstants + 31 * kFetchConstantSize + 4), ReadU32(texture + 32));
  EXPECT_EQ(ReadU64(device + kFetchPending) & 1, 1u);
  EXPECT_EQ(ReadU32(device + kStreams), 0x5A5A5A5Au);
  // The last release gives the texels' memory back.
  const uint32_t heap = tb::sysheap::DefaultHeap(base());
  EXPECT_NE(tb::sysheap::BlockSize(base(), heap, bits), 0xFFFFFFFFu);
  EXPECT_EQ(Call(slots::D3DResource_Release, {texture}).u32(), 0u);
  EXPECT_EQ(tb::sysheap::BlockSize(base(), heap, bits), 0xFFFFFFFFu) << "the texels were not freed";
  EXPECT_EQ(Call(slots::D3DDevice_CreateTexture, {0, 32, 1, 1, 0, 0x18280186, 0, 3}).u32(), 0u);
  // A cube of the largest faces has a header but no room for its texels.
  tb::test::LogCapture log;
  EXPECT_EQ(Call(slots::D3DDevice_CreateTexture, {8192, 8192, 1, 0, 0, 0x18280186, 0, 5}).u32(), 0u);
  EXPECT_TRUE(log.Contains("Texture of 8192x8192 not created: out of guest memory"));
}

// With guest memory taken up no resource is made: each says so, writes no
// object at the bottom of memory, and a buffer gives back the object it got
// before its data found no room.
TEST_F(D3DStandInTest, ResourcesWithoutGuestMemoryAreNotMadeAndGiveBackWhatTheyTook) {
  const uint32_t function = 0x82F82000, elements = 0x82F82100;
  WriteU32(function, 0x102A1101);
  WriteU32(function + 4, 40);
  WriteU32(function + 8, 8);
  WriteU16(elements, 0xFF);
  for (uint32_t a = 0; a < 0x100; a += 4) WriteU32(a, 0x5A5A5A5A);
  std::vector<uint32_t> taken = take_all_memory(base());
  ASSERT_FALSE(taken.empty());
  // Small blocks back until a buffer's object fits, but not its data.
  uint32_t room = 0;
  while (room == 0 && !taken.empty()) {
    tb::physmem::Free(base(), taken.back());
    taken.pop_back();
    room = tb::physmem::Allocate(base(), 32, 16);
  }
  ASSERT_NE(room, 0u);
  tb::physmem::Free(base(), room);
  ASSERT_EQ(tb::physmem::Allocate(base(), 96, 4096), 0u);
  {
    tb::test::LogCapture log;
    EXPECT_EQ(Call(slots::D3DDevice_CreateVertexBuffer, {96, 0, 1}).u32(), 0u);
    EXPECT_TRUE(log.Contains("Vertex buffer of 96 bytes not created: out of guest memory"));
    EXPECT_EQ(tb::physmem::Allocate(base(), 32, 16), room) << "the buffer's object was not given back";
  }
  tb::test::LogCapture log;
  EXPECT_EQ(Call(slots::D3DDevice_CreateTexture, {32, 32, 1, 1, 0, 0x18280186, 0, 3}).u32(), 0u);
  EXPECT_TRUE(log.Contains("Texture not created: out of guest memory"));
  EXPECT_FALSE(log.Contains("Texture of 32x32 not created"));
  EXPECT_EQ(Call(slots::D3DDevice_CreateSurface, {64, 64, 0x18280186, 0, 0}).u32(), 0u);
  EXPECT_TRUE(log.Contains("Surface not created: out of guest memory"));
  EXPECT_EQ(Call(slots::D3DDevice_CreateVertexShader, {function}).u32(), 0u);
  EXPECT_TRUE(log.Contains("Shader not created: out of guest memory"));
  EXPECT_EQ(Call(slots::D3DDevice_CreateVertexDeclaration, {elements}).u32(), 0u);
  EXPECT_TRUE(log.Contains("Vertex declaration not created: out of guest memory"));
  for (uint32_t a = 0; a < 0x100; a += 4) ASSERT_EQ(ReadU32(a), 0x5A5A5A5Au) << "written at " << a;
  tb::physmem::Free(base(), room);
  for (uint32_t block : taken) tb::physmem::Free(base(), block);
}

int g_hooked_binds = 0;
uint32_t g_swapped_texture = 0;
void swap_texture(uint8_t*, uint64_t& texture) {
  ++g_hooked_binds;
  texture = g_swapped_texture;
}

// The port's bind hook sees every texture bound, before the device does, and
// what it puts in the register is what binds; an unbind is none of its
// business.
TEST_F(D3DStandInTest, TheBindHookSeesEachTextureFirstAndMayPutAnotherInItsPlace) {
  const uint32_t asked = Call(slots::D3DDevice_CreateTexture, {64, 32, 1, 1, 0, 0x18280186, 0, 3}).u32();
  g_swapped_texture = Call(slots::D3DDevice_CreateTexture, {32, 16, 1, 1, 0, 0x18280186, 0, 3}).u32();
  ASSERT_NE(asked, 0u);
  ASSERT_NE(g_swapped_texture, 0u);
  g_hooked_binds = 0;
  SetTextureBindHook(swap_texture);
  Call(slots::D3DDevice_SetTexture, {device, 1, asked, 0});
  Call(slots::D3DDevice_SetTexture, {device, 2, 0, 0});
  SetTextureBindHook(nullptr);
  EXPECT_EQ(g_hooked_binds, 1);
  EXPECT_EQ(ReadU32(device + kTextures + 4), g_swapped_texture);
  EXPECT_EQ(ReadU32(device + kFetchConstants + kFetchConstantSize + 4), ReadU32(g_swapped_texture + 32));
  EXPECT_EQ(ReadU32(device + kTextures + 8), 0u);
}

TEST_F(D3DStandInTest, CubeFacesLockOneAfterAnotherUpToTheSixth) {
  const uint32_t cube =
      Call(slots::D3DDevice_CreateTexture, {16, 16, 1, 1, 0, 0x18280186, 0, 5}).u32();
  ASSERT_NE(cube, 0u);
  const uint32_t locked = 0x82F83000;
  uint32_t face_bits[6];
  for (uint32_t face = 0; face < 6; ++face) {
    Call(slots::D3DCubeTexture_LockRect, {cube, face, 0, locked, 0});
    face_bits[face] = ReadU32(locked + 4);
    EXPECT_NE(ReadU32(locked), 0u) << face;
  }
  EXPECT_EQ(face_bits[0], ReadU32(cube + 32) & 0xFFFFF000u);
  EXPECT_EQ(ReadU32(cube + 48) & 0xFFFFF000u, 0u) << "one level: the header names no mip memory";
  const uint32_t face_size = face_bits[1] - face_bits[0];
  EXPECT_EQ(face_size % 4096, 0u);
  EXPECT_NE(face_size, 0u);
  EXPECT_EQ(face_bits[5], face_bits[0] + 5 * face_size);
  tb::test::LogCapture log;
  Call(slots::D3DCubeTexture_LockRect, {cube, 6, 0, locked, 0});
  EXPECT_EQ(ReadU32(locked), 0u) << "a cube has six faces";
  EXPECT_EQ(ReadU32(locked + 4), 0u);
  EXPECT_TRUE(log.Contains("Texture lock of level 0 face 6 outside the texture"));
  Call(slots::D3DCubeTexture_LockRect, {cube, 0, 1, locked, 0});
  EXPECT_EQ(ReadU32(locked + 4), 0u) << "a level the cube lacks";
  EXPECT_TRUE(log.Contains("Texture lock of level 1 face 0 outside the texture"));
}

// A surface's frame size in embedded-memory tiles of 5120 bytes: the game
// places the depth surface after the colour one by it.
TEST_F(D3DStandInTest, SurfacesHoldTheirSizeFrameBytesAndParameters) {
  struct Case {
    uint32_t width, height, format, multisample, pitch, frame_bytes;
  } cases[] = {
      {1280, 720, 0x18280186, 0, 5120, 3686400},   // 32-bit, one sample
      {1280, 720, 0x18280186, 1, 5120, 7372800},   // two samples
      {1280, 720, 0x18280186, 2, 5120, 14745600},  // four
      {1280, 720, 0x18280186, 3, 5120, 3686400},   // no other count
      {100, 10, 0x18280142, 0, 100, 5120},         // 8-bit: 1000 bytes take a whole tile
      {1024, 5, 0x18280182, 0, 1024, 5120},        // exactly one tile
      {5121, 1, 0x18280182, 0, 5121, 10240},       // a byte more: two
      {8192, 1, 0x18280186, 0, 32768, 35840},
      // The block formats' bytes per texel column: 8 or 16.
      {64, 1, 0x18280192, 0, 512, 5120},   // 18: 4x4 blocks of 8 bytes
      {64, 1, 0x18280193, 0, 1024, 5120},  // 19: of 16
      {64, 1, 0x18280194, 0, 1024, 5120},  // 20
      {64, 1, 0x18280199, 0, 512, 5120},   // 25: 64-bit
      {64, 1, 0x1828019A, 0, 512, 5120},   // 26
      {64, 1, 0x182801A3, 0, 1024, 5120},  // 35: 128-bit
      {64, 1, 0x182801A4, 0, 256, 5120},   // 36: the 32-bit default
  };
  constexpr uint32_t kSurfaceParams = 0x82F86000;
  WriteU32(kSurfaceParams, 720), WriteU32(kSurfaceParams + 4, 0x30), WriteU32(kSurfaceParams + 8, 0xFFFFFFFE);
  for (const Case& c : cases) {
    const uint32_t surface =
        Call(slots::D3DDevice_CreateSurface, {c.width, c.height, c.format, c.multisample, kSurfaceParams}).u32();
    ASSERT_NE(surface, 0u) << c.width << "x" << c.height;
    EXPECT_EQ(ReadU32(surface), uint32_t{kSurfaceResource} | 0x10u);
    EXPECT_EQ(ReadU32(surface + 4), 1u) << "one reference";
    EXPECT_EQ(ReadU32(surface + 24), c.width);
    EXPECT_EQ(ReadU32(surface + 28), c.height);
    EXPECT_EQ(ReadU32(surface + 32), c.format);
    EXPECT_EQ(ReadU32(surface + 36), c.multisample);
    EXPECT_EQ(ReadU32(surface + 40), c.pitch) << c.width;
    EXPECT_EQ(ReadU32(surface + 44), c.frame_bytes) << c.width << " " << c.multisample;
    EXPECT_EQ(ReadU32(surface + 48), 720u);
    EXPECT_EQ(ReadU32(surface + 52), 0x30u);
    EXPECT_EQ(ReadU32(surface + 56), 0xFFFFFFFEu);
  }
  // Without parameters the three words are zero.
  const uint32_t plain = Call(slots::D3DDevice_CreateSurface, {64, 64, 0x18280186, 0, 0}).u32();
  ASSERT_NE(plain, 0u);
  for (uint32_t at : {48u, 52u, 56u}) EXPECT_EQ(ReadU32(plain + at), 0u) << at;
  // Sizes out of range make nothing and say so.
  tb::test::LogCapture log;
  for (auto [width, height] : {std::pair{0u, 64u}, {64u, 0u}, {8193u, 1u}, {1u, 8193u}})
    EXPECT_EQ(Call(slots::D3DDevice_CreateSurface, {width, height, 0x18280186, 0, 0}).u32(), 0u) << width;
  EXPECT_TRUE(log.Contains("Surface of 8193x1 not created: size out of range"));
  EXPECT_TRUE(log.Contains("Surface of 1x8193 not created: size out of range"));
  EXPECT_NE(Call(slots::D3DDevice_CreateSurface, {1, 8192, 0x18280186, 0, 0}).u32(), 0u);
}

// An array header takes its header and base size words from the stack
// (positions 11 and 12), its mip offset from position 9 and as many slices
// as r5 gives (one at the least); its dimension is the 2D one.
TEST_F(D3DStandInTest, ArrayTextureHeadersTakeTheirSlicesAndStackWords) {
  constexpr uint32_t kHeader = 0x82F84000, kSizeWord = 0x82F84100;
  const uint32_t sp = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  for (uint32_t slices : {3u, 0u}) {
    SCOPED_TRACE(slices);
    for (uint32_t a = kHeader; a < kHeader + 0x40; a += 4) WriteU32(a, 0);
    WriteU32(kSizeWord, 0xDEADBEEF);
    WriteU32(sp + 0x50 + 4, 0x6000);     // 9: mip offset
    WriteU32(sp + 0x58 + 4, 0x5A5A5A5A);  // 10: not read
    WriteU32(sp + 0x60 + 4, kHeader);     // 11: the header
    WriteU32(sp + 0x68 + 4, kSizeWord);   // 12: the base size word
    Call(slots::SetArrayTextureHeader, {64, 32, slices, 2, 0, 0x18280186, 0, 0x3000});
    const TextureLayout t = ReadTextureLayout(base(), kHeader);
    EXPECT_EQ(t.width, 64u);
    EXPECT_EQ(t.height, 32u);
    EXPECT_EQ(t.levels, 2u);
    EXPECT_EQ(t.format, 6u);
    EXPECT_EQ(t.base, 0x3000u);
    EXPECT_EQ(t.mips, 0x6000u);
    EXPECT_EQ((ReadU32(kHeader + 48) >> 9) & 3, 1u) << "the 2D dimension";
    EXPECT_EQ(ReadU32(kSizeWord), 8192u * std::max(1u, slices));
  }
  EXPECT_EQ(Calls("SetArrayTextureHeader").size(), 2u);
}

TEST_F(D3DStandInTest, OffsetTextureHeaderBaseMovesTheHeaderOntoItsMemory) {
  constexpr uint32_t kHeader = 0x82F84000;
  WriteU32(kHeader + 32, 0xABC);  // the base word: an offset of 0 and its low bits
  WriteU32(kHeader + 48, 0x123);  // the mip word: no mip memory
  Call(slots::OffsetTextureHeaderBase, {kHeader, 0x40123FFF, 0});
  EXPECT_EQ(ReadU32(kHeader + 32), 0x40123ABCu) << "moved by the page of the base only";
  EXPECT_EQ(ReadU32(kHeader + 48), 0x123u) << "no mips and no mip offset: the word stays";
  Call(slots::OffsetTextureHeaderBase, {kHeader, 0, 0x40200000});
  EXPECT_EQ(ReadU32(kHeader + 48), 0x40200123u);
  // No header: nothing is written, not even at the bottom of memory.
  WriteU32(32, 0x5A5A5A5A);
  WriteU32(48, 0x5A5A5A5A);
  Call(slots::OffsetTextureHeaderBase, {0, 0x40123000, 0x40200000});
  EXPECT_EQ(ReadU32(32), 0x5A5A5A5Au);
  EXPECT_EQ(ReadU32(48), 0x5A5A5A5Au);
}

TEST_F(D3DStandInTest, BuffersLockToGuestAddresses) {
  const uint32_t vertices = Call(slots::D3DDevice_CreateVertexBuffer, {96, 0, 1}).u32();
  ASSERT_NE(vertices, 0u);
  const uint32_t data = ReadU32(vertices + 24) & ~3u;
  EXPECT_EQ(Call(slots::D3DVertexBuffer_Lock, {vertices, 16, 0, 0}).u32(), data + 16);
  EXPECT_EQ(Call(slots::D3DVertexBuffer_Lock, {vertices, 96, 0, 0}).u32(), 0u);
  EXPECT_EQ(ReadU32(vertices + 28) & ~3u, 96u);
  // Each unlock takes one lock back, and none below zero.
  const uint32_t locks = vertices + offsetof(BufferObject, locks);
  EXPECT_EQ(ReadU32(locks), 1u);
  Call(slots::D3DVertexBuffer_Lock, {vertices, 0, 0, 0});
  for (uint32_t left : {1u, 0u, 0u}) {
    Call(slots::D3DVertexBuffer_Unlock, {vertices});
    EXPECT_EQ(ReadU32(locks), left);
  }
  // No buffer: nothing is locked or unlocked, though the bottom of memory
  // reads as an owned, locked buffer.
  WriteU32(0, 0x10);
  WriteU32(offsetof(BufferObject, address), 0x1000);
  WriteU32(offsetof(BufferObject, size_endian), 0x100);
  WriteU32(offsetof(BufferObject, locks), 5);
  EXPECT_EQ(Call(slots::D3DVertexBuffer_Lock, {0, 8, 0, 0}).u32(), 0u);
  Call(slots::D3DVertexBuffer_Unlock, {0});
  EXPECT_EQ(ReadU32(offsetof(BufferObject, locks)), 5u);
  const uint32_t indices = Call(slots::D3DDevice_CreateIndexBuffer, {64, 0, 6, 1}).u32();
  EXPECT_EQ(ReadU32(indices) >> 31, 1u);
  EXPECT_EQ(Call(slots::D3DDevice_CreateIndexBuffer, {0, 0, 1, 1}).u32(), 0u);

  Call(slots::D3DDevice_SetIndices, {device, indices});
  Call(slots::D3DDevice_DrawIndexedVertices, {device, 4, 0, 3, 6});
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].data, (ReadU32(indices + 24) & ~3u) + 12);
  EXPECT_EQ(Draws()[0].stride, 4u);

  // The last release of a buffer gives its data back; one held twice keeps
  // it over the first.
  const uint32_t heap = tb::sysheap::DefaultHeap(base());
  const uint32_t index_data = ReadU32(indices + 24) & ~3u;
  WriteU32(indices + offsetof(ResourceHeader, ref_count), 2);
  EXPECT_EQ(Call(slots::D3DResource_Release, {indices}).u32(), 1u);
  EXPECT_NE(tb::sysheap::BlockSize(base(), heap, index_data), 0xFFFFFFFFu);
  for (const auto& [buffer, at] : {std::pair{indices, index_data}, std::pair{vertices, data}}) {
    EXPECT_EQ(Call(slots::D3DResource_Release, {buffer}).u32(), 0u);
    EXPECT_EQ(tb::sysheap::BlockSize(base(), heap, at), 0xFFFFFFFFu) << "the data of " << buffer << " was not freed";
  }
}

// Headers over the game's own memory: nothing allocated, locks reach the
// game's data, and the index format picks the width.
TEST_F(D3DStandInTest, BufferHeadersFilledOverTheGamesMemory) {
  constexpr uint32_t kHeaders = 0x40500000, kData = 0x40510000;
  Call(slots::FillVertexBufferHeader, {94, 0, 0, kData, kHeaders});
  EXPECT_EQ(ReadU32(kHeaders) & 0xF, 5u);
  EXPECT_EQ(ReadU32(kHeaders + 4), 1u);
  EXPECT_EQ(ReadU32(kHeaders + 24), kData);
  EXPECT_EQ(ReadU32(kHeaders + 28), 96u | 2u);
  WriteU32(kHeaders + 32, 0xABCD);  // the next thing in the game's memory
  EXPECT_EQ(Call(slots::D3DVertexBuffer_Lock, {kHeaders, 8, 0, 0}).u32(), kData + 8);
  EXPECT_EQ(ReadU32(kHeaders + 32), 0xABCDu);
  Call(slots::FillIndexBufferHeader, {12, 0, 6, 0, kData + 0x100, kHeaders + 0x40});
  Call(slots::FillIndexBufferHeader, {12, 0, 1, 0, kData + 0x100, kHeaders + 0x80});
  EXPECT_EQ(ReadU32(kHeaders + 0x40) >> 31, 1u);
  EXPECT_EQ(ReadU32(kHeaders + 0x80) >> 31, 0u);
  Call(slots::D3DDevice_SetIndices, {device, kHeaders + 0x40});
  Call(slots::D3DDevice_DrawIndexedTessellatedVertices, {device, 4, 0, 1, 2});
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].data, kData + 0x100 + 4);
  EXPECT_EQ(Draws()[0].stride, 4u);
}

TEST_F(D3DStandInTest, TilingCopiesRowsIntoTheSurfacePitch) {
  constexpr uint32_t kSource = 0x40520000, kSurface = 0x40530000, kRect = 0x40540000;
  for (uint32_t i = 0; i < 64; ++i) WriteU8(kSource + i, static_cast<uint8_t>(i + 1));
  // 4 x 4 texels of 4 bytes, source pitch 16: the surface pitch is 256.
  Call(slots::XGTileSurface, {kSurface, 4, 4, kSource, 16, 4});
  EXPECT_EQ(ReadU32(kSurface), 0x01020304u);
  EXPECT_EQ(ReadU32(kSurface + 256 + 12), 0x1D1E1F20u);
  EXPECT_EQ(ReadU32(kSurface + 16), 0u);
  // A rectangle of 2-byte texels: columns 1..2 of rows 2..3 into (0, 0); a
  // rectangle past the surface is cut at its edge.
  WriteU32(kRect, 1), WriteU32(kRect + 4, 2), WriteU32(kRect + 8, 3), WriteU32(kRect + 12, 9);
  Call(slots::SurfaceTilingCopy, {kSurface + 0x1000, 4, 3, 0, kSource, 8, kRect, 2});
  EXPECT_EQ(ReadU16(kSurface + 0x1000), 0x1314u);
  EXPECT_EQ(ReadU16(kSurface + 0x1000 + 256 + 2), 0x1D1Eu);
  EXPECT_EQ(ReadU16(kSurface + 0x1000 + 512), 0x2324u);  // source row 4, surface row 2
  EXPECT_EQ(ReadU16(kSurface + 0x1000 + 768), 0u);       // no fourth row
  // A point on the last texel gets one; a point one past the last column or
  // row writes nothing. The surface is filled, so any write shows.
  constexpr uint32_t kEdge = 0x40560000, kPoint = 0x40540100;
  struct Point {
    uint32_t x, y;
    bool written;
  };
  for (const Point p : {Point{3, 3, true}, Point{4, 3, false}, Point{3, 4, false}}) {
    for (uint32_t a = kEdge; a < kEdge + 5 * 256; a += 4) WriteU32(a, 0x5A5A5A5A);
    WriteU32(kPoint, p.x), WriteU32(kPoint + 4, p.y);
    Call(slots::SurfaceTilingCopy, {kEdge, 4, 4, kPoint, kSource, 16, 0, 4});
    EXPECT_EQ(ReadU32(kEdge + 3 * 256 + 12), p.written ? 0x01020304u : 0x5A5A5A5Au) << p.x << "," << p.y;
    EXPECT_EQ(ReadU32(kEdge + 4 * 256 + 12), 0x5A5A5A5Au) << p.x << "," << p.y;
    EXPECT_EQ(ReadU32(kEdge + 3 * 256 + 16), 0x5A5A5A5Au) << p.x << "," << p.y;
  }
}

// The helpers outside the device and the resources' own calls log each call
// under its own name with its arguments, also where they refuse it.
TEST_F(D3DStandInTest, LibraryHelpersLogTheirCalls) {
  constexpr uint32_t kObject = 0x40590000;
  const rex::GuestFunctionSlot* helpers[] = {
      &slots::FillVertexBufferHeader,     &slots::FillIndexBufferHeader,   &slots::XGSetPixelShaderHeader,
      &slots::XGRegisterVertexShader,     &slots::XGTileSurface,           &slots::SurfaceTilingCopy,
      &slots::D3DQuery_Issue,             &slots::D3DXBuffer_Release,      &slots::D3DXBuffer_QueryInterface,
      &slots::D3DXBuffer_GetBufferPointer, &slots::D3DXBuffer_GetBufferSize, &slots::D3DXBuffer_AddRef,
      &slots::D3DResource_BlockUntilNotBusy, &slots::D3DTexture_LockRect, &slots::D3DCubeTexture_LockRect,
      &slots::D3DTexture_UnlockRect,      &slots::D3DBaseTexture_GetLevelCount, &slots::D3DVertexBuffer_Lock,
      &slots::D3DVertexBuffer_Unlock,     &slots::D3DIndexBuffer_Lock,     &slots::D3DIndexBuffer_Unlock,
  };
  tb::test::LogCapture log;
  for (const rex::GuestFunctionSlot* helper : helpers) {
    Call(*helper, {kObject, 0, 0, 0, 0, 0});
    ASSERT_FALSE(CallLog().empty());
    EXPECT_EQ(CallLog().back().name, helper->name());
    EXPECT_EQ(CallLog().back().r[0], kObject) << helper->name();
  }
}

TEST_F(D3DStandInTest, ShaderHeadersTakeTheirMicrocode) {
  constexpr uint32_t kPixel = 0x40550000, kVertex = 0x40550100;
  Call(slots::XGSetPixelShaderHeader, {kPixel, 0x40560000});
  Call(slots::XGRegisterVertexShader, {kVertex, 0x40570000});
  EXPECT_EQ(ReadU32(kPixel + 24), 0x40560000u);
  EXPECT_EQ(ReadU32(kVertex + 32), 0x40570000u);
  EXPECT_EQ(ReadU32(kVertex + 4), 1u);
  // No object: nothing is written at the bottom of memory.
  tb::test::LogCapture log;
  for (uint32_t a = 0; a < 64; a += 4) WriteU32(a, 0x5A5A5A5A);
  Call(slots::XGSetPixelShaderHeader, {0, 0x40560000});
  Call(slots::XGRegisterVertexShader, {0, 0x40570000});
  for (uint32_t a = 0; a < 64; a += 4) EXPECT_EQ(ReadU32(a), 0x5A5A5A5Au) << a;
  EXPECT_TRUE(log.Contains("Pixel shader header not set: no shader object"));
  EXPECT_TRUE(log.Contains("Vertex shader header not set: no shader object"));
  Call(slots::D3DQuery_Issue, {0x40580000, 2});
  EXPECT_EQ(Calls("D3DQuery_Issue").size(), 1u);
}

TEST_F(D3DStandInTest, BeginVerticesHandsOutTheRingAndEndDrawsIt) {
  const uint32_t pointer = Call(slots::D3DDevice_BeginVertices, {device, 4, 6, 24}).u32();
  EXPECT_EQ(pointer, ReadU32(device + kVertexRing));
  EXPECT_EQ(ReadU32(device + kPendingPointer), pointer);
  EXPECT_EQ(ReadU32(device + kPendingCount), 6u);
  const uint32_t words = 0x82F84000;
  Call(slots::D3DDevice_QueryBufferSpace, {device, words, words + 4});
  EXPECT_EQ(ReadU32(words), 144u);
  EXPECT_EQ(ReadU32(words + 4), kVertexRingBytes - 144);
  Call(slots::D3DDevice_EndVertices, {device});
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].data, pointer);
  EXPECT_EQ(ReadU32(device + kPendingPointer), 0u);
  // The next batch follows the first in the ring.
  EXPECT_EQ(Call(slots::D3DDevice_BeginVertices, {device, 4, 3, 12}).u32(), pointer + 144);

  // A batch larger than the ring is refused and told, and its End draws
  // nothing.
  {
    tb::test::LogCapture log;
    EXPECT_EQ(Call(slots::D3DDevice_BeginVertices, {device, 4, kVertexRingBytes / 2 + 1, 2}).u32(), 0u);
    EXPECT_TRUE(log.Contains("BeginVertices of 524289 vertices of 2 bytes does not fit the 1048576-byte ring"));
    EXPECT_EQ(Call(slots::D3DDevice_BeginVertices, {device, 4, kVertexRingBytes + 1, 1}).u32(), 0u);
    EXPECT_TRUE(log.Contains("BeginVertices of 1048577 vertices of 1 bytes does not fit"));
    Call(slots::D3DDevice_EndVertices, {device});
    EXPECT_EQ(Draws().size(), 1u);
  }
  // An empty batch opens without a complaint, takes no room and draws nothing.
  {
    tb::test::LogCapture log;
    const uint32_t next = ReadU32(device + kVertexRingNext);
    EXPECT_NE(Call(slots::D3DDevice_BeginVertices, {device, 4, 0, 24}).u32(), 0u);
    EXPECT_EQ(ReadU32(device + kVertexRingNext), next);
    Call(slots::D3DDevice_EndVertices, {device});
    EXPECT_EQ(Draws().size(), 1u);
    EXPECT_EQ(ReadU32(device + kPendingPointer), 0u);
    EXPECT_FALSE(log.Contains("does not fit"));
  }
  // Begin, then a user-memory draw: the open batch is gone.
  Call(slots::D3DDevice_BeginVertices, {device, 4, 3, 12});
  Call(slots::D3DDevice_DrawVerticesUP, {device, 4, 3, words, 12});
  Call(slots::D3DDevice_EndVertices, {device});
  ASSERT_EQ(Draws().size(), 2u);
  EXPECT_EQ(Draws()[1].kind, "up");
  // One of the ring's whole size fits, from the ring's start.
  tb::test::LogCapture log;
  EXPECT_EQ(Call(slots::D3DDevice_BeginVertices, {device, 4, kVertexRingBytes / 2, 2}).u32(), pointer);
  Call(slots::D3DDevice_EndVertices, {device});
  ASSERT_EQ(Draws().size(), 3u);
  EXPECT_EQ(Draws()[2].count, kVertexRingBytes / 2);
  EXPECT_FALSE(log.Contains("does not fit"));
}

// Draws from the bound stream and index buffers: where their data starts,
// at the buffer's address without its two low bits.
TEST_F(D3DStandInTest, StreamAndIndexedDrawsStartInTheirBuffers) {
  const uint32_t vertices = 0x82F85000, indices = 0x82F85100;
  WriteU32(vertices + 24, 0x40001003);
  WriteU32(device + kStreams, vertices);
  WriteU32(device + kStreams + 4, 0x40);  // the stream's offset
  WriteU32(device + kStreams + 8, 12);    // and stride
  Call(slots::D3DDevice_DrawVertices, {device, 4, 2, 6});
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].kind, "stream");
  EXPECT_EQ(Draws()[0].primitive, 4u);
  EXPECT_EQ(Draws()[0].count, 6u);
  EXPECT_EQ(Draws()[0].stride, 12u);
  EXPECT_EQ(Draws()[0].data, 0x40001000u + 0x40 + 2 * 12);
  WriteU32(device + kIndexBuffer, indices);
  WriteU32(indices + 24, 0x40002001);
  for (uint32_t wide : {0u, 0x80000000u}) {
    WriteU32(indices, wide);
    Call(slots::D3DDevice_DrawIndexedVertices, {device, 5, 0, 3, 9});
    EXPECT_EQ(Draws().back().kind, "indexed");
    EXPECT_EQ(Draws().back().count, 9u);
    EXPECT_EQ(Draws().back().stride, wide ? 4u : 2u);
    EXPECT_EQ(Draws().back().data, 0x40002000u + 3 * (wide ? 4 : 2));
  }
  Call(slots::D3DDevice_DrawIndexedVertices, {device, 5, 0, 3, 0});  // no indices: no draw
  WriteU32(device + kIndexBuffer, 0);
  Call(slots::D3DDevice_DrawIndexedVertices, {device, 5, 0, 3, 9});  // no buffer bound: none either
  EXPECT_EQ(Draws().size(), 3u);
}

// A stream's buffer, offset and stride as set; a stream past the sixteen
// changes nothing.
TEST_F(D3DStandInTest, SetStreamSourceBindsWhatTheStreamDrawsFrom) {
  const uint32_t vertices = 0x82F85000;
  WriteU32(vertices + 24, 0x40001003);
  Call(slots::D3DDevice_SetStreamSource, {device, 0, vertices, 0x40, 12});
  Call(slots::D3DDevice_SetStreamSource, {device, 15, 0x82F85200, 0x20, 16});
  Call(slots::D3DDevice_SetStreamSource, {device, 16, 0x82F85100, 0x80, 20});
  EXPECT_EQ(ReadU32(device + kStreams), vertices);
  EXPECT_EQ(ReadU32(device + kStreams + 4), 0x40u);
  EXPECT_EQ(ReadU32(device + kStreams + 8), 12u);
  Call(slots::D3DDevice_DrawVertices, {device, 4, 2, 6});
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].stride, 12u);
  EXPECT_EQ(Draws()[0].data, 0x40001000u + 0x40 + 2 * 12);
  for (uint32_t at = kStreams + 12; at < kStreams + 15 * 12; at += 4) EXPECT_EQ(ReadU32(device + at), 0u) << at;
  EXPECT_EQ(ReadU32(device + kStreams + 15 * 12), 0x82F85200u) << "the last stream";
  EXPECT_EQ(ReadU32(device + kStreams + 15 * 12 + 4), 0x20u);
  EXPECT_EQ(ReadU32(device + kStreams + 15 * 12 + 8), 16u);
  EXPECT_EQ(ReadU32(device + kStreams + 16 * 12), 0u) << "past the last stream";
}

// Unbinding clears the textures, the streams, both shaders, the declaration
// and the index buffer, from the first word to the last; the words around
// them stay.
TEST_F(D3DStandInTest, UnsetAllClearsEveryBindingAndKeepsItsNeighbours) {
  const uint32_t first = kTextures, last = kStreams + 12 * 16;
  for (uint32_t at = first - 4; at <= last; at += 4) WriteU32(device + at, 0x5A5A0000u | at);
  const uint32_t words[] = {kVertexShader, kPixelShader, kVertexDeclaration, kIndexBuffer};
  for (uint32_t word : words) WriteU32(device + word, 0x82F85000);
  WriteU32(device + kVertexShader + 4, 0x5A5A5A5A);
  Call(slots::D3DDevice_UnsetAll, {device});
  for (uint32_t at = first; at < last; at += 4) EXPECT_EQ(ReadU32(device + at), 0u) << at;
  EXPECT_EQ(ReadU32(device + first - 4), 0x5A5A0000u | (first - 4));
  EXPECT_EQ(ReadU32(device + last), 0x5A5A0000u | last) << "past the last stream";
  for (uint32_t word : words) EXPECT_EQ(ReadU32(device + word), 0u) << word;
  EXPECT_EQ(ReadU32(device + kVertexShader + 4), 0x5A5A5A5Au);
  EXPECT_EQ(CallNames().back(), "D3DDevice_UnsetAll");
}

// Each swap issues the next fence (one more than the last) and counts a
// frame; the completer sees the fence the swap issued.
TEST_F(D3DStandInTest, EachSwapIssuesTheNextFence) {
  static std::vector<uint32_t> seen;
  seen.clear();
  SetFenceCompleter([](uint8_t* b, uint32_t d) {
    seen.push_back(rex::Load32(b, d + kIssuedFence));
    rex::Store32(b, rex::Load32(b, d + kIdBlockAddress), rex::Load32(b, d + kIssuedFence));
  });
  for (int i = 0; i < 3; ++i) Call(slots::D3DDevice_Swap, {device, 0, 0});
  SetFenceCompleter(nullptr);
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(ReadU32(device + kIssuedFence), 3u);
  EXPECT_EQ(ReadU32(device + kFrameCount), 3u);
}

// A swap waits, running the blocking check, until the GPU has reached the
// fence two frames back; a device whose waits skip the check does not wait.
uint8_t* g_gpu_base = nullptr;
uint32_t g_gpu_device = 0, g_checks = 0;
void check_completes_one_fence(rex::PPCRegister*, rex::PPCRegister*) {
  ++g_checks;
  const uint32_t id_block = rex::Load32(g_gpu_base, g_gpu_device + kIdBlockAddress);
  rex::Store32(g_gpu_base, id_block, rex::Load32(g_gpu_base, id_block) + 1);
}

TEST_F(D3DStandInTest, ASwapWaitsForTheFenceTwoFramesBack) {
  SetFenceCompleter([](uint8_t*, uint32_t) {});  // a GPU that only the check moves on
  const uint32_t id_block = ReadU32(device + kIdBlockAddress);
  ASSERT_NE(id_block, 0u);
  WriteU32(id_block, 0);
  for (int i = 0; i < 5; ++i) Call(slots::D3DDevice_Swap, {device, 0, 0});  // no check: no wait
  g_gpu_base = base(), g_gpu_device = device, g_checks = 0;
  SetGpuWaitHooks(check_completes_one_fence, nullptr);
  Call(slots::D3DDevice_Swap, {device, 0, 0});
  EXPECT_EQ(ReadU32(device + kIssuedFence), 6u);
  EXPECT_EQ(ReadU32(id_block), 4u);
  EXPECT_EQ(g_checks, 4u);
  WriteU8(device + kWaitFlags, kWaitsSkipHook);
  Call(slots::D3DDevice_Swap, {device, 0, 0});
  EXPECT_EQ(g_checks, 4u);
  SetGpuWaitHooks(nullptr, nullptr);
  SetFenceCompleter(nullptr);
}

// A fence the GPU never reaches is given up once more than four seconds of
// guest time pass in the wait (the check moves the clock a second a time),
// with a warning; the swap goes on.
uint64_t g_wait_ticks = 0;
uint32_t g_wait_checks = 0;
void check_moves_the_clock(rex::PPCRegister*, rex::PPCRegister*) {
  ++g_wait_checks;
  g_wait_ticks += rex::chrono::kGuestTicksPerSecond;
  // A wait that is never given up ends here, its count far past the cap's.
  if (g_wait_checks == 50) {
    const uint32_t id_block = rex::Load32(g_gpu_base, g_gpu_device + kIdBlockAddress);
    rex::Store32(g_gpu_base, id_block, rex::Load32(g_gpu_base, g_gpu_device + kIssuedFence));
  }
}

TEST_F(D3DStandInTest, AWaitThatNeverEndsIsGivenUpAfterFourSeconds) {
  SetFenceCompleter([](uint8_t*, uint32_t) {});  // a GPU that never moves on
  const uint32_t id_block = ReadU32(device + kIdBlockAddress);
  ASSERT_NE(id_block, 0u);
  WriteU32(id_block, 0);
  g_wait_ticks = 1000, g_wait_checks = 0;
  g_gpu_base = base(), g_gpu_device = device;
  rex::chrono::SetGuestTickSourceForTesting([] { return g_wait_ticks; });
  SetGpuWaitHooks(check_moves_the_clock, nullptr);
  tb::test::LogCapture log;
  for (int i = 0; i < 3; ++i) Call(slots::D3DDevice_Swap, {device, 0, 0});
  rex::chrono::SetGuestTickSourceForTesting({});
  SetGpuWaitHooks(nullptr, nullptr);
  SetFenceCompleter(nullptr);
  // Fences -1 and 0 are reached after one check each; fence 1 never is:
  // four seconds are not yet too long, the fifth check's are.
  EXPECT_EQ(g_wait_checks, 1u + 1u + 5u);
  EXPECT_TRUE(log.Contains("GPU wait for fence 1 given up after 4 s"));
  EXPECT_EQ(ReadU32(device + kFrameCount), 3u);
}

TEST_F(D3DStandInTest, CallsWithoutADeviceAreRefused) {
  tb::test::LogCapture log;
  EXPECT_EQ(Call(slots::D3DDevice_BeginVertices, {0, 4, 3, 12}).u32(), 0u);
  Call(slots::D3DDevice_SetRenderState_CullMode, {0, 2});
  EXPECT_TRUE(log.Contains("called without a device"));
  EXPECT_EQ(ReadU32(kModeControl), 0u);
}

// A setter called without a device writes nothing where a device record at
// address 0 would have its words.
TEST_F(D3DStandInTest, SettersWithoutADeviceLeaveTheBottomOfMemoryAlone) {
  constexpr uint32_t kData = 0x82F86000;
  for (uint32_t i = 0; i < 64; ++i) WriteU32(kData + 4 * i, std::bit_cast<uint32_t>(1.5f));
  for (uint32_t a = 0; a < kDeviceRecordSize; a += 4) WriteU32(a, 0x5A5A5A5A);
  const struct {
    const rex::GuestFunctionSlot& slot;
    std::initializer_list<uint64_t> args;
  } setters[] = {
      {slots::D3DDevice_SetVertexShaderConstantF, {0, 0, kData, 4}},
      {slots::D3DDevice_SetPixelShaderConstantF, {0, 0, kData, 4}},
      {slots::D3DDevice_SetVertexShaderConstantFN, {0, 0, kData, 4}},
      {slots::D3DDevice_SetPixelShaderConstantFN, {0, 0, kData, 4}},
      {slots::D3DDevice_SetPixelShaderConstantB, {0, 0, kData, 32}},
      {slots::D3DDevice_SetVertexShader, {0, 0x1234}},
      {slots::D3DDevice_SetPixelShader, {0, 0x1234}},
      {slots::D3DDevice_SetVertexDeclaration, {0, 0x1234}},
      {slots::D3DDevice_SetIndices, {0, 0x1234}},
      {slots::D3DDevice_SetStreamSource, {0, 0, 0x1234, 0, 12}},
      {slots::D3DDevice_SetRenderTarget, {0, 0, 0x1234}},
      {slots::D3DDevice_SetDepthStencilSurface, {0, 0x1234}},
      {slots::D3DDevice_SetViewport, {0, kData}},
      {slots::D3DCommandPacketWriter, {0, 0, 0, 4}},
  };
  for (const auto& s : setters) {
    EXPECT_EQ(Call(s.slot, s.args).u32(), 0u) << s.slot.name() << " answered a device word";
    for (uint32_t a = 0; a < kDeviceRecordSize; a += 4)
      ASSERT_EQ(ReadU32(a), 0x5A5A5A5Au) << s.slot.name() << " wrote at " << a;
  }
}

// Targets, the viewport and the counters keep their words of the record.
TEST_F(D3DStandInTest, TargetsViewportAndCountersKeepTheirWords) {
  Call(slots::D3DDevice_SetDepthStencilSurface, {device, 0x40600000});
  for (uint32_t target : {0u, 3u, 4u}) Call(slots::D3DDevice_SetRenderTarget, {device, target, 0x40610000 + target});
  EXPECT_EQ(ReadU32(device + kRenderTargets), 0x40610000u);
  EXPECT_EQ(ReadU32(device + kRenderTargets + 12), 0x40610003u);
  EXPECT_EQ(ReadU32(device + kDepthStencil), 0x40600000u) << "a fifth target is out of range";
  EXPECT_EQ(Call(slots::D3DDevice_GetDepthStencilSurface, {device}).u32(), 0x40600000u);
  EXPECT_EQ(Call(slots::D3DDevice_GetDepthStencilSurface, {0}).u32(), 0u);

  // The viewport's corner and size are whole numbers in the record, floats
  // in the device; the depth range goes as it is.
  constexpr uint32_t kIn = 0x40620000, kOut = 0x40620100;
  const uint32_t in[6] = {16, 24, 640, 360, std::bit_cast<uint32_t>(0.25f), std::bit_cast<uint32_t>(0.75f)};
  for (uint32_t i = 0; i < 6; ++i) WriteU32(kIn + 4 * i, in[i]);
  for (uint32_t i = 0; i < 7; ++i) WriteU32(kOut + 4 * i, 0x5A5A5A5A);
  Call(slots::D3DDevice_SetViewport, {device, kIn});
  EXPECT_EQ(ReadF32(device + kViewport), 16.0f);
  EXPECT_EQ(ReadF32(device + kViewport + 12), 360.0f);
  EXPECT_EQ(ReadF32(device + kViewport + 20), 0.75f);
  Call(slots::D3DDevice_GetViewport, {device, kOut});
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(ReadU32(kOut + 4 * i), in[i]) << i;
  EXPECT_EQ(ReadU32(kOut + 24), 0x5A5A5A5Au);
  Call(slots::D3DDevice_SetViewport, {device, 0});
  EXPECT_EQ(ReadF32(device + kViewport + 8), 640.0f);

  for (auto [slot, word] : {std::pair{&slots::D3DDevice_Resolve, kResolveCount},
                            std::pair{&slots::D3DDevice_EndTiling, kResolveCount},
                            std::pair{&slots::D3DDevice_Present, kFrameCount}}) {
    const uint32_t before = ReadU32(device + word);
    Call(*slot, {device});
    EXPECT_EQ(ReadU32(device + word), before + 1) << slot->name();
  }
}

TEST_F(D3DStandInTest, TargetsAndTheThunkReachTheSetter) {
  auto& setter = Double(slots::D3DDevice_SetRenderTarget);
  Call(slots::D3DDevice_SetRenderTargetThunk, {device, 0, 0x1234});
  EXPECT_EQ(setter.count(), 1u);
  EXPECT_EQ(setter.last().r[2], 0x1234u);
}

class D3DCompileTest : public D3DBench {
 protected:
  static constexpr uint32_t kText = 0x82F85000, kEntry = 0x82F86200, kProfile = 0x82F86010;
  static constexpr uint32_t kCode = 0x82F86100, kErrors = 0x82F86104;

  tb::test::CallResult Compile(const std::string& text, const std::string& profile,
                               const std::string& entry = "main") {
    WriteString(kText, text);
    WriteString(kEntry, entry);
    WriteString(kProfile, profile);
    const uint32_t sp = kStackBase + kStackSize - rex::kGuestStackTopReserve;
    WriteU32(sp + 84, kErrors);
    WriteU32(sp + 92, 0);
    return Call(slots::D3DXCompileShader, {kText, uint32_t(text.size()), 0, 0, kEntry, kProfile, 0, kCode});
  }
  uint32_t Method(uint32_t buffer, unsigned slot) {
    return Call(ReadU32(ReadU32(buffer) + 4 * slot), {buffer}).u32();
  }
};

TEST_F(D3DCompileTest, CompileAnswersAContainerAndKeepsTheText) {
  InstallFunctionTable();
  const std::string text = "float4 main(float4 p : POSITION) : POSITION { return p; }";
  EXPECT_EQ(Compile(text, "vs_3_0").u32(), 0u);
  const uint32_t buffer = ReadU32(kCode);
  ASSERT_NE(buffer, 0u);
  EXPECT_EQ(ReadU32(kErrors), 0u);
  const uint32_t code = Method(buffer, 3);
  EXPECT_EQ(ReadU32(code), 0x102A1101u);
  EXPECT_GE(ReadU32(code + 4), 36u);
  EXPECT_EQ(Method(buffer, 4), ReadU32(code + 4) + ReadU32(code + 8));
  EXPECT_EQ(CompiledSource(base(), code), text);
  // The container is what shader creation takes; the shader keeps a copy of
  // the code, as the buffer goes right after.
  const uint32_t shader = Call(slots::D3DDevice_CreateVertexShader, {code}).u32();
  EXPECT_GT(ReadU32(shader + 32), shader);
  EXPECT_EQ(ReadU32(shader + kVertexShaderContainer + 4), ReadU32(code + 4));
  const uint32_t heap = tb::sysheap::DefaultHeap(base());
  EXPECT_NE(tb::sysheap::BlockSize(base(), heap, code), 0xFFFFFFFFu);
  EXPECT_EQ(Method(buffer, 2), 0u);
  EXPECT_EQ(tb::sysheap::BlockSize(base(), heap, code), 0xFFFFFFFFu) << "the code was not freed";
  // A resource of no references is left as it is too.
  {
    constexpr uint32_t kSpentResource = 0x82F87200;
    WriteU32(kSpentResource, kVertexBufferResource | 0x10u);
    WriteU32(kSpentResource + 4, 0);
    tb::test::LogCapture log;
    EXPECT_EQ(Call(slots::D3DResource_Release, {kSpentResource}).u32(), 0u);
    EXPECT_EQ(ReadU32(kSpentResource + 4), 0u);
    EXPECT_TRUE(log.Contains("Release of resource 0x82f87200 that has no references"));
  }
  // A buffer of no references is left as it is: its count does not wrap.
  {
    constexpr uint32_t kSpent = 0x82F87000;
    WriteU32(kSpent + kBufferRefs, 0);
    WriteU32(kSpent + kBufferData, 0x82F87100);
    tb::test::LogCapture log;
    EXPECT_EQ(Call(slots::D3DXBuffer_Release, {kSpent}).u32(), 0u);
    EXPECT_EQ(ReadU32(kSpent + kBufferRefs), 0u);
    EXPECT_TRUE(log.Contains("Release of compile buffer 0x82f87000 that has no references"));
  }
  // The last release gives back the object as well as its data.
  EXPECT_EQ(Compile(text, "vs_3_0").u32(), 0u);
  EXPECT_EQ(ReadU32(kCode), buffer);
}

TEST_F(D3DCompileTest, FailuresAnswerAStatusAndAnErrorText) {
  InstallFunctionTable();
  tb::test::LogCapture log;
  struct Case {
    std::string text, profile, message;
  };
  const Case cases[] = {
      {"float4 other() : COLOR { return 0; }", "ps_3_0", "entry point 'main' not found"},
      {"float4 main() : COLOR { return 0; }", "gs_4_0", "unknown profile 'gs_4_0'"},
      {"float4 mainly() : COLOR { return 0; }", "ps_3_0", "entry point 'main' not found"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Compile(c.text, c.profile).u32(), 0x80004005u);
    EXPECT_EQ(ReadU32(kCode), 0u);
    const uint32_t errors = ReadU32(kErrors);
    ASSERT_NE(errors, 0u);
    EXPECT_EQ(ReadString(Method(errors, 3)), c.message);
    EXPECT_EQ(Method(errors, 2), 0u);
  }
  EXPECT_TRUE(log.Contains("Shader compile failed"));
}

// An entry point's name is read up to 256 characters: a longer one is cut
// there and so names no function of the text.
TEST_F(D3DCompileTest, EntryPointNamesAreReadUpTo256Characters) {
  InstallFunctionTable();
  for (size_t length : {256u, 257u}) {
    SCOPED_TRACE(length);
    const std::string name(length, 'f');
    const uint32_t status = Compile("float4 " + name + "() : COLOR { return 0; }", "ps_3_0", name).u32();
    if (length == 256) {
      EXPECT_EQ(status, 0u);
      EXPECT_NE(ReadU32(kCode), 0u);
    } else {
      EXPECT_EQ(status, 0x80004005u);
      EXPECT_EQ(ReadString(Method(ReadU32(kErrors), 3)), "entry point '" + std::string(256, 'f') + "' not found");
    }
  }
}

// With physical memory taken up the compile has nowhere to put its code: it
// fails with the status and writes no code word.
TEST_F(D3DCompileTest, ACompileWithoutMemoryForItsCodeFails) {
  InstallFunctionTable();
  tb::test::LogCapture log;
  const std::vector<uint32_t> taken = take_all_memory(base());
  WriteU32(kCode, 0xDEADBEEF);
  EXPECT_EQ(Compile("float4 main(float4 p : POSITION) : POSITION { return p; }", "vs_3_0").u32(), 0x80004005u);
  EXPECT_EQ(ReadU32(kCode), 0u);
  EXPECT_TRUE(log.Contains("out of guest memory"));
  for (uint32_t block : taken) tb::physmem::Free(base(), block);
}

// A long run keeps the latest calls and draws only: at twice the limit the
// older half goes, the newest entry stays last.
TEST(D3DStandInLog, KeepsTheLatestCallsAndDrawsOnly) {
  ResetStandIn();
  rex::PPCContext ctx{};
  const size_t total = 2 * kStandInLogLimit + 1;
  for (size_t i = 0; i < total; ++i) {
    if (i == total - 1) {  // twice the limit is still kept whole
      ASSERT_EQ(CallLog().size(), 2 * kStandInLogLimit);
      EXPECT_EQ(CallLog().front().r[0], 0u);
      ASSERT_EQ(Draws().size(), 2 * kStandInLogLimit);
    }
    ctx.r3.u64 = i;
    LogCall("Call", ctx);
    RecordDraw({"up", 0, static_cast<uint32_t>(i), 0, 0});
  }
  ASSERT_EQ(CallLog().size(), kStandInLogLimit + 1);
  EXPECT_EQ(CallLog().front().r[0], kStandInLogLimit);
  EXPECT_EQ(CallLog().back().r[0], total - 1);
  ASSERT_EQ(Draws().size(), kStandInLogLimit + 1);
  EXPECT_EQ(Draws().back().count, total - 1);
  ResetStandIn();
}

}  // namespace
