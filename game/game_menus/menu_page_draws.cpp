// The in-game menu's drawing: the dispatch of the view-model pass, the
// frame of meshes and tab quads under every page, the noise rectangle that
// marks the stencil, the main page with its item view and titles, and the
// text page.
#include <cmath>

#include "active_objects/active_objects.h"
#include "player_control/menu_text_draws.h"
#include "console_d3d/console_d3d.h"
#include "consolelib/crt.h"
#include "core_matrix/matrix.h"
#include "core_matrix4/matrix4.h"
#include "core_quaternion/quaternion.h"
#include "core_view/view.h"
#include "game_audio/game_audio.h"
#include "game_items/hands.h"
#include "game_items/items.h"
#include "game_menus/menu_page_port_hooks.h"
#include "game_menus/upper_calls.h"
#include "front_end_setup/later_screens.h"
#include "game_menus/game_menus.h"
#include "game_menus/in_game_menu.h"
#include "game_menus/menu_page_draws.h"
#include "game_menus/menu_pad.h"
#include "stage_objects/item_list_pages.h"
#include "stage_objects/player_items.h"
#include "players/item_lists.h"
#include "players/option_bits.h"
#include "render_text/text_bank.h"
#include "player_control/player_control.h"
#include "player_control/player_hud.h"
#include "player_control/value_slots.h"
#include "players/player_record.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/objectives.h"
#include "render_device/render_device.h"
#include "render_draw/render_draw.h"
#include "render_immediate/front_immediate.h"
#include "render_front/render_front.h"
#include "render_immediate/render_immediate.h"
#include "render_models/render_models.h"
#include "render_text/text_chain.h"
#include "image_constants.h"
#include "tb_pch/guest_signature.h"
#include "effects/held_items.h"
#include "stage_words/game_state_words.h"

using namespace tb;
using namespace tb::menu_calls;

// Draws the in-game menu from the frame up to the finished pages and, in this routine, adjusts an
// item's view values from the held pad buttons. InGameMenuDrawDispatch picks the pass: one draws
// just the frame, the other marks the stencil with the noise rectangle, draws the current page and
// then clears the stencil state. The four pages drawn here start with DrawInGameMenuFrame and add
// their own content only once the overlay is at rest. They share the menu's page, row and flicker
// words and the player's projection word, which the item view borrows and must give back.
void tb::TuneHeldItemView(PPCContext& ctx, uint8_t* base, uint32_t first, uint32_t left_right, uint32_t up_down,
                          uint32_t radius, uint32_t format) {
  // The entry is that of the item in hand 0, and the four offset arguments are byte offsets inside
  // it. The steps below write to the item table itself, so they last beyond this draw.
  const uint32_t e = items::kItemTable + sizeof(items::ItemTableEntry) * slots::PlayerHandWord.Call(ctx, base, 0u);
  const float step = ImageFloat(base, kImageTwo);
  auto add = [&](uint32_t at, float by) { StoreF32(base, at, LoadF32(base, at) + by); };
  auto scale = [&](uint32_t at, uint32_t by) { StoreF32(base, at, LoadF32(base, at) * ImageFloat(base, by)); };
  // The tests are independent: several buttons act in one draw, and opposite ones undo each other.
  // Positions move by a fixed step, while the radius is multiplied, so its step grows with the
  // distance.
  if (Held(ctx, base, 2)) add(e + left_right, -step);
  if (Held(ctx, base, 1)) add(e + left_right, step);
  if (Held(ctx, base, 4)) add(e + up_down, step);
  if (Held(ctx, base, 8)) add(e + up_down, -step);
  if (Held(ctx, base, 0x20)) scale(e + radius, kItemViewRadiusUp);
  if (Held(ctx, base, 0x10)) scale(e + radius, kItemViewRadiusDown);
  // Variadic doubles travel as their bits in the integer registers.
  const double v[3] = {LoadF32(base, e + first), LoadF32(base, e + first + 4), LoadF32(base, e + first + 8)};
  // The three floats were read after the steps above, so the print shows the changed values. They
  // fill r4 to r6 and f1 to f3, behind the format in r3.
  ctx.r3.u64 = format;
  for (unsigned i = 0; i < 3; ++i) {
    ctx.gpr(4 + i).u64 = std::bit_cast<uint64_t>(v[i]);
    ctx.fpr(1 + i).f64 = v[i];
  }
  TB_CALL(CrtDebugPrint);
}

