// The scene layer's start-up registration, the two resolvers that hand it
// the game's named draw callbacks, those callbacks, the default texture set,
// the scene's pixel-shader vectors and the part drawer.
#include <cstring>

#include "console_d3d/console_d3d.h"
#include "consolelib/crt.h"
#include "tb_pch/math_types.h"
#include "core_matrix4/matrix4.h"
#include "core_scratch/thread_scratch.h"
#include "core_vector/vector.h"
#include "game_audio/game_audio.h"
#include "game_resource_startup/resource_startup.h"
#include "render_device/render_device.h"
#include "render_draw/front_end_textures.h"
#include "render_draw/render_draw.h"
#include "render_draw/scene_layer.h"
#include "render_front/render_front.h"
#include "scene/scene.h"
#include "scene/scene_globals.h"
#include "tb_pch/guest_calls.h"
#include "image_constants.h"

namespace {

using namespace tb;


constexpr uint32_t kSceneVectorA = 0x82F0E7EC;
constexpr uint32_t kSceneVectorB = 0x82F0E7FC;
constexpr uint32_t kSceneDirection = 0x82F0E80C;
constexpr uint32_t kInverseSizes = 0x82F0EC48;  // two i32
constexpr uint32_t kSceneBlockCapacity = 100;
// A zero word means no override. FillDefaultTextureSet reads the words at byte offsets 0, 4, 8,
// 16, 20 and 24; the one at 12 serves SceneCallbackBindTexture.
constexpr uint32_t kTextureOverrides = 0x82F0ECD8;  // seven words
// A float that moves on with each call of SceneCallbackPhaseConstants, so the number of calls sets
// its pace, not elapsed time.
constexpr uint32_t kPhase = 0x82F0ECF4;
constexpr uint32_t kSceneScratch = 0x82F0ED00;
constexpr uint32_t kSceneScratchSize = 64000;

// Names of the image the resolvers compare with, and the miss message.
constexpr uint32_t kNameNoBlend = 0x82003210;
constexpr uint32_t kNameDepthOff = 0x820031F8;
constexpr uint32_t kNameBindTexture = 0x820031E0;
constexpr uint32_t kNamePhase = 0x820031D4;
constexpr uint32_t kNameViewRect = 0x8200323C;
constexpr uint32_t kNameInverseSize = 0x8200321C;
constexpr uint32_t kUnknownCallbackFormat = 0x820031B8;

// Pixel-shader constants c196..c198 in the device's copy, and the dirty bit
// of their four-register group.
constexpr uint32_t kDevicePixelC196 = 0x23C0;
// Byte offset of a 64-bit mask in the device, not a bit number.
constexpr uint32_t kDevicePixelDirty = 8;
// Groups count down from bit 63: register 196 is in group 196 / 4 = 49, and 63 - 49 = 14. Group 49
// covers c196 to c199, so one bit serves all three vectors.
constexpr uint64_t kPixelC196Group = uint64_t{1} << 14;

// Exact, case-sensitive match of two zero-terminated guest strings. A prefix does not match: "ab"
// against "abc" fails at the third byte, where 0 meets "c".
bool same_name(const uint8_t* base, uint32_t a, uint32_t b) {
  for (;; ++a, ++b) {
    const uint8_t x = Load8(base, a);
    if (x != Load8(base, b)) return false;
    if (x == 0) return true;
  }
}

uint32_t device(const uint8_t* base) { return Load32(base, kRenderDeviceWord); }

// Writes straight into the device's copy of the constants, so the dirty bit has to be set here as
// well. `reg` counts from c196; 4 or more would fall outside the group that bit covers.
void upload(uint8_t* base, uint32_t reg, uint32_t vector) {
  const uint32_t d = device(base);
  for (uint32_t k = 0; k < 4; ++k) Store32(base, d + kDevicePixelC196 + 16 * reg + 4 * k, Load32(base, vector + 4 * k));
  // OR keeps the groups that are already waiting.
  Store64(base, d + kDevicePixelDirty, Load64(base, d + kDevicePixelDirty) | kPixelC196Group);
}

void set4(PPCContext& ctx, uint8_t* base, uint32_t dst, float x, float y, float z, float w) {
  slots::Vec4Set.Call(ctx, base, dst, x, y, z, w);
}

// Copies `count` bytes of a four-float vector to dst + offset.
void hand_out(uint8_t* base, uint32_t dst, uint32_t offset, uint32_t count, const float (&v)[4]) {
  // Built byte by byte because guest memory is big-endian whatever the host is: 1.0f, bits
  // 0x3F800000, becomes 3F 80 00 00.
  uint8_t bytes[16];
  for (uint32_t k = 0; k < 4; ++k) {
    uint32_t bits;
    std::memcpy(&bits, &v[k], 4);
    for (uint32_t j = 0; j < 4; ++j) bytes[4 * k + j] = static_cast<uint8_t>(bits >> (24 - 8 * j));
  }
  // `offset` moves only the destination; the source always starts at the first float. A count of 8
  // hands out the first two floats, and anything above 16 is cut to 16.
  std::memcpy(base + dst + offset, bytes, count < 16 ? count : 16);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(InitSceneLayer) {
  slots::InitSceneDrawing.Call(ctx, base);
  slots::SharedEmptyRoutine.Call(ctx, base);
  // The context comes back through a guest address, so the result word must lie on the guest stack
  // and not in a host variable.
  GuestFrame context_word(ctx, 16);
  slots::GetDrawContext.Call(ctx, base, context_word.locals());
  const uint32_t context = Load32(base, context_word.locals());
  slots::SetDrawVariant.Call(ctx, base, context, kSceneBlockCapacity);
  // The resolvers and the texture-set filler are registered as guest addresses, because the scene
  // layer calls them back later by address.
  slots::SceneGlobalSetE.Call(ctx, base, slots::ResolveSceneCallbackA.guest_address());
  slots::SceneGlobalSetF.Call(ctx, base, slots::ResolveSceneCallbackB.guest_address());
  slots::StoreWordAt8.Call(ctx, base, context, kSceneBlock);
  slots::SceneGlobalSetD.Call(ctx, base, slots::FillDefaultTextureSet.guest_address());
  slots::InitSceneShaderVectors.Call(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(InitSceneShaderVectors) {
  const float k0 = ImageFloat(base, kConstA80), k1 = ImageFloat(base, kConstAD8);
  set4(ctx, base, kSceneVectorA, k1, k1, k1, k0);
  set4(ctx, base, kSceneVectorB, k0, k0, k0, k0);
  // The upload multiplies by the same minus one, so this z reaches the shader as plus one.
  set4(ctx, base, kSceneDirection, k0, k0, ImageFloat(base, kImageMinusOne), k0);
  slots::UploadSceneShaderVectors.Call(ctx, base, 0u);
}

// Puts vector A in c196, vector B in c197 and the reversed direction in c198. The result is worked
// out in the frame, so the stored direction stays unchanged and repeated calls do not build on
// each other.
TB_GUEST_SIGNED_FUNCTION(UploadSceneShaderVectors, uint32_t matrix) {
  GuestFrame frame(ctx, 16);
  const uint32_t d = frame.locals();
  slots::Vec4Scale.Call(ctx, base, kSceneDirection, d, ImageFloat(base, kImageMinusOne));
  if (matrix != 0) {
    // Only the direction goes through the matrix. It is normalised afterwards because a matrix
    // with scale would change its length; with matrix 0 both steps are skipped.
    slots::Matrix4TransformNormal.Call(ctx, base, matrix, d, d);
    slots::Vec4Normalise.Call(ctx, base, d, d);
  }
  upload(base, 0, kSceneVectorA);
  upload(base, 1, kSceneVectorB);
  upload(base, 2, d);
}

TB_GUEST_SIGNED_FUNCTION(ResolveSceneCallbackA, uint32_t name, uint32_t out) {
  const std::pair<uint32_t, uint32_t> known[] = {
      {kNameNoBlend, slots::SceneCallbackNoBlend.guest_address()},
      {kNameDepthOff, slots::DepthOffPassState.guest_address()},
      {kNameBindTexture, slots::SceneCallbackBindTexture.guest_address()},
      {kNamePhase, slots::SceneCallbackPhaseConstants.guest_address()}};
  for (const auto& [n, routine] : known) {
    if (same_name(base, name, n)) {
      Store32(base, out, routine);
      return;
    }
  }
  CallGuest(ctx, base, slots::CrtDebugPrint, {kUnknownCallbackFormat, name});
  // The scene layer calls whatever it is handed: an unknown name gets the
  // routine that does nothing.
  Store32(base, out, slots::SharedEmptyRoutine.guest_address());
}

TB_GUEST_SIGNED_FUNCTION(ResolveSceneCallbackB, uint32_t name, uint32_t out) {
  if (same_name(base, name, kNameViewRect)) {
    Store32(base, out, slots::SceneCallbackViewRect.guest_address());
  } else if (same_name(base, name, kNameInverseSize)) {
    Store32(base, out, slots::SceneCallbackInverseSize.guest_address());
  } else {
    // Unlike resolver A, this one prints no message for a name it does not know but passes it on.
    slots::ResolveDefaultCallback.Call(ctx, base, name, out);
  }
  // Runs after all three branches, but only a zero is replaced: any other value left in the result
  // word stands.
  if (Load32(base, out) == 0) Store32(base, out, slots::SharedEmptyRoutine.guest_address());
}

TB_GUEST_SIGNED_FUNCTION(FillDefaultTextureSet, uint32_t, uint32_t set) {
  // The default textures come back through a result word.
  GuestFrame frame(ctx, 16);
  const uint32_t word = frame.locals();
  const auto fallback_texture = [&](const SignedGuestSlot<GuestFn<void(uint32_t)>>& fallback) {
    // Cleared first, so a getter that writes nothing yields 0 and not the texture of the previous
    // call.
    Store32(base, word, 0);
    fallback.Call(ctx, base, word);
    return Load32(base, word);
  };
  const auto slot = [&](uint32_t offset, uint32_t override_word, const SignedGuestSlot<GuestFn<void(uint32_t)>>& fallback) {
    // The getter runs only when the override word is zero.
    const uint32_t o = Load32(base, kTextureOverrides + override_word);
    Store32(base, set + offset, o != 0 ? o : fallback_texture(fallback));
  };
  slot(48, 16, slots::SceneGlobalGetB);
  slot(52, 20, slots::SceneGlobalGetB);
  slot(4, 24, slots::SceneGlobalGetB);
  slot(40, 0, slots::SceneGlobalGetC);
  slot(44, 4, slots::SceneGlobalGetC);
  slot(8, 8, slots::SceneGlobalGetA);
  // Fields 8 and 12 share one override word.
  slot(12, 8, slots::SceneGlobalGetA);
  // Field 20 has no override word: it takes what CopyRenderWord leaves there, and the getter's
  // texture if that is zero.
  slots::CopyRenderWord.Call(ctx, base, set + 20);
  if (Load32(base, set + 20) == 0) Store32(base, set + 20, fallback_texture(slots::SceneGlobalGetA));
  const uint32_t record = slots::PickAlternateOrDefault.Call(ctx, base, kPostOverlayTextures);
  slots::GetTextureResource.Call(ctx, base, record, set + 108);
}

TB_GUEST_SIGNED_FUNCTION(SceneCallbackNoBlend) {
  // DrawModelPartThroughScene sets alpha blending again for each part, but does not touch the
  // alpha test.
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_AlphaBlendEnable, {device(base), 0});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_AlphaTestEnable, {device(base), 0});
}

TB_GUEST_SIGNED_FUNCTION(SceneCallbackPhaseConstants, uint32_t object, uint32_t arg2) {
  // `arg2` is the address of a word that holds the record's address, hence the extra load.
  const uint32_t r = Load32(base, arg2);
  const float phase = LoadF32(base, kPhase) + ImageFloat(base, kConst19B0);
  StoreF32(base, kPhase, phase);
  const uint32_t i = slots::GetDrawPassIndex.Call(ctx, base, object);
  // The phase is the first of the sixteen floats sent below; the other fifteen go out as the
  // record holds them.
  StoreF32(base, r + 4, phase);
  Store32(base, r + 0x138, r + 0x13C);
  // Each draw pass has a 48-byte entry that starts with its register number: pass 2 reads r +
  // 0x13C + 96 = r + 0x19C.
  const uint32_t reg = Load32(base, r + 0x13C + 48 * i);
  // Four registers from `reg`: the groups of four they fall in, counted from
  // the mask's top bit.
  uint64_t mask = 0;
  // Registers that are not a multiple of four touch two groups: reg 6 covers 6 to 9, groups 1 and
  // 2, so bits 62 and 61 are set.
  for (uint32_t k = reg; k < reg + 4; ++k) mask |= uint64_t{1} << (63 - (k / 4) % 64);
  ctx.r7.u64 = mask;  // the whole 64-bit mask in one register
  CallGuest(ctx, base, slots::D3DDevice_SetVertexShaderConstantFN, {device(base), reg, r + 4, 4});
}

TB_GUEST_SIGNED_FUNCTION(SceneCallbackBindTexture, uint32_t, uint32_t binding) {
  const uint32_t sampler = Load16(base, binding + 8);
  uint32_t t = 0;
  // Kind 2 looks its texture up by key, then tries the override word at 12. Other kinds, and a
  // kind 2 that still has zero, take the default from SceneGlobalGetA.
  if (Load16(base, binding + 10) == 2) {
    GuestFrame frame(ctx, 16);
    Store32(base, frame.locals(), 0);
    slots::FindKeyedTexture.Call(ctx, base, Load32(base, binding), frame.locals());
    t = Load32(base, frame.locals());
    if (t == 0) t = Load32(base, kTextureOverrides + 12);
  }
  if (t == 0) {
    GuestFrame frame(ctx, 16);
    Store32(base, frame.locals(), 0);
    slots::SceneGlobalGetA.Call(ctx, base, frame.locals());
    t = Load32(base, frame.locals());
  }
  // The mask counts samplers from the top bit: sampler 0 gives 0x80000000, sampler 3 gives
  // 0x10000000. The shift needs a sampler of at most 31.
  CallGuest(ctx, base, slots::D3DDevice_SetTexture, {device(base), sampler, t, 1u << (31 - sampler)});
}

TB_GUEST_SIGNED_FUNCTION(SceneCallbackViewRect, uint32_t, uint32_t dst, uint32_t offset, uint32_t count) {
  const float k0 = ImageFloat(base, kConstA80), k1 = ImageFloat(base, kConstAD8);
  // Layout: buffer address at 0, screen size at 8 and 12, the two float pairs from 16 to 31.
  GuestFrame frame(ctx, 32);
  const uint32_t l = frame.locals();
  Store32(base, l, 0);
  slots::GetThreadScratchBuffer.Call(ctx, base, l);
  const uint32_t b = Load32(base, l);
  // Handed out unchanged when the thread has no scratch buffer.
  float v[4] = {k1, k1, k0, k0};
  if (b != 0) {
    slots::GetScreenSize.Call(ctx, base, l + 8, l + 12);
    const float s1 = static_cast<float>(static_cast<int32_t>(Load32(base, l + 8)));
    const float s2 = static_cast<float>(static_cast<int32_t>(Load32(base, l + 12)));
    slots::ThreadScratchFloats236.Call(ctx, base, b, l + 16, l + 20);
    slots::ThreadScratchFloats228.Call(ctx, base, b, l + 24, l + 28);
    // Pixels become fractions of the screen: 640 on a 1280-wide screen gives half of k1. The
    // quotient is taken first, which can round differently from dividing the value directly.
    v[0] = LoadF32(base, l + 16) * (k1 / s1);
    v[1] = LoadF32(base, l + 20) * (k1 / s2);
    v[2] = LoadF32(base, l + 24) * (k1 / s1);
    v[3] = LoadF32(base, l + 28) * (k1 / s2);
  }
  hand_out(base, dst, offset, count, v);
}

TB_GUEST_SIGNED_FUNCTION(SceneCallbackInverseSize, uint32_t, uint32_t dst, uint32_t offset, uint32_t count) {
  const float k0 = ImageFloat(base, kConstA80), k1 = ImageFloat(base, kConstAD8);
  // The words are used in reverse order: 720 then 1280 in memory gives k1 / 1280 first and k1 /
  // 720 second.
  const float v[4] = {k1 / static_cast<float>(static_cast<int32_t>(Load32(base, kInverseSizes + 4))),
                      k1 / static_cast<float>(static_cast<int32_t>(Load32(base, kInverseSizes))), k0, k0};
  hand_out(base, dst, offset, count, v);
}

TB_GUEST_SIGNED_FUNCTION(DrawModelPartThroughScene, uint32_t part, uint64_t flags, uint64_t extra) {
  // Any of bits 1, 3 and 5 makes the part translucent, which turns blending on and depth writes
  // off: flags 0x08 does, 0x14 does not.
  const bool translucent = (flags & 0x2A) != 0;
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_ZWriteEnable, {device(base), translucent ? 0u : 1u});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_AlphaBlendEnable, {device(base), translucent ? 1u : 0u});
  slots::SceneParamsApply.Call(ctx, base, part);
  GuestFrame context_word(ctx, 16);
  slots::GetDrawContext.Call(ctx, base, context_word.locals());
  const uint32_t context = Load32(base, context_word.locals());
  slots::SetPaletteBuffers.Call(ctx, base, context, kSceneScratch, kSceneScratchSize);
  // The two 64-bit words go on whole.
  ctx.r3.u64 = context;
  // The argument registers are filled after the last helper call, since each call passes its own
  // arguments through them.
  ctx.r4.u64 = part;
  ctx.r5.u64 = flags;
  ctx.r6.u64 = extra;
  // The address is read from its word at every draw, so changing that word changes the drawer from
  // the next part on.
  rex::CallIndirect(ctx, base, Load32(base, draw::kPartDrawRoutine));
}
