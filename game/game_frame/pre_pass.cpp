// The player-views pre-pass: for each present player's view, the placed
// objects and the other bodies are drawn with stencil writes on, and every
// visited thing keeps the pre-pass byte that the scene pass then reads.
#include "core_view/view.h"
#include "active_objects/active_objects.h"
#include "active_objects/world_list.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "render_models/render_models.h"
#include "game_frame/frame_steps.h"
#include "game_frame/game_frame.h"
#include "player_control/player_control.h"
#include "player_control/view_setup.h"
#include "player_control/body_frame.h"
#include "render_draw/render_draw.h"
#include "render_immediate/render_immediate.h"
#include "world_records/world_records.h"
#include "stage_objects/object_records.h"
#include "players/player_record.h"
#include "characters/characters.h"
#include "game_menus/player_table.h"
#include "stage_words/game_state_words.h"

namespace {

using namespace tb;
// Walks the active list from its tail once per present player, with that player selected and the
// matching viewport applied, and draws the things of the handled kinds. The fade byte of a thing
// is written again for each view, and the value kNotInPrePass ends the work on it for that view.
// The update routines run with a flag bit set in the owner's words, cleared straight after the
// call. Stencil writes are switched on before the first view, and the scene textures are resolved
// once after the last.
void set_word_bit(uint8_t* base, uint32_t address, uint32_t bit, bool on) {
  const uint32_t word = Load32(base, address);
  Store32(base, address, on ? word | bit : word & ~bit);
}

// Objects (kinds 1, 2 and 4) are updated without their movement step and
// drawn node by node.
void draw_object(PPCContext& ctx, uint8_t* base, uint32_t thing) {
  const uint8_t value =
      static_cast<uint8_t>(slots::PlacedObjectFadeLevel.Call(ctx, base, thing));
  auto& t = View<PositionRecord>(base, thing);
  // Stored before the test below, so a thing that is not drawn here still carries its value for
  // the scene pass.
  t.fade = value;
  if (value == kNotInPrePass) return;
  const uint32_t owner = t.owner;
  set_word_bit(base, owner + kOwnerObjectFlags, kObjectHeldStill, true);
  slots::UpdateActiveObject.Call(ctx, base, thing);
  set_word_bit(base, owner + kOwnerObjectFlags, kObjectHeldStill, false);
  slots::DrawPlacedObject.Call(ctx, base, thing, 0u, 1u);
}

// Bodies of characters (kind 3) and players (kind 6); the viewer's own body
// is never drawn in its own view.
void draw_body(PPCContext& ctx, uint8_t* base, uint32_t thing, uint8_t kind) {
  auto& t = View<PositionRecord>(base, thing);
  const uint32_t owner = t.owner;
  // Without an owner there is no character record to read, and the fade byte keeps its earlier
  // value.
  if (owner == 0) return;
  auto& character = View<CharacterRecord>(base, owner);
  const uint8_t value = character.draw_alpha;
  t.fade = value;
  if (value == kNotInPrePass) return;
  if (character.flags20 & kBodyNotDrawn) return;
  // The fade byte is already stored at this point, so the viewer's own body and the bodies not
  // drawn still carry their draw_alpha.
  if (static_cast<uint32_t>(slots::FindPlayerIndexByObject.Call(ctx, base, thing)) ==
      static_cast<uint32_t>(slots::GetCurrentPlayerIndex.Call(ctx, base)))
    return;
  if (kind == 6) {
    // Players get the draw bit here and so reach the test below with it, unless the frame update
    // clears it. Characters of kind 3 are drawn only if the bit was set beforehand.
    t.flags = t.flags | 2;
    set_word_bit(base, owner + kOwnerBodyFlags, kBodyFrameUpdate, true);
    slots::PlayerBodyFrameUpdate.Call(ctx, base, thing);
    set_word_bit(base, owner + kOwnerBodyFlags, kBodyFrameUpdate, false);
  }
  if (t.flags & 2)
    slots::DrawModelInstancePasses.Call(ctx, base, thing, 0u, value, 1u, 0u, 0u);
  // The attached thing leads to its owner, and that object record to the model. It is drawn with
  // the body's own value, so both fade alike, and it does not depend on the draw bit tested above.
  const uint32_t attached = Load32(base, owner + kOwnerAttached);
  if (attached != 0) {
    const uint32_t model = View<ObjectRecord>(base, View<PositionRecord>(base, attached).owner).model;
    slots::DrawModelDefault.Call(ctx, base, model, 0u, value, 0u);
  }
}

}  // namespace

// Takes the guest address of a player record, not a player index. The setters only prepare the
// values, so the apply call has to come last.
void tb::ApplyPlayerViewport(PPCContext& ctx, uint8_t* base, uint32_t player) {
  const auto& p = View<PlayerRecord>(base, player);
  slots::ViewportSetExtent.Call(ctx, base, p.view_width.get(), p.view_height.get());
  slots::ViewportSetOrigin.Call(ctx, base, p.view_left.get(), p.view_top.get());
  slots::ViewportSetFloat8.Call(ctx, base, static_cast<float>(p.view_angle));
  slots::ViewportSetFloat12.Call(ctx, base, static_cast<float>(p.view_aspect));
  TB_CALL(ApplyViewportAndProjection);
}

TB_GUEST_SIGNED_FUNCTION(PlayerViewsPrePass) {
  const int32_t players = static_cast<int32_t>(slots::CountPlayers.Call(ctx, base));
  slots::EnableStencilReplace.Call(ctx, base);
  for (int32_t i = 0; i < players; ++i) {
    // The loop counter is a position among the present players, which this call turns into the
    // index that the selection takes.
    const uint32_t index = slots::NthPresentPlayer.Call(ctx, base, static_cast<int32_t>(uint32_t(i)));
    slots::SelectCurrentPlayer.Call(ctx, base, index);
    // The record is found through the current player word, so the selection must come first. The
    // own-body test in draw_body depends on it as well.
    ApplyPlayerViewport(ctx, base, Load32(base, kCurrentPlayerWord));
    if (slots::ReadWordDED824.Call(ctx, base) == kViewFrameOn)
      slots::PlayerViewSetupPass.Call(ctx, base);
    // The link is read after the thing has been updated and drawn, so its record must still be
    // valid then. An empty list gives zero and the view draws nothing.
    for (uint32_t thing = slots::ActiveListTail.Call(ctx, base); thing != 0;
         thing = View<PositionRecord>(base, thing).previous) {
      const uint8_t kind = View<PositionRecord>(base, thing).type;
      if (kind == 1 || kind == 2 || kind == 4)
        draw_object(ctx, base, thing);
      else if (kind == 3 || kind == 6)
        draw_body(ctx, base, thing, kind);
    }
  }
  slots::ResolveSceneTextures.Call(ctx, base);
}