namespace {

constexpr uint32_t kMenuVertexSize = 28;
// A quad is four vertices, 4 * 28 = 112 bytes. Five tab quads from 7576 end at 7576 + 560 = 8136,
// where the flicker quad begins, so these offsets must move together.
constexpr uint32_t kTabQuads = 0x1D98, kFlickerQuad = 0x1FC8;  // +7576, +8136
// Each strip takes 46 * 28 = 1288 bytes: the first runs from 5000 to 6288 and the second from
// there to 7576, the start of the tab quads.
constexpr uint32_t kBarA = 5000, kBarB = 6288, kBarElements = 46;
constexpr uint32_t kProjection = 4496;
constexpr uint32_t kFaceRecords = 19;
constexpr uint32_t kPageCount = 6;
constexpr uint32_t kStencilFunctionAlways = 7;
constexpr uint32_t kNoiseFactor = 0x82003DEC, kNoiseSpanU = 0x82003DE8, kNoiseSpanV = 0x82003DE0;
// The item view's camera and tuning values.
constexpr uint32_t kItemLine2Y = 0x82003D9C;
constexpr uint32_t kTitleAX = 0x82003D94, kTitleAY = 0x82003D98, kTitleBX = 0x82003D8C, kTitleBY = 0x82003D90;
constexpr uint32_t kMainBarColour = 0x00360090, kMainBarLit = 0x006A0090;

uint32_t player_word(const uint8_t* base, uint32_t offset) { return Load32(base, CurrentPlayerAddress(base) + offset); }
uint32_t projection(const uint8_t* base) { return player_word(base, kProjection); }
uint32_t device(const uint8_t* base) { return Load32(base, kRenderDeviceWord); }

// Loads the floats into f1 upward and leaves the integers to CallGuest, which suits slots without
// a declared signature. The deleted overload below turns a call with a signed slot into a compile
// error.
void call_f(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> ints,
            std::initializer_list<double> floats) {
  unsigned f = 1;
  for (double v : floats) ctx.fpr(f++).f64 = v;
  CallGuest(ctx, base, slot, ints);
}
// A routine with declared registers is called through its slot's Call.
template <typename Signature>
void call_f(PPCContext&, uint8_t*, const SignedGuestSlot<Signature>&, std::initializer_list<uint32_t>,
            std::initializer_list<double>) = delete;

// The device word is read again for each state, so a caller need not hold on to it.
void render_state(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot, uint32_t value) {
  CallGuest(ctx, base, slot, {device(base), value});
}

// A text object at (x, y) in the menu font and a colour, draw mode 0.
void text_object(PPCContext& ctx, uint8_t* base, uint32_t text, float x, float y, uint32_t colour) {
  TextChain chain(ctx, base);
  chain.Create(Load32(base, kMessageWord), text);
  chain.Step(slots::TextSetPosition, {x, y});
  chain.Step(slots::TextSetColour, {}, colour);
  chain.Step(slots::TextSetDrawMode, {}, 0);
}

// The chain must end before the width word is read, hence the inner braces. The word is taken as
// signed and then made a float.
float text_width(PPCContext& ctx, uint8_t* base, uint32_t text) {
  GuestFrame sizes(ctx, 16);
  Store32(base, sizes.locals(), 0);
  Store32(base, sizes.locals() + 4, 0);
  {
    TextChain measure(ctx, base);
    measure.CreateSized(Load32(base, kMessageWord), text, sizes.locals(), sizes.locals() + 4,
                        ImageFloat(base, kImageMinusOne));
  }
  return static_cast<float>(static_cast<int32_t>(Load32(base, sizes.locals())));
}

// Both bounds are inclusive.
struct Group {
  int32_t first, last;
};
// The main list shows one block of rows at a time, the one that holds the cursor: row 7 gives 6 to
// 9. A negative row falls in the first block and one above 11 in the last.
Group group_of(int32_t row) {
  if (row < 6) return {0, 5};
  if (row < 10) return {6, 9};
  return {10, 11};
}

void box(PPCContext& ctx, uint8_t* base, uint32_t colour, float x0, float y0, float x1, float y1) {
  slots::DrawBox.Call(ctx, base, colour, x0, y0, x1, y1, 0u, 0u);
}

// The cursor's row: its bar is only a shade lighter than the others and its
// text pulses down to near the bar's colour, so the port rules the bar above
// and below in the heading's colour, a unit outside it, to tell the row
// apart.
void lit_row_rules(PPCContext& ctx, uint8_t* base, float x0, float y0, float x1, float y1) {
  const uint32_t colour = Load32(base, kMenuTextColourHigh);
  // For a bar from y 50 to 62 the rules fill 49 to 50 and 62 to 63. Both reach one unit past the
  // bar on the left and right, so they also cover its corners.
  box(ctx, base, colour, x0 - 1.0f, y0 - 1.0f, x1 + 1.0f, y0);
  box(ctx, base, colour, x0 - 1.0f, y1, x1 + 1.0f, y1 + 1.0f);
}

// One block of text through DrawMenuTextBlock at (x, y).
void text_block(PPCContext& ctx, uint8_t* base, int32_t x, int32_t y, uint32_t text, uint32_t colour, uint32_t width,
                uint32_t height, uint32_t advance) {
  // The routine takes the position by address. Giving it copies in the frame means that anything
  // it writes there is dropped on return.
  GuestFrame frame(ctx, 16, 11);
  Store32(base, frame.locals(), static_cast<uint32_t>(x));
  Store32(base, frame.locals() + 4, static_cast<uint32_t>(y));
  slots::DrawMenuTextBlock.Call(ctx, base, frame.locals(), frame.locals() + 4, text, Load32(base, kMessageWord),
                                Load32(base, kReadoutTextWord), colour, width, height, 0u, advance, 0xFFFFFFFFu);
}

}  // namespace

