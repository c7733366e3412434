// Setters of the scene parameter block and the text matrix's accessors.
#include "core_matrix4/matrix4.h"
#include "render_front/render_front.h"
#include "scene/scene.h"
#include "render_front/frame_words.h"

namespace {

using namespace tb;

constexpr uint32_t kRenderWord = 0x82F0E790;

}  // namespace

TB_GUEST_FUNCTION(SceneParamsSetA) {
  // The two floats stay in f1 and f2; the block goes in r3.
  ctx.r3.u64 = kSceneParamWord;
  TB_CALL(StoreFloatPairAt12);
}

TB_GUEST_FUNCTION(SceneParamsSetColour) {
  CallGuest(ctx, base, slots::StoreColourBytes,
            {kSceneParamWord, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32});
}

TB_GUEST_FUNCTION(SceneParamsSetC) {
  slots::StoreWordAt4.Call(ctx, base, kSceneParamWord, ctx.r3.u32);
}

TB_GUEST_FUNCTION(SceneParamsApply) {
  ctx.r3.u64 = CallGuest(ctx, base, slots::UploadSceneParamConstants, {kSceneParamWord, ctx.r3.u32});
}

TB_GUEST_FUNCTION(StoreTextMatrix) {
  CallGuest(ctx, base, slots::Matrix4Copy, {ctx.r3.u32, kTextMatrix});
}

TB_GUEST_FUNCTION(TextMatrixAddress) { ctx.r3.u64 = kTextMatrix; }

TB_GUEST_FUNCTION(CopyRenderWord) { Store32(base, ctx.r3.u32, Load32(base, kRenderWord)); }

TB_GUEST_SIGNED_FUNCTION(SceneParamsReset, uint32_t flag) {
  const uint32_t word = Load32(base, kSceneParamWord);
  Store32(base, kSceneParamWord, (word & 0x7FFFFFFFu) | ((flag & 1u) << 31));
}

TB_GUEST_SIGNED_FUNCTION(SetGameWord0480, uint32_t word) {
  Store32(base, kGameWord0480, word);
  return word;
}
