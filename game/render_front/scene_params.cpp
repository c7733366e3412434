// Setters of the scene parameter block and the text matrix's accessors.
#include "core_matrix4/matrix4.h"
#include "render_front/render_front.h"
#include "scene/scene.h"
#include "render_front/frame_words.h"

namespace {

using namespace tb;

// Passes scene settings to helpers that work on one parameter block at a fixed guest address, and
// gives access to the shared text matrix. The setters change the block in place, and
// SceneParamsApply hands it to the upload call.
constexpr uint32_t kRenderWord = 0x82F0E790;

}  // namespace

TB_GUEST_FUNCTION(SceneParamsSetA) {
  // The two floats stay in f1 and f2; the block goes in r3.
  ctx.r3.u64 = kSceneParamWord;
  TB_CALL(StoreFloatPairAt12);
}

TB_GUEST_SIGNED_FUNCTION(SceneParamsSetColour, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4) {
  slots::StoreColourBytes.Call(ctx, base, kSceneParamWord, arg1, arg2, arg3, arg4);
}

TB_GUEST_SIGNED_FUNCTION(SceneParamsSetC, uint32_t arg1) {
  slots::StoreWordAt4.Call(ctx, base, kSceneParamWord, arg1);
}

TB_GUEST_SIGNED_FUNCTION(SceneParamsApply, uint32_t arg1) {
  slots::UploadSceneParamConstants.Call(ctx, base, kSceneParamWord, arg1);
}

TB_GUEST_SIGNED_FUNCTION(StoreTextMatrix, uint32_t arg1) {
  // Source first, destination second: the caller's matrix is copied over the shared one that
  // TextMatrixAddress returns.
  slots::Matrix4Copy.Call(ctx, base, arg1, kTextMatrix);
}

TB_GUEST_SIGNED_FUNCTION(TextMatrixAddress) { return kTextMatrix; }

TB_GUEST_SIGNED_FUNCTION(CopyRenderWord, uint32_t arg1) { Store32(base, arg1, Load32(base, kRenderWord)); }

TB_GUEST_SIGNED_FUNCTION(SceneParamsReset, uint32_t flag) {
  const uint32_t word = Load32(base, kSceneParamWord);
  // Only the top bit changes and only bit 0 of flag counts: word 5 becomes 0x80000005 with flag 1
  // and stays 5 with flag 2.
  Store32(base, kSceneParamWord, (word & 0x7FFFFFFFu) | ((flag & 1u) << 31));
}

TB_GUEST_SIGNED_FUNCTION(SetGameWord0480, uint32_t word) {
  Store32(base, kGameWord0480, word);
  return word;
}