// The mode here and the mode of DrawInGameMenuFrame run opposite ways: pass 0 draws the frame with
// mode 1, while the pages of pass 1 draw it with mode 0. The tab highlight is set first because
// both passes draw those quads; any other mode does nothing more.
TB_GUEST_SIGNED_FUNCTION(InGameMenuDrawDispatch, uint32_t matrix, uint32_t mode) {
  slots::HighlightMenuQuads.Call(ctx, base, Load32(base, kInGameMenuPage), CurrentPlayerAddress(base) + kTabQuads);
  if (mode == 1) {
    slots::OptionPlayerLeaf.Call(ctx, base, 0u);
    slots::SetGameWord0480.Call(ctx, base, 0u);
    TB_CALL(DrawMenuNoiseOverlay);
    // The order is the page number, so page 0 is the main page and page 5 the text page. A new
    // page needs an entry here and a larger kPageCount.
    static const rex::GuestFunctionSlot* const kPages[kPageCount] = {
        &slots::MainPageDraw,    &slots::InventoryPageDraw, &slots::DrawControlsPage,
        &slots::DrawOptionsPage, &slots::BriefingPageDraw,  &slots::DrawTextPage};
    const uint32_t page = Load32(base, kInGameMenuPage);
    // A page number past the table draws no page, but the stencil state below is still put back.
    if (page < kPageCount) CallGuest(ctx, base, *kPages[page], {matrix});
    // The noise overlay leaves the stencil test on with reference 45 for the page's drawing. It is
    // turned off here, after the page, so that later drawing is not held to it.
    render_state(ctx, base, slots::D3DDevice_SetRenderState_StencilEnable, 0);
    render_state(ctx, base, slots::D3DDevice_SetRenderState_StencilFunc, kStencilFunctionAlways);
    render_state(ctx, base, slots::D3DDevice_SetRenderState_StencilRef, 0);
  } else if (mode == 0) {
    slots::SetGameWord0480.Call(ctx, base, 1u);
    slots::OptionPlayerLeaf.Call(ctx, base, 1u);
    slots::DrawInGameMenuFrame.Call(ctx, base, matrix, 1u);
  }
}

