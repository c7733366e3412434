// Accessors of the current player's view words and floats. Each reads the
// current player afresh; callers guarantee there is one.
#include "core_view/view.h"

namespace {

using namespace tb;

// The two overloads let get_word read plain words and matrix pointers alike; for a pointer the
// answer is the guest address, not the matrix contents.
uint32_t word_of(const be<uint32_t>& w) { return w; }
uint32_t word_of(const guest_ptr<Matrix4x4>& w) { return w.get(); }

// Field is deduced from the member pointer, so one template stores both kinds of word. Nothing
// else in the block is updated, which is why words with a saved predecessor have setters of their
// own below.
template <typename Field>
void set_word(PPCContext& ctx, uint8_t* base, uint32_t arg1, Field PlayerViewBlock::*field) {
  CurrentPlayerView(base).*field = arg1;
}
template <typename Field>
uint32_t get_word(PPCContext& ctx, uint8_t* base, Field PlayerViewBlock::*field) {
  return word_of(CurrentPlayerView(base).*field);
}
// Widening the stored float to double is exact, so the caller gets the same value in f1.
double get_float(PPCContext& ctx, uint8_t* base, be<float> PlayerViewBlock::*field) {
  return CurrentPlayerView(base).*field;
}

}  // namespace

// The numbers in these names are byte offsets from the start of the player record, not of the view
// block: 4476 less the block's 4424 is offset 52 in PlayerViewBlock.
TB_GUEST_SIGNED_FUNCTION(CurrentPlayerSetWord4476,
                         uint32_t arg1) { set_word(ctx, base, arg1, &PlayerViewBlock::word4476); }
TB_GUEST_SIGNED_FUNCTION(CurrentPlayerWord4476) { return get_word(ctx, base, &PlayerViewBlock::word4476); }
TB_GUEST_SIGNED_FUNCTION(CurrentPlayerSetWord4480,
                         uint32_t arg1) { set_word(ctx, base, arg1, &PlayerViewBlock::word4480); }
TB_GUEST_SIGNED_FUNCTION(CurrentPlayerWord4480) { return get_word(ctx, base, &PlayerViewBlock::word4480); }
// Only the matrix address is stored, so later changes to that matrix show through this word.
TB_GUEST_SIGNED_FUNCTION(CurrentPlayerSetWord4496,
                         uint32_t arg1) { set_word(ctx, base, arg1, &PlayerViewBlock::projection); }
TB_GUEST_SIGNED_FUNCTION(CurrentPlayerWord4496) { return get_word(ctx, base, &PlayerViewBlock::projection); }
TB_GUEST_SIGNED_FUNCTION(CurrentPlayerSetWord4504,
                         uint32_t arg1) { set_word(ctx, base, arg1, &PlayerViewBlock::word4504); }
TB_GUEST_SIGNED_FUNCTION(CurrentPlayerWord4504) { return get_word(ctx, base, &PlayerViewBlock::word4504); }
TB_GUEST_SIGNED_FUNCTION(CurrentPlayerWord4484) { return get_word(ctx, base, &PlayerViewBlock::word4484); }
TB_GUEST_SIGNED_FUNCTION(CurrentPlayerSetWord4500, uint32_t arg1) {
  set_word(ctx, base, arg1, &PlayerViewBlock::projection_copy);
}
TB_GUEST_SIGNED_FUNCTION(CurrentPlayerWord4500) { return get_word(ctx, base, &PlayerViewBlock::projection_copy); }
TB_GUEST_SIGNED_FUNCTION(CurrentPlayerWord4492) { return get_word(ctx, base, &PlayerViewBlock::camera); }
// Gives the camera word that the latest CurrentPlayerSetWord4492 replaced.
TB_GUEST_SIGNED_FUNCTION(CurrentPlayerWord4512) { return get_word(ctx, base, &PlayerViewBlock::previous_camera); }

// These two keep the word they replace, so a pass can put it back.
TB_GUEST_SIGNED_FUNCTION(CurrentPlayerSetWord4484, uint32_t arg1) {
  auto& view = CurrentPlayerView(base);
  // The old word must be saved before the next line overwrites it. Only one step is kept: setting
  // A, B and then C leaves C current and B saved, so nested passes need their own copy of A.
  view.previous_word4484 = view.word4484;
  view.word4484 = arg1;
}
TB_GUEST_SIGNED_FUNCTION(CurrentPlayerSetWord4492, uint32_t arg1) {
  auto& view = CurrentPlayerView(base);
  // Putting a camera back through this setter also moves the saved word: from A, setting B leaves
  // B current and A saved, and setting A again leaves A current and B saved.
  view.previous_camera = view.camera.get();
  view.camera = arg1;
}

// Derived by RecalcPlayerViewScales, so after a new lens or extent this still gives the old ratio
// until that routine has run.
TB_GUEST_SIGNED_FUNCTION(CurrentPlayerFloat4524) { return get_float(ctx, base, &PlayerViewBlock::zoom_ratio); }
TB_GUEST_SIGNED_FUNCTION(CurrentPlayerFloat4424) { return get_float(ctx, base, &PlayerViewBlock::extent_width); }
TB_GUEST_SIGNED_FUNCTION(CurrentPlayerFloat4428) { return get_float(ctx, base, &PlayerViewBlock::extent_height); }
// The origin is returned as last stored; no recalculation stands between its setter and this
// getter.
TB_GUEST_SIGNED_FUNCTION(CurrentPlayerFloat4432) { return get_float(ctx, base, &PlayerViewBlock::origin_x); }
TB_GUEST_SIGNED_FUNCTION(CurrentPlayerFloat4436) { return get_float(ctx, base, &PlayerViewBlock::origin_y); }
TB_GUEST_SIGNED_FUNCTION(CurrentPlayerFloat4448) { return get_float(ctx, base, &PlayerViewBlock::aspect_ratio); }