TB_GUEST_SIGNED_FUNCTION(DrawInGameMenuFrame, uint32_t source, uint32_t mode) {
  const uint32_t player = CurrentPlayerAddress(base);
  GuestFrame frame(ctx, 64 + kMenuVertexSize * kFaceRecords + 16);
  // The frame has 16 spare bytes so that the matrix can start on a 16-byte boundary: 0x1008 rounds
  // up to 0x1010. The mesh buffer follows its 64 bytes.
  const uint32_t m = (frame.locals() + 15) & ~15u, faces = m + 64;
  // Work goes on in a copy, as the scalings below multiply in place and the caller's matrix must
  // stay as it was.
  slots::Matrix4Copy.Call(ctx, base, source, m);
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  float depth = one;
  if (OverlayMoving(ctx, base)) {
    const auto& p = View<PlayerRecord>(base, player);
    // This is how far the ramp has come. From 0 to 1 over a length of 20, a time of 10 gives 0.5
    // and, squared, a depth of 0.25. A ramp that runs downward gives a negative value, which the
    // clamp turns into zero.
    const float t = (p.field_ramp_to - p.field_ramp_from) / p.field_ramp_length * p.field_ramp_time;
    const float clamped = t < zero ? zero : (t > one ? one : t);
    depth = clamped * clamped;
  }
  // This mode replaces the ramp's depth with a fixed one and sets the flicker word to its quiet
  // value, which also turns off the flicker quad at the end.
  if (mode == 1) {
    depth = ImageFloat(base, kConst3724);
    Store32(base, kMenuFlicker, kMenuQuietStatic);
    const uint32_t view_mode = uint32_t(View<PlayerRecord>(base, player).menu_state.get());
    if (view_mode == 4 || view_mode == 6) {
      // The call leaves its result in f1, so it must be read before another call can overwrite the
      // register.
      TB_CALL(MenuPlayerLeaf);
      depth = static_cast<float>(ctx.f1.f64);
    }
  }
  const float s = ImageFloat(base, kConst3264);
  slots::Matrix4Scaling.Call(ctx, base, kMenuFrameScale, s, s, s);
  slots::Matrix4MultiplySimd.Call(ctx, base, m, kMenuFrameScale, m);
  auto backgrounds = [&] {
    slots::DrawSegmentedStrip.Call(ctx, base, m, projection(base), player + kBarA, static_cast<int32_t>(kBarElements));
    slots::DrawSegmentedStrip.Call(ctx, base, m, projection(base), player + kBarB, static_cast<int32_t>(kBarElements));
  };
  // The point at which the strips are drawn decides which matrix they get: here only the even
  // scaling, in mode 1 the depth scaling as well. The meshes and tabs below get both.
  if (mode == 0) backgrounds();
  slots::Matrix4Scaling.Call(ctx, base, kMenuFrameDepth, one, one, depth);
  slots::Matrix4MultiplySimd.Call(ctx, base, m, kMenuFrameDepth, m);
  if (mode == 1) backgrounds();
  // Both meshes are built in the same buffer, so each one has to be drawn before the next is
  // built.
  for (uint32_t size : {kConst3C48, kConst36F0}) {
    slots::BuildMenuMesh.Call(ctx, base, faces, 30, 0u, 0u, ImageFloat(base, size));
    slots::DrawMenuTriangles.Call(ctx, base, m, projection(base), faces, 30u, 0u);
  }
  for (uint32_t i = 0; i < 5; ++i)
    slots::DrawFlatQuad.Call(ctx, base, m, projection(base), player + kTabQuads + 4 * kMenuVertexSize * i);
  // Drawn only while the flicker word is below the quiet value. The quad is refreshed in the
  // player's record first and then drawn from there.
  if (Load32(base, kMenuFlicker) <= kMenuQuietStatic - 1) {
    slots::MenuScanlineQuad.Call(ctx, base, player + kFlickerQuad);
    slots::DrawFlatQuad.Call(ctx, base, m, projection(base), player + kFlickerQuad);
  }
}

TB_GUEST_SIGNED_FUNCTION(DrawMenuNoiseOverlay) {
  // Write mask 8 replaces the full mask of 15 for this rectangle. The mask is set back below, or
  // the page that follows would be written with the same limit.
  render_state(ctx, base, slots::D3DDevice_SetRenderState_ColorWriteEnable, 8);
  render_state(ctx, base, slots::D3DDevice_SetRenderState_StencilPass, 2);
  render_state(ctx, base, slots::D3DDevice_SetRenderState_StencilRef, 45);
  render_state(ctx, base, slots::D3DDevice_SetRenderState_StencilEnable, 1);
  const uint32_t texture = slots::PickAlternateOrDefault.Call(ctx, base, kPostOverlayTextures);
  slots::ApplyTextureAndShaders.Call(ctx, base, texture, 0u, 0u, 0u, 0u);
  CallGuest(ctx, base, slots::D3DDevice_SetPixelShader, {device(base), Load32(base, kMenuNoiseShaderWord)});

  const uint32_t d = device(base);
  // Fetched as a raw word because it is copied as bits into the first three parts of the pixel
  // constant. The fourth part carries the noise level.
  const uint32_t zero = Load32(base, kConstA80);
  for (uint32_t k = 0; k < 3; ++k) Store32(base, d + front::kDevicePixelC0 + 4 * k, zero);
  const float level = (static_cast<float>(Load32(base, kMenuFlicker)) - ImageFloat(base, kNoiseLevelBase)) *
                      ImageFloat(base, kNoiseFactor);
  StoreF32(base, d + front::kDevicePixelC0 + 12, level);
  // The constant was written straight into the device's copy, so its block must be flagged as
  // pending. The flag is added with OR to keep other blocks that are already waiting.
  Store64(base, d + front::kDevicePixelPending, Load64(base, d + front::kDevicePixelPending) | front::kPixelC0To3Pending);

  const float span = ImageFloat(base, kConst3D04);
  // Two separate draws of the random number place the texture window. Its size is fixed by the two
  // spans added below, so only its origin jumps from draw to draw.
  const float u = static_cast<float>(CallGuest(ctx, base, slots::CrtRand, {})) * span;
  const float v = static_cast<float>(CallGuest(ctx, base, slots::CrtRand, {})) * span;
  const float one = ImageFloat(base, kConstAD8), z = ImageFloat(base, kConstA80);
  call_f(ctx, base, slots::DrawImmediateShape, {},
         {one, one, one, one, z, z, ImageFloat(base, kShotAspectScale), ImageFloat(base, kConst3DE4), u, v,
          u + ImageFloat(base, kNoiseSpanU), v + ImageFloat(base, kNoiseSpanV)});

  render_state(ctx, base, slots::D3DDevice_SetRenderState_AlphaTestEnable, 0);
  render_state(ctx, base, slots::D3DDevice_SetRenderState_AlphaFunc, 7);
  render_state(ctx, base, slots::D3DDevice_SetRenderState_AlphaRef, 0);
  // Colour writes return to the full mask and the stencil operation to 0, so the page does not
  // change the marks. Stencil enable and reference 45 stay set for the page; the dispatch resets
  // them.
  render_state(ctx, base, slots::D3DDevice_SetRenderState_ColorWriteEnable, 15);
  render_state(ctx, base, slots::D3DDevice_SetRenderState_StencilPass, 0);
  render_state(ctx, base, slots::D3DDevice_SetRenderState_StencilFunc, 2);
}

// While the overlay moves only the frame is drawn. The list comes after the item view, which swaps
// the projection and puts it back before it returns.
TB_GUEST_SIGNED_FUNCTION(MainPageDraw, uint32_t source) {
  slots::DrawInGameMenuFrame.Call(ctx, base, source, 0u);
  if (OverlayMoving(ctx, base)) return;
  TB_CALL(DrawMainPageTitles);
  TB_CALL(DrawSelectedItemView);
  TB_CALL(MainPageListDraw);
}

TB_GUEST_SIGNED_FUNCTION(MainPageListDraw) {
  const float hx = ImageFloat(base, kMainHeadingX), hy = ImageFloat(base, kMainHeadingY);
  const uint32_t heading = slots::TextById.Call(ctx, base, 44071u);
  text_object(ctx, base, heading, hx, hy, Load32(base, kMenuTextColourHigh));
  const bool complete = slots::AllObjectivesComplete.Call(ctx, base) != 0;
  const uint32_t status = slots::TextById.Call(ctx, base, complete ? 44072u : 44073u);
  // The status starts past the measured heading, so it follows the text's length: a heading 60
  // wide puts it at 145, or at 179 in the variant mode. The offset does not depend on the
  // heading's own x.
  float x = text_width(ctx, base, heading) + 85.0f;
  if (Load32(base, kVariantMode) != 0) x += 34.0f;
  text_object(ctx, base, status, x, hy, Load32(base, kMenuTextColour));

  const auto left = static_cast<float>(S32(base, kMainListLeft));
  const float bar_w = ImageFloat(base, kMainListBarWidth), bar_h = ImageFloat(base, kMainListBarHeight);
  int32_t y = S32(base, kMainListTop);
  // The cursor's row alone decides which rows are listed, so moving from row 5 to row 6 changes
  // the whole list.
  const Group g = group_of(S32(base, kInGameMenuRow));
  for (int32_t row = g.first; row <= g.last; ++row) {
    // The step may hand back a later row to pass over some, so the bound is checked again before
    // drawing. It must not return a row below the one given, or the loop would come back to the
    // same place.
    row = static_cast<int32_t>(MenusCallsUp().main_list_step.Call(ctx, base, static_cast<uint32_t>(row)));
    if (row > g.last) break;
    const bool lit = row == S32(base, kInGameMenuRow);
    const auto fy = static_cast<float>(y);
    box(ctx, base, lit ? kMainBarLit : kMainBarColour, left - 2.0f, fy, left - 2.0f + bar_w, fy + bar_h);
    if (lit) lit_row_rules(ctx, base, left - 2.0f, fy, left - 2.0f + bar_w, fy + bar_h);
    const uint32_t text = slots::TextById.Call(ctx, base, Load32(base, kMainPageItemTexts + 4 * row));
    text_object(ctx, base, text, left, fy, Load32(base, lit ? kMenuHighlightColour : kMenuTextColour));
    // Advances only after a drawn row, so rows passed over leave no gap in the list.
    y += S32(base, kMainListRowStep);
  }
}

TB_GUEST_SIGNED_FUNCTION(DrawMainPageTitles) {
  const uint32_t first = slots::TextById.Call(ctx, base, 44122u);
  // The second title depends on whether the graphics mode byte is zero; all nonzero modes share
  // one text.
  const uint32_t second = slots::TextById.Call(ctx, base, Load8(base, kGraphicsMode) == 0 ? 44099u : 44075u);
  const uint32_t colour = Load32(base, kMenuTextColour);
  text_object(ctx, base, first, ImageFloat(base, kTitleAX), ImageFloat(base, kTitleAY), colour);
  text_object(ctx, base, second, ImageFloat(base, kTitleBX), ImageFloat(base, kTitleBY), colour);
}

TB_GUEST_SIGNED_FUNCTION(DrawSelectedItemView) {
  const uint32_t s = slots::GetItemListSelection.Call(ctx, base);
  const uint32_t code = slots::ItemCodeAtListIndex.Call(ctx, base, s);
  // The list getters return doubles, and this narrows each to the float that the matrix code works
  // with.
  auto value = [&](const SignedGuestSlot<GuestFn<double(uint32_t)>>& slot) {
    return static_cast<float>(slot.Call(ctx, base, s));
  };
  const float a = value(slots::ItemListFloatAt20), b = value(slots::InventoryItemFloatAt24);
  const float d = value(slots::ItemListFloatAt28), fov = static_cast<float>(slots::ItemListFloatConst.Call(ctx, base));
  const float tilt = value(slots::InventoryItemFloatAt32), spin = value(slots::ItemListFloatAt36);
  const uint32_t line1 = slots::ItemListTextAt16.Call(ctx, base, s);
  const uint32_t line2 = slots::InventoryNameTextAt.Call(ctx, base, s);

  // The camera values were read above, so an adjustment made here cannot affect this draw's
  // camera.
  if (slots::ItemViewEditMode.Call(ctx, base) != 0) TuneHeldItemView(ctx, base, 20, 24, 20, 28, kItemViewTuneFormat);

  const uint32_t option = slots::GetPrimaryOption13.Call(ctx, base);
  // Options 1 and 2 have their own aspect value, and any other value takes the default.
  const float aspect = ImageFloat(base, option == 1 ? kConst3D40 : option == 2 ? kConst3D44 : kConst372C);
  // Room for four 64-byte matrices, with 16 spare bytes for the alignment: projection, turn about
  // Y, turn about Z and camera.
  GuestFrame frame(ctx, 4 * 64 + 16);
  const uint32_t p = (frame.locals() + 15) & ~15u, y = p + 64, z = p + 128, l = p + 192;
  slots::Matrix4Perspective.Call(ctx, base, p, static_cast<float>(fov), static_cast<float>(aspect),
                                 ImageFloat(base, kConstB88), ImageFloat(base, kConst36E8));
  const float f = ImageFloat(base, kDegreesToRadians);
  slots::MatrixRotationY.Call(ctx, base, spin * f, y);
  // The tilt is taken away from a full turn, so it turns backwards: 30 degrees becomes 330. The
  // fused form rounds the product and the sum once.
  slots::MatrixRotationZ.Call(ctx, base, std::fmaf(-tilt, f, ImageFloat(base, kFullTurnRadians)), z);
  // The product gathers in z: first the two turns, then the camera further down. That is why z is
  // the matrix handed to the model draw, and why the two calls cannot change places.
  slots::MatrixMultiplyInPlaceAlt.Call(ctx, base, y, z);
  const float c0 = ImageFloat(base, kConstA80), c1 = ImageFloat(base, kConstAD8);
  // The nine floats are eye, target and up vector. The eye sits at (d, a, b) and looks at (0, a,
  // b), so d is the distance along x, while a and b shift the view without turning it.
  call_f(ctx, base, slots::MatrixLookAt, {l}, {d, a, b, c0, a, b, c0, c1, c0});
  slots::MatrixMultiplyInPlaceAlt.Call(ctx, base, l, z);

  const uint32_t kept = slots::CurrentPlayerWord4496.Call(ctx, base);
  // The model is drawn with its own projection, which lives in this frame. The old word must go
  // back before the frame ends, or the player's record would point at released stack and later
  // menu drawing would use it.
  slots::CurrentPlayerSetWord4496.Call(ctx, base, p);
  slots::MenuItemModelDraw.Call(ctx, base, code, z);
  slots::CurrentPlayerSetWord4496.Call(ctx, base, kept);

  TB_CALL(MenuHudPanelDraw);
  const float x = ImageFloat(base, kItemLineX);
  const uint32_t colour = Load32(base, kMenuTextColour);
  // The two lines share their x but take y from separate constants. The first line's y is a number
  // borrowed from kEllipseCentreX, so a change to that constant moves this text too.
  text_object(ctx, base, line1, x, ImageFloat(base, kEllipseCentreX), colour);
  text_object(ctx, base, line2, x, ImageFloat(base, kItemLine2Y), colour);
}

TB_GUEST_FUNCTION(DrawTextPage) {
  slots::DrawInGameMenuFrame.Call(ctx, base, ctx.r3.u32, 0u);
  if (OverlayMoving(ctx, base)) return;
  const uint32_t e = Load32(base, kTextPageEntry);
  // An entry word past the four entries shows no entry (its text ids would
  // be other texts); the step below brings it back into the ring.
  const bool shown = e < 4;
  // The buffer is counted in 16-bit units, hence two bytes for each, with 16 bytes to spare.
  GuestFrame frame(ctx, 2 * kTextPageUnits + 16);
  const uint32_t buffer = frame.locals();
  Store16(base, buffer, 0);
  if (shown) {
    // Each entry owns two neighbouring text ids: entry 0 uses 40325 and 40326, entry 3 uses 40331
    // and 40332. The print numbers the entries from one.
    const uint32_t second = slots::TextById.Call(ctx, base, 40326 + 2 * e);
    const uint32_t first = slots::TextById.Call(ctx, base, 40325 + 2 * e);
    // 500 bytes hold 250 units: the print is bounded by units, not bytes.
    CallGuest(ctx, base, slots::CrtWideSnprintf, {buffer, kTextPageUnits, kTextPageFormat, e + 1, first, second});
  }

  const uint32_t heading = slots::TextById.Call(ctx, base, 44121u);
  text_block(ctx, base, 60, 30, heading, Load32(base, kMenuTextColourHigh), 210, 130, 10);
  const auto height = static_cast<uint32_t>(static_cast<int32_t>(
      ViewportHalfWord(ctx, base, slots::ViewportHeight)));
  if (shown) text_block(ctx, base, 60, 50, buffer, Load32(base, kMenuTextColour), 210, height, 10);

  // Input is handled after the drawing, so a move shows on the next draw.
  uint32_t entry = e;
  if (Up(ctx, base)) {
    Store32(base, kMenuStickReadyV, 0);
    Store32(base, kMenuSubState, 0);
    // Adding 3 steps back by one in a ring of four without going below zero: 0 becomes 3 and 2
    // becomes 1. An entry word of 7 becomes 2.
    entry = (entry + 3) % 4;
    Store32(base, kTextPageEntry, entry);
  }
  if (Down(ctx, base)) {
    Store32(base, kMenuStickReadyV, 0);
    Store32(base, kMenuSubState, 0);
    // Works from the entry as the upward step left it, so both moves in one draw cancel out: 0
    // goes to 3 and back to 0.
    Store32(base, kTextPageEntry, (entry + 1) % 4);
  }
}

// Passes a line drawing on with the arguments moved down by one place and hands the first argument
// back to the caller in r3. The twelfth argument of the inner call is fixed at all ones.
TB_GUEST_FUNCTION(DrawMenuTextLinesKeep) {
  const uint32_t keep = ctx.r3.u32;
  // The stack arguments belong to the caller's frame, so they are read before this routine opens
  // one of its own.
  const uint32_t own9 = StackArgument(base, ctx, 9), own10 = StackArgument(base, ctx, 10),
                 own11 = StackArgument(base, ctx, 11), own12 = StackArgument(base, ctx, 12);
  // The registers are copied out because setting up the inner call overwrites them.
  const uint32_t r[7] = {ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32, ctx.r8.u32, ctx.r9.u32, ctx.r10.u32};
  {
    GuestFrame frame(ctx, 16, 12);
    slots::DrawMenuTextLines.Call(ctx, base, r[0], r[1], r[2], r[3], r[4], r[5], r[6], own9, own10, own11, own12,
                                  0xFFFFFFFFu);
  }
  // Restored last, since the inner call may leave something else in r3.
  ctx.r3.u64 = keep;
}
