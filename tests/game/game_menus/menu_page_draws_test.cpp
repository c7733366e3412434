// The in-game menu's drawing, checked on the recorded calls of the text,
// box, matrix and render-state routines: the dispatch and its frame, the six
// pages with the input each runs while it draws, the curved bar and the
// pause options page.
#include <algorithm>
#include <map>

#include "active_objects/active_objects.h"
#include "player_control/menu_text_draws.h"
#include "console_d3d/console_d3d.h"
#include "consolelib/crt.h"
#include "core_matrix/matrix.h"
#include "core_matrix4/matrix4.h"
#include "core_quaternion/quaternion.h"
#include "core_view/view.h"
#include "front_end_setup/later_screens.h"
#include "players/profile_progress.h"
#include "game_menus/settings_page_hooks.h"
#include "game_items/items.h"
#include "game_audio/game_audio.h"
#include "game_items/hands.h"
#include "stage_words/stage_words.h"
#include "game_menus/menu_page_port_hooks.h"
#include "game_menus/menu_page_draws.h"
#include "players/item_lists.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "players/player_slots.h"
#include "player_support/player_support.h"
#include "player_control/scene_steps.h"
#include "render_immediate/front_immediate.h"
#include "render_front/render_front.h"
#include "render_immediate/render_immediate.h"
#include "render_models/render_models.h"
#include "render_text/render_text.h"
#include "character_models/character_models.h"
#include "game_menus/pause_menu.h"
#include "stage_objects/item_list_pages.h"
#include "players/net_players.h"
#include "stage_objects/player_items.h"
#include "players/player_options.h"
#include "game_pools/pools.h"
#include "player_control/player_control.h"
#include "player_control/view_model_pass.h"
#include "player_control/held_item_model.h"
#include "player_control/player_hud.h"
#include "player_control/view_panes.h"
#include "rex/thread.h"
#include "in_game_menu_bench.h"
#include "effects/held_items.h"
#include "game_pads/pad_queries.h"
#include "stage_objects/objectives.h"
#include "stage_objects/stage_objects.h"

namespace {

using namespace tb;
using tb::test::FrameEvent;
using tb::test::InGameMenuBench;

// Each slot holds 31 two-byte units and the terminator. The tests recognise a drawn text by
// reading the slot back, so a text that does not fit has to go through long_texts_ with an address
// of its own.
constexpr uint32_t kTexts = 0x41000000;  // 64 bytes per text id
constexpr uint32_t kMatrix = 0x40400000;
constexpr uint32_t kSlot = 0x40500000;
// This routine is doubled by its guest address and a name given here, where the others are doubled
// through their slots:: entry.
constexpr uint32_t kPlayerSlotByPlayerAddress = 0x82183908;

// Fixture for the drawing tests. The drawing, text and render-state routines are replaced by
// recorders that append to events_, so a test sets guest words, calls one page routine and reads
// back the registers of the calls it made. A recorded event's u(n) is integer register rn, so u(3)
// is the first argument, and f[0] is the first float argument.
class MenuPageDrawTest : public InGameMenuBench {
 protected:
  void SetUp() override {
    InGameMenuBench::SetUp();
    // The lambda reads slot_ when it is called, so a test can change the member between two draws.
    // Setting it to 0 makes the player have no slot.
    Stub(kPlayerSlotByPlayerAddress, "PlayerSlotByPlayer", [this](PPCContext& c, uint8_t*) { c.r3.u64 = slot_; });
    Install();
    Player(0).Current();
    // These routines get doubles without a body: the tests need the fact, the order and the
    // registers of the call. A test that needs an answer from one of them, or wants to look at
    // memory during the call, stubs it again with a body of its own.
    for (auto* s : tb::test::SlotList{&slots::TextCreate, &slots::TextSetPosition, &slots::TextSetColour, &slots::TextSetDrawMode,
                    &slots::ObjectRelease, &slots::DrawBox, &slots::DrawMenuTextBlock, &slots::DrawMenuTextLines,
                    &slots::DrawSelectionBar, &slots::Matrix4Copy, &slots::Matrix4Scaling, &slots::Matrix4MultiplySimd,
                    &slots::DrawSegmentedStrip, &slots::DrawMenuTriangles, &slots::DrawFlatQuad,
                    &slots::MenuScanlineQuad, &slots::OptionPlayerLeaf, &slots::SetGameWord0480,
                    &slots::D3DDevice_SetRenderState_StencilEnable, &slots::D3DDevice_SetRenderState_StencilFunc,
                    &slots::D3DDevice_SetRenderState_StencilRef, &slots::D3DDevice_SetRenderState_StencilPass,
                    &slots::D3DDevice_SetRenderState_ColorWriteEnable, &slots::D3DDevice_SetRenderState_AlphaTestEnable,
                    &slots::D3DDevice_SetRenderState_AlphaFunc, &slots::D3DDevice_SetRenderState_AlphaRef,
                    &slots::PickAlternateOrDefault, &slots::ApplyTextureAndShaders, &slots::D3DDevice_SetPixelShader,
                    &slots::CrtRand, &slots::DrawImmediateShape, &slots::Matrix4Perspective, &slots::MatrixRotationY,
                    &slots::MatrixRotationZ, &slots::MatrixMultiplyInPlaceAlt, &slots::MatrixLookAt,
                    &slots::MenuItemModelDraw, &slots::MenuHudPanelDraw, &slots::ItemPageInput, &slots::ItemPageSelect,
                    &slots::DisplayAspectFactor, &slots::ControlLayoutSelector, &slots::ChangeOptionByIndex,
                    &slots::KeyboardControlsHook, &slots::OptionsItemHook, &slots::OptionsItemHookTwin,
                    &slots::CrosshairOptionText,
                    &slots::VolumeSliderPage, &slots::SetPlayerVolumeB, &slots::SetMusicVolume,
                    &slots::DrawControlLayoutDiagram, &slots::CrtDebugPrint, &slots::GetItemListSelection,
                    &slots::ItemCodeAtListIndex, &slots::ItemListTextAt16, &slots::InventoryNameTextAt})
      Stub(*s);
    // The layout getters answer in f1, so a double has to set that register or the page would
    // compute with whatever float was left there. Zero keeps offsets out of the expected places;
    // the inventory test puts 0.75 in for the one it follows.
    for (auto* s : tb::test::SlotList{&slots::ItemListFloatConst, &slots::InventoryItemFloatAt44,
                                      &slots::ItemListFloatAt48,
                    &slots::ItemListFloatAt52, &slots::ItemListFloatAt36, &slots::InventoryItemFloatAt32,
                    &slots::ItemListFloatAt20, &slots::InventoryItemFloatAt24, &slots::ItemListFloatAt28})
      Stub(*s, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0; });
    // A text's content names its id: asking for 44071 yields "T44071". An assertion on a drawn
    // string therefore checks which text id the page asked for, with no real text bank loaded. The
    // slot is written again on each request, so earlier contents do not matter.
    Stub(slots::TextById, [this](PPCContext& c, uint8_t*) {
      const uint32_t id = c.r3.u32;
      // An id listed in long_texts_ answers with the address the test prepared, and its slot stays
      // unwritten.
      if (long_texts_.count(id)) {
        c.r3.u64 = long_texts_[id];
        return;
      }
      Text(id, "T" + std::to_string(id));
      c.r3.u64 = TextAddress(id);
    });
    // Six units per character, eight high.
    Stub(slots::TextCreateSized, [this](PPCContext& c, uint8_t* b) {
      // The width goes out through r6 and the height through r7. "T44071" has six characters and
      // so comes out 36 wide; the centring and heading offsets expected below all follow from this
      // rule.
      Store32(b, c.r6.u32, static_cast<uint32_t>(6 * Wide(c.r5.u32).size()));
      Store32(b, c.r7.u32, 8);
    });
    // The same sizes as above, but the outputs are in the other order: r3 receives the height and
    // r4 the width. Swapping them would turn a 36 by 8 label into an 8 by 36 one.
    Stub(slots::MeasureText, [this](PPCContext& c, uint8_t* b) {
      Store32(b, c.r3.u32, 8);
      Store32(b, c.r4.u32, static_cast<uint32_t>(6 * Wide(c.r5.u32).size()));
    });
    // Answers from the member at call time, so one test can run the heading with the objectives
    // open and then done.
    Stub(slots::AllObjectivesComplete, [this](PPCContext& c, uint8_t*) { c.r3.u64 = objectives_complete_; });
    Stub(slots::PrimaryPlayerSlot, [this](PPCContext& c, uint8_t*) { c.r3.u64 = slot_; });
    // The menu's user maps to player number 2, a value that differs from the current player 0. An
    // option change recorded with 2 in r3 thus proves that the page went through this mapping.
    Stub(slots::NetPlayerNumberForUser, [](PPCContext& c, uint8_t*) { c.r3.u64 = 2; });
    // One member answers for all of these getters, so setting option_value_ to 1 selects choice 1
    // in each option row that reads its value here. Tests that need the bits told apart clear
    // these doubles and fill the slot's option words.
    for (auto* s : tb::test::SlotList{&slots::GetPlayerOptionBit3, &slots::GetPlayerOptionBit4, &slots::GetPlayerOptionBit5,
                    &slots::GetPlayerOptionBit6, &slots::GetPlayerOptionBit7, &slots::GetPlayerOptionBit8,
                    &slots::GetPlayerOptionBit9, &slots::GetPlayerOptionBit18, &slots::GetPrimaryOption11,
                    &slots::GetPrimaryOption13})
      Stub(*s, [this](PPCContext& c, uint8_t*) { c.r3.u64 = option_value_; });
    StubReturning(slots::GetPlayerControlLayout, 1);
    StubReturning(slots::TestPlayerOptionBit, 1);
    // The view is 300 by 200. The two numbers differ so that a box argument shows which one it was
    // taken from: the text page's body is given 200 as its height, the objectives' text 300 as its
    // width.
    Stub(slots::ViewportWidth, [](PPCContext& c, uint8_t*) { c.r3.u64 = 300; });
    Stub(slots::ViewportHeight, [](PPCContext& c, uint8_t*) { c.r3.u64 = 200; });
    // The five palette words get five recognisable values, so a recorded colour says at once which
    // word it came from: 1 plain, 2 high, 3 selected, 4 dim, 5 highlight.
    WriteU32(kMenuTextColour, 0x11111111);
    WriteU32(kMenuTextColourHigh, 0x22222222);
    WriteU32(kMenuTextColourSelected, 0x33333333);
    WriteU32(kMenuTextColourDim, 0x44444444);
    WriteU32(kMenuHighlightColour, 0x55555555);
    // The word holds a pointer to the render device. Aiming it at plain test memory lets the noise
    // overlay write its pixel constant and pending bits where the test can read them.
    WriteU32(kRenderDeviceWordForTests, 0x40600000);
  }

  static constexpr uint32_t kRenderDeviceWordForTests = 0x8309342C;
  // Ids that differ by a multiple of 65536 share a slot. The ids used here are all below that, so
  // each has its own: id 11 lies 704 bytes after kTexts.
  static uint32_t TextAddress(uint32_t id) { return kTexts + 64 * (id % 0x10000); }
  void Text(uint32_t id, const std::string& s) { WriteWide(TextAddress(id), s); }
  // The texts made into objects, in order, with the place and colour their
  // chain gave them.
  struct Drawn {
    // Place and colour start at zero and stay so when the chain never sets them.
    std::string text;
    float x, y;
    uint32_t colour;
  };
  // Folds the flat event list into one entry per text object. A TextCreate opens an entry, and the
  // position and colour calls that follow change the newest one, which relies on a page finishing
  // one object before it creates the next.
  std::vector<Drawn> TextObjects() const {
    std::vector<Drawn> out;
    for (const FrameEvent& e : events_) {
      // The string is read from guest memory now, not at the time of the draw. That works because
      // each id keeps its own slot; a buffer reused for two texts would show its last contents for
      // both.
      if (e.name == "TextCreate") out.push_back({Wide(e.u(5)), 0, 0, 0});
      // A position or colour call that comes before any TextCreate has no entry to change and is
      // passed over.
      if (e.name == "TextSetPosition" && !out.empty()) {
        out.back().x = static_cast<float>(e.f[0]);
        out.back().y = static_cast<float>(e.f[1]);
      }
      if (e.name == "TextSetColour" && !out.empty()) out.back().colour = e.u(5);
    }
    return out;
  }
  // The texts of the DrawMenuTextBlock calls in call order, taken from the address in r5. As in
  // TextObjects, memory is read after the run.
  std::vector<std::string> Blocks() const {
    std::vector<std::string> out;
    for (const FrameEvent& e : Calls("DrawMenuTextBlock")) out.push_back(Wide(e.u(5)));
    return out;
  }
  uint32_t Page(uint32_t p) {
    WriteU32(kInGameMenuPage, p);
    return p;
  }

  // The stubs in SetUp read these members at call time. By default the player has a slot, the
  // objectives are not done and the option getters answer 0.
  uint32_t slot_ = kSlot;
  uint32_t objectives_complete_ = 0;
  uint32_t option_value_ = 0;
  std::map<uint32_t, uint32_t> long_texts_;  // texts longer than a slot, by id
};

// --- the dispatch and the frame ---

TEST_F(MenuPageDrawTest, TheOpenMenuDrawsItsPageThenTurnsTheStencilOff) {
  // The index in this list is the value of the page word, so pages[k] is the routine expected for
  // page k.
  const char* pages[] = {"MainPageDraw",    "InventoryPageDraw", "DrawControlsPage",
                         "DrawOptionsPage", "BriefingPageDraw",  "DrawTextPage"};
  // The pages and the frame are doubled, which leaves the dispatch alone under test: a page's own
  // frame call cannot reach the event list.
  for (auto* s : tb::test::SlotList{&slots::MainPageDraw, &slots::InventoryPageDraw, &slots::DrawControlsPage,
                                    &slots::DrawOptionsPage,
                  &slots::BriefingPageDraw, &slots::DrawTextPage, &slots::DrawInGameMenuFrame})
    Stub(*s);
  // Page 6 is one past the last page. It must draw no page at all and still end on the stencil
  // calls.
  for (uint32_t page = 0; page <= 6; ++page) {
    events_.clear();
    Page(page);
    ASSERT_FALSE(Call(slots::InGameMenuDrawDispatch, {kMatrix, 1}).stopped);
    const auto names = Names();
    // Checks each of the six names on each round, so a page that fell through into the next one
    // would fail here.
    for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(Count(pages[k]), k == page ? 1u : 0u) << page;
    if (page < 6) { EXPECT_EQ(Calls(pages[page])[0].u(3), kMatrix); }
    ASSERT_GE(names.size(), 3u);
    // The last three events are compared in order. A stencil call made before the page's draw, or
    // anything recorded after these three, breaks the match.
    const std::vector<std::string> tail(names.end() - 3, names.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"D3DDevice_SetRenderState_StencilEnable",
                                              "D3DDevice_SetRenderState_StencilFunc",
                                              "D3DDevice_SetRenderState_StencilRef"}));
    const auto enable = Calls("D3DDevice_SetRenderState_StencilEnable");
    EXPECT_EQ(enable.back().u(4), 0u);
    EXPECT_EQ(Calls("D3DDevice_SetRenderState_StencilFunc").back().u(4), 7u);
    // The dispatch itself does not draw the frame while the menu is open; the pages do that on
    // their own, as the moving-overlay test below shows.
    EXPECT_EQ(Count("DrawInGameMenuFrame"), 0u);
  }
  // Closed: the overlay's frame in its closed form, no page.
  events_.clear();
  Page(2);
  // The second argument tells whether the menu is open. With 0 the page word still says 2, yet
  // page 2 must not run.
  Call(slots::InGameMenuDrawDispatch, {kMatrix, 0});
  EXPECT_EQ(Count("DrawControlsPage"), 0u);
  ASSERT_EQ(Count("DrawInGameMenuFrame"), 1u);
  EXPECT_EQ(Calls("DrawInGameMenuFrame")[0].u(4), 1u);
  // Between returns the names recorded after the first call and before the second, so this pins
  // the order: the game word is set, then the option player is selected, then the frame is drawn.
  EXPECT_EQ(Between("SetGameWord0480", "DrawInGameMenuFrame"), std::vector<std::string>{"OptionPlayerLeaf"});
  EXPECT_EQ(Calls("SetGameWord0480").at(0).u(3), 1u);
  EXPECT_EQ(Calls("OptionPlayerLeaf").at(0).u(3), 1u);
  // The tab of the open page is lit in both modes.
  EXPECT_EQ(ReadU8(RecordAddress(0) + 7576 + 28 * 8 + 25), 240u);
  EXPECT_EQ(ReadU8(RecordAddress(0) + 7576 + 25), 112u);
}

TEST_F(MenuPageDrawTest, TuningMovesTheHeldItemsViewAndPrintsItInTableOrder) {
  Double(slots::PlayerHandWord, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  // The pad answers yes to any mask that contains 1, 4 or 0x20, which holds three adjustments down
  // in a single call. The opposite directions get 0 and so cannot cancel them.
  Double(slots::PadButtonsHeld, [](PPCContext& c, uint8_t*) { c.r3.u64 = (c.r4.u32 & (1 | 4 | 0x20)) ? 1 : 0; });
  auto& print = Double(slots::CrtDebugPrint);
  // The step is 2 and the radius factor 1.5, so the sideways value goes from 20 to 22, the upward
  // one from 10 to 12, and the radius is multiplied from 4 to 6 instead of stepped.
  WriteF32(kImageTwo, 2.0f);
  WriteF32(kItemViewRadiusUp, 1.5f);
  // With a hand word of 0 the tuned entry is the first one of the item table, so the fields lie at
  // plain offsets from the table's start.
  const uint32_t e = items::kItemTable;
  WriteF32(e + 20, 10.0f);
  WriteF32(e + 24, 20.0f);
  WriteF32(e + 28, 4.0f);
  TuneHeldItemView(ctx(), base(), 20, 24, 20, 28, kItemViewTuneFormat);
  EXPECT_EQ(ReadF32(e + 24), 22.0f);  // right
  EXPECT_EQ(ReadF32(e + 20), 12.0f);  // up
  EXPECT_EQ(ReadF32(e + 28), 6.0f);   // the radius scaled
  ASSERT_EQ(print.count(), 1u);
  EXPECT_EQ(print.last().r[0], kItemViewTuneFormat);
  // The printed floats follow the entry's fields at offsets 20, 24 and 28, not the order in which
  // the pad is tested: 12, then 22, then 6.
  EXPECT_EQ(print.last().f[0], 12.0);
  EXPECT_EQ(print.last().f[1], 22.0);
  EXPECT_EQ(print.last().f[2], 6.0);
}

TEST_F(MenuPageDrawTest, EveryPageDrawsOnlyItsFrameWhileTheOverlayMoves) {
  Stub(slots::DrawInGameMenuFrame);
  // While this answers 1 the overlay is still swinging in or out. Each of the six pages has to
  // stop after its frame in that state.
  DoubleReturning(slots::ViewAngleBlendRunning, 1);
  for (auto* page : tb::test::SlotList{&slots::MainPageDraw, &slots::InventoryPageDraw, &slots::DrawControlsPage,
                     &slots::DrawOptionsPage, &slots::BriefingPageDraw, &slots::DrawTextPage}) {
    events_.clear();
    // Down is pressed on purpose. A page that read its input too early would move a selection, and
    // the check on the text page's entry after the loop would see it.
    Press(menu_pad::kDown);
    ASSERT_FALSE(Call(*page, {kMatrix}).stopped) << page->name();
    ASSERT_EQ(Count("DrawInGameMenuFrame"), 1u) << page->name();
    EXPECT_EQ(Calls("DrawInGameMenuFrame")[0].u(3), kMatrix);
    EXPECT_EQ(Calls("DrawInGameMenuFrame")[0].u(4), 0u);
    // Stands for everything else a page does: fetching a text, changing an option or running the
    // item page's input would each make the sum non-zero.
    EXPECT_EQ(Count("TextById") + Count("ChangeOptionByIndex") + Count("ItemPageInput"), 0u) << page->name();
  }
  EXPECT_EQ(ReadU32(kTextPageEntry), 0u) << "no input while the overlay moves";
}

TEST_F(MenuPageDrawTest, TheFrameDrawsTheFlickerQuadOnlyWhileTheMenuFlickers) {
  // At 224 the flicker is at rest. At 200 the frame adds one scanline quad and one more flat quad,
  // six in place of five, while its strips and triangles stay the same.
  for (uint32_t flicker : {224u, 200u}) {
    events_.clear();
    WriteU32(kMenuFlicker, flicker);
    Call(slots::DrawInGameMenuFrame, {kMatrix, 0});
    EXPECT_EQ(Count("MenuScanlineQuad"), flicker == 224 ? 0u : 1u);
    EXPECT_EQ(Count("DrawFlatQuad"), flicker == 224 ? 5u : 6u);
    EXPECT_EQ(Count("DrawSegmentedStrip"), 2u);
    EXPECT_EQ(Count("DrawMenuTriangles"), 2u);
  }
  // The open form quiets the flicker first.
  events_.clear();
  WriteU32(kMenuFlicker, 200);
  Call(slots::DrawInGameMenuFrame, {kMatrix, 1});
  // Form 1 writes the resting value 224 before it draws, so the scanline quad is left out although
  // the word held 200 on entry. Form 0 in the loop above draws with the value it finds.
  EXPECT_EQ(ReadU32(kMenuFlicker), 224u);
  EXPECT_EQ(Count("MenuScanlineQuad"), 0u);
}

// The noise over the menu: its render states around the draw, the level in
// pixel constant 0 and a random window of the noise texture.
TEST_F(MenuPageDrawTest, TheNoiseOverlaySetsItsStatesTheLevelAndARandomWindow) {
  // The level is the flicker less the base, times the factor: (200 - 150) x 0.5 = 25.
  WriteU32(kMenuFlicker, 200);
  WriteF32(kNoiseLevelBase, 150.0f);
  WriteF32(0x82003DEC, 0.5f);  // the level's factor
  WriteF32(kConst3D04, 0.25f);  // a random draw's share of the texture
  WriteF32(0x82003DE8, 3.0f);   // the window's width and height
  WriteF32(0x82003DE0, 5.0f);
  uint32_t draws = 0;
  // The two random draws answer 8 and then 12. Telling them apart shows that the first one places
  // the window across and the second one down; equal answers would hide a swap.
  Stub(slots::CrtRand, [&draws](PPCContext& c, uint8_t*) { c.r3.u64 = draws++ == 0 ? 8 : 12; });
  double window[4] = {};
  // The window's edges travel in float registers f9 to f12, so the double copies those four
  // itself.
  Stub(slots::DrawImmediateShape, [&window](PPCContext& c, uint8_t*) {
    for (unsigned i = 0; i < 4; ++i) window[i] = c.fpr(9 + i).f64;
  });
  Call(slots::DrawMenuNoiseOverlay);
  // Collects the render-state calls alone, in call order, each with its prefix cut off and the
  // value from r4.
  std::vector<std::pair<std::string, uint32_t>> states;
  const std::string prefix = "D3DDevice_SetRenderState_";
  for (const FrameEvent& e : events_)
    if (e.name.rfind(prefix, 0) == 0) states.emplace_back(e.name.substr(prefix.size()), e.u(4));
  // The whole list is compared, so an added, dropped or reordered state fails. The colour mask 8
  // lets alpha through alone and 15 opens all four channels again, which the later draws of the
  // frame depend on.
  EXPECT_EQ(states, (std::vector<std::pair<std::string, uint32_t>>{
                        {"ColorWriteEnable", 8}, {"StencilPass", 2}, {"StencilRef", 45}, {"StencilEnable", 1},
                        {"AlphaTestEnable", 0}, {"AlphaFunc", 7}, {"AlphaRef", 0}, {"ColorWriteEnable", 15},
                        {"StencilPass", 0}, {"StencilFunc", 2}}));
  const uint32_t device = 0x40600000;
  // Offset 12 is the fourth float of pixel constant 0, the component that carries the level.
  EXPECT_EQ(ReadF32(device + front::kDevicePixelC0 + 12), 25.0f) << "(200 - 150) x 0.5";
  // The top bit of the pending word stands for constant 0. Without it the device would not know
  // that the value changed and the old level could stay in use.
  EXPECT_NE(ReadU32(device + front::kDevicePixelPending) & 0x80000000u, 0u);
  // Left is 8 x 0.25 = 2 and top 12 x 0.25 = 3. Adding the width 3 and the height 5 gives right 5
  // and bottom 8.
  EXPECT_EQ(window[0], 2.0);
  EXPECT_EQ(window[1], 3.0);
  EXPECT_EQ(window[2], 5.0);
  EXPECT_EQ(window[3], 8.0);
}

// --- page 5: the text page ---

TEST_F(MenuPageDrawTest, TheTextPagePrintsItsEntryNumberedFromOneAndSteps) {
  WriteWide(kTextPageFormat, "%d. %s %s");
  // Entry n shows the texts 40325 + 2n and the one after it, so entry 3 shows 40331 and 40332. The
  // four entries form a ring: up from 0 goes to 3, down from 3 to 0. Up and down together cancel.
  // The body shows the entry the call started with; the step is seen at the next draw.
  const struct {
    uint32_t entry, pressed, next;
    const char* body;
  } cases[] = {
      {0, menu_pad::kUp, 3, "1. T40325 T40326"},
      {3, menu_pad::kDown, 0, "4. T40331 T40332"},
      {1, menu_pad::kUp | menu_pad::kDown, 1, "2. T40327 T40328"},
      {2, 0, 2, "3. T40329 T40330"},
      {7, menu_pad::kDown, 0, nullptr},  // a word past the ring shows no entry
  };
  for (const auto& c : cases) {
    events_.clear();
    WriteU32(kTextPageEntry, c.entry);
    WriteU32(kMenuSubState, 1);
    Press(c.pressed);
    Call(slots::DrawTextPage, {kMatrix});
    EXPECT_EQ(ReadU32(kTextPageEntry), c.next) << c.entry;
    // A press clears the sub-state even when the entry stays put, as with up and down together.
    // With no press the 1 written above survives.
    EXPECT_EQ(ReadU32(kMenuSubState), c.pressed ? 0u : 1u);
    // For an entry beyond the ring the page draws its heading and no body, and a press down still
    // brings the word back to 0.
    if (c.body == nullptr) {
      EXPECT_EQ(Blocks(), std::vector<std::string>{"T44121"});
      continue;
    }
    EXPECT_EQ(Blocks(), (std::vector<std::string>{"T44121", c.body}));
    const auto blocks = Calls("DrawMenuTextBlock");
    EXPECT_EQ(blocks[0].u(8), 0x22222222u);
    EXPECT_EQ(blocks[1].u(10), 200u) << "the body is clipped to the view's height";
  }
}

TEST_F(MenuPageDrawTest, TheTextPagePrintsAtMost250UnitsIntoItsBuffer) {
  WriteWide(kTextPageFormat, "%d%s%s");
  // Both texts are 200 characters, far past a 64-byte slot, so they are given addresses 0x1000
  // apart. They are the two texts of entry 0.
  long_texts_ = {{40325, 0x40900000}, {40326, 0x40901000}};
  WriteWide(0x40900000, std::string(200, 'a'));
  WriteWide(0x40901000, std::string(200, 'b'));
  Call(slots::DrawTextPage, {kMatrix});
  const auto blocks = Blocks();
  ASSERT_EQ(blocks.size(), 2u);
  // The 250 units include the terminator: one digit, 200 of the first text and 48 of the second
  // make 249 characters. The second text is cut, and the string still ends properly.
  EXPECT_EQ(blocks[1], "1" + std::string(200, 'a') + std::string(48, 'b'));
}

// --- page 0: the main page ---

TEST_F(MenuPageDrawTest, TheMainListDrawsTheCursorsGroupPassingTheHiddenRows) {
  // Gives the twelve rows the ids 1000 to 1011, so a drawn "T1005" is row 5.
  for (uint32_t i = 0; i < 12; ++i) WriteU32(kMainPageItemTexts + 4 * i, 1000 + i);
  WriteU32(kMainListTop, 100);
  WriteU32(kMainListRowStep, 15);
  WriteU32(kMainListLeft, 40);
  WriteF32(kMainListBarWidth, 120.0f);
  WriteF32(kMainListBarHeight, 12.0f);
  // Row 5 belongs to a group whose list is rows 0, 1, 2 and 5. Rows 3 and 4 are passed over and
  // leave no gap: the fourth drawn row stands at 100 + 3 x 15 = 145.
  WriteU32(kInGameMenuRow, 5);
  Call(slots::MainPageListDraw);
  std::vector<std::string> rows;
  std::vector<float> ys;
  for (const Drawn& d : TextObjects())
    if (d.text.rfind("T10", 0) == 0) {
      rows.push_back(d.text);
      ys.push_back(d.y);
      EXPECT_EQ(d.colour, d.text == "T1005" ? 0x55555555u : 0x11111111u);
    }
  EXPECT_EQ(rows, (std::vector<std::string>{"T1000", "T1001", "T1002", "T1005"}));
  EXPECT_EQ(ys, (std::vector<float>{100, 115, 130, 145}));
  const auto bars = Calls("DrawBox");
  // Four row bars come first, in row order, then the two thin lines around the cursor's bar. The
  // cursor's row is drawn fourth, hence bars[3] has the brighter colour.
  ASSERT_EQ(bars.size(), 6u);
  EXPECT_EQ(bars[3].u(3), 0x006A0090u);
  EXPECT_EQ(bars[0].u(3), 0x00360090u);
  // A bar starts two units left of the text, 40 - 2 = 38, and is 120 wide, so it ends at 158.
  EXPECT_FLOAT_EQ(static_cast<float>(bars[0].f[0]), 38.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(bars[0].f[2]), 158.0f);
  // The cursor's bar (38..158 by 145..157) ruled a unit outside it in the
  // heading's colour, above and below.
  const float edges[2][4] = {{37, 144, 159, 145}, {37, 157, 159, 158}};
  for (unsigned e = 0; e < 2; ++e) {
    const auto& edge = bars[4 + e];
    EXPECT_EQ(edge.u(3), 0x22222222u) << e;
    for (unsigned k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(static_cast<float>(edge.f[k]), edges[e][k]) << e << " " << k;
  }
}

TEST_F(MenuPageDrawTest, TheMainHeadingsStatusSaysWhetherTheObjectivesAreDone) {
  for (uint32_t complete : {0u, 1u}) {
    events_.clear();
    objectives_complete_ = complete;
    WriteU32(kInGameMenuRow, 10);
    Call(slots::MainPageListDraw);
    const auto drawn = TextObjects();
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].text, "T44071");
    EXPECT_EQ(drawn[1].text, complete ? "T44072" : "T44073");
    // The status starts after the measured heading, not at a fixed column: "T44071" is 36 wide, so
    // it stands at 36 + 85 = 121. A longer translation pushes it to the right.
    EXPECT_FLOAT_EQ(drawn[1].x, 6.0f * 6 + 85);  // the heading's width + 85
  }
}

TEST_F(MenuPageDrawTest, TheSelectedItemViewKeepsTheProjectionWhateverTheFlicker) {
  const uint32_t before = 0x40777700;
  // The word at 4496 of the player's record points to the projection in use. The item view draws
  // with a different one, so it must put this pointer back or whatever is drawn next would use the
  // wrong projection.
  WriteU32(RecordAddress(0) + 4496, before);
  for (uint32_t flicker : {224u, 150u}) {
    events_.clear();
    WriteU32(kMenuFlicker, flicker);
    Call(slots::DrawSelectedItemView);
    ASSERT_EQ(Count("MenuItemModelDraw"), 1u);
    EXPECT_EQ(ReadU32(RecordAddress(0) + 4496), before);
  }
}

// --- pages 3 and 2: options and controls ---

TEST_F(MenuPageDrawTest, OnlyTheSelectedOptionRowTakesInputAndTheLoopEndsAfterRowEight) {
  // Ten records of four half-words: the label's id and up to three choice ids. A third choice of 0
  // means that the row has two, as for record 4. Record 9 is filled as well, so a loop that ran
  // one too far would draw "T2009" and fail the label list.
  for (uint32_t r = 0; r < 10; ++r) {
    WriteU16(kOptionRowTable + 8 * r, static_cast<uint16_t>(2000 + r));
    WriteU16(kOptionRowTable + 8 * r + 2, 2100);
    WriteU16(kOptionRowTable + 8 * r + 4, 2101);
    WriteU16(kOptionRowTable + 8 * r + 6, r == 4 ? 0 : 2102);
  }
  // Option record n belongs to page row n + 2, so rows 3 and 6 select records 1 and 4. Row 0 is
  // the music bar's and must leave all the option rows without input.
  for (uint32_t row : {0u, 3u, 6u}) {
    events_.clear();
    WriteU32(kOptionsPageRow, row);
    // Each row's value is 1, so "T2101" is the chosen text everywhere. It is drawn high on the
    // selected row and plain on the others, while "T2100" stays dim.
    option_value_ = 1;
    Call(slots::DrawOptionRows);
    const auto input = Calls("ChangeOptionByIndex");
    ASSERT_EQ(input.size(), row >= 3 ? 1u : 0u) << row;
    if (row >= 3) {
      EXPECT_EQ(input[0].u(3), 2u) << "the menu player's user";
      EXPECT_EQ(input[0].u(4), row - 2);
    }
    std::vector<std::string> labels;
    for (const Drawn& d : TextObjects()) {
      if (d.text.rfind("T20", 0) == 0) {
        labels.push_back(d.text);
        // For row 0 the unsigned subtraction wraps to 4294967294, which matches no label, so all
        // eight labels are then expected in the plain colour.
        EXPECT_EQ(d.colour, d.text == "T200" + std::to_string(row - 2) ? 0x33333333u : 0x11111111u);
      }
      // Record n stands at y = 70 + 15n. For row 6 that is record 4 at 130, the one place where
      // the chosen text must be high.
      if (d.text == "T2101") { EXPECT_EQ(d.colour, row >= 3 && d.y == 15.0f * (row - 2) + 70 ? 0x22222222u : 0x11111111u); }
      if (d.text == "T2100") { EXPECT_EQ(d.colour, 0x44444444u); }
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"T2001", "T2002", "T2003", "T2004", "T2005", "T2006", "T2007",
                                                "T2008"}));
  }
  // Row 4 has two choices, centred on 200 and 250; the others three.
  std::map<float, std::vector<float>> xs;
  // These events are left from the last round, row 6. Grouping by y gives one list of x values per
  // row. A choice of five characters is 30 wide, so its left edge is 15 short of its centre.
  for (const Drawn& d : TextObjects())
    if (d.text.rfind("T21", 0) == 0) xs[d.y].push_back(d.x);
  EXPECT_EQ(xs[130.0f], (std::vector<float>{200 - 15, 250 - 15}));
  EXPECT_EQ(xs[85.0f], (std::vector<float>{180 - 15, 225 - 15, 270 - 15}));
}

TEST_F(MenuPageDrawTest, TheMusicBarWritesTheTopLevelAs127StoredDoubled) {
  // The slot stores twice the level, so 254 is already the top level of 127. With raise held the
  // result has to stay there: 254 goes back to the slot, and the music routine receives 127
  // shifted left by eight bits, 32512.
  View<PlayerSlot>(base(), kSlot).settings.volume_b = 254;
  WriteU32(kOptionsPageRow, 0);
  Hold(menu_pad::kRaise);
  Call(slots::DrawMusicVolumeBar, {kMatrix, 0});
  ASSERT_EQ(Count("SetPlayerVolumeB"), 1u);
  EXPECT_EQ(Calls("SetPlayerVolumeB")[0].u(4), 254u);
  EXPECT_EQ(Calls("SetMusicVolume")[0].u(3), 127u << 8);
  // Another row leaves the level alone: 100 stays 100.
  events_.clear();
  View<PlayerSlot>(base(), kSlot).settings.volume_b = 100;
  WriteU32(kOptionsPageRow, 1);
  Call(slots::DrawMusicVolumeBar, {kMatrix, 0});
  // The bar writes the level back on each draw, also when another row is selected. The expectation
  // is therefore one call with the unchanged 100, not the absence of a call.
  EXPECT_EQ(Calls("SetPlayerVolumeB")[0].u(4), 100u);
  EXPECT_EQ(Count("DrawBox"), 2u);
}

TEST_F(MenuPageDrawTest, TheOptionsPageDrawsBothBarsAndLabelsTheSelectedVolume) {
  WriteU32(kOptionsPageRow, 1);
  WriteU32(kMenuSubState, 1);
  // Arguments 9 to 12 lie on the guest stack, which later calls write over. They have to be copied
  // inside the double, since the recorded event keeps registers.
  std::vector<uint64_t> stacked;
  Stub(slots::DrawMenuTextLines, [&stacked](PPCContext& c, uint8_t* b) {
    for (unsigned n = 9; n <= 12; ++n) stacked.push_back(StackArgument(b, c, n));
  });
  Call(slots::DrawOptionsPage, {kMatrix});
  EXPECT_EQ(Count("VolumeSliderPage"), 1u);
  ASSERT_EQ(Count("DrawMenuTextLines"), 1u) << "the selected row's label while its sub-selection runs";
  EXPECT_EQ(Wide(Calls("DrawMenuTextLines")[0].u(5)), "T44086");
  EXPECT_EQ(Calls("DrawMenuTextLines")[0].u(8), 0x33333333u);
  // Six units a character and one for the outline; the height of the measure, eight.
  EXPECT_EQ(Calls("DrawMenuTextLines")[0].u(10), 37u);
  // In order these are the box height 8 from the measure, two zeros and a last word with all bits
  // set.
  EXPECT_EQ(stacked, (std::vector<uint64_t>{8, 0, 0, 0xFFFFFFFFu}));
  EXPECT_EQ(Blocks()[0], "T44085");
}

TEST_F(MenuPageDrawTest, TheControlsPageRunsItsRowOnFocusAndDrawsTheDiagram) {
  WriteU32(kMenuTextColour, 0x11111111);
  // Focus 0 is the layout row, whose label is then drawn in the selected colour. Focus 2 is the
  // option row, which alone passes its input on, as option index 0. The diagram is drawn in both
  // cases.
  for (uint32_t focus : {0u, 2u}) {
    events_.clear();
    WriteU32(kInGameMenuFocus, focus);
    Call(slots::DrawControlsPage, {kMatrix});
    EXPECT_EQ(Count("ChangeOptionByIndex"), focus == 2 ? 1u : 0u);
    if (focus == 2) { EXPECT_EQ(Calls("ChangeOptionByIndex")[0].u(4), 0u); }
    EXPECT_EQ(Calls("DrawMenuTextBlock")[0].u(8), focus == 0 ? 0x33333333u : 0x11111111u);
    ASSERT_EQ(Count("DrawControlLayoutDiagram"), 1u);
    EXPECT_EQ(Calls("DrawControlLayoutDiagram")[0].u(3), 1u);
    EXPECT_EQ(Calls("DrawControlLayoutDiagram")[0].u(4), 1u);
  }
  // The colour copies are made on the first run only; no slot draws the
  // first form.
  WriteU32(kMenuTextColour, 0x99999999);
  slot_ = 0;
  events_.clear();
  Call(slots::DrawControlsPage, {kMatrix});
  EXPECT_EQ(Calls("DrawControlLayoutDiagram")[0].u(4), 0u);
  EXPECT_EQ(Calls("DrawControlLayoutDiagram")[0].u(9), 0x11111111u);
  // The port's keyboard page stands in for the whole page.
  events_.clear();
  // The hook answers 0x100, whose low byte is 0, so the page must take it as "not handled" and
  // draw as usual. A test of the whole register would suppress the page.
  Stub(slots::KeyboardControlsHook, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x100; });
  Call(slots::DrawControlsPage, {kMatrix});
  EXPECT_EQ(Count("DrawControlLayoutDiagram"), 1u) << "only the low byte answers";
  events_.clear();
  Stub(slots::KeyboardControlsHook, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  Call(slots::DrawControlsPage, {kMatrix});
  // When the hook has taken over, the page stops before it fetches a text, runs the layout
  // selector or draws the diagram.
  EXPECT_EQ(Count("DrawControlLayoutDiagram") + Count("TextById") + Count("ControlLayoutSelector"), 0u);
}

// The layout row of the controls page with the real selector: left and
// right stop at the ends, select wraps; the name of the layout in use is lit.
class ControlLayoutSelectorTest : public MenuPageDrawTest {
 protected:
  void SetUp() override {
    MenuPageDrawTest::SetUp();
    // The base fixture doubles the selector for the page tests. Removing that double lets the real
    // routine run here, with its helpers still stubbed.
    rex::ClearDouble(slots::ControlLayoutSelector);
    // The layout in use comes from layout_. The setter is only recorded and does not write back,
    // so each case starts from exactly the layout it names.
    Stub(slots::GetPlayerControlLayout, [this](PPCContext& c, uint8_t*) { c.r3.u64 = layout_; });
    Stub(slots::SetPlayerControlLayout);
    // The layout records are 20 bytes apart and begin with the name's text id, here 11 to 14. The
    // centres are 100, 200, 300 and 400.
    for (uint32_t i = 0; i < 4; ++i) {
      WriteU16(kControlLayoutTable + 20 * i, static_cast<uint16_t>(11 + i));
      WriteU32(0x824246D8 + 4 * i, 100 * (i + 1));  // the names' centres
    }
  }
  uint32_t layout_ = 0;
};

TEST_F(ControlLayoutSelectorTest, LeftAndRightStopAtTheEndsAndSelectWraps) {
  // Left from 0 and right from 3 stay where they are, while select goes on from 3 to 0. A shared
  // wrap or a shared clamp for all three inputs would fail one of these rows.
  struct Case {
    uint32_t from, pressed, to;
  } cases[] = {{1, menu_pad::kLeft, 0},  {0, menu_pad::kLeft, 0},   {2, menu_pad::kRight, 3},
               {3, menu_pad::kRight, 3}, {1, menu_pad::kSelect, 2}, {3, menu_pad::kSelect, 0}};
  for (const Case& c : cases) {
    events_.clear();
    layout_ = c.from;
    Press(c.pressed);
    Call(slots::ControlLayoutSelector, {50});
    // The setter runs once per call, even when the press changes nothing.
    ASSERT_EQ(Count("SetPlayerControlLayout"), 1u);
    EXPECT_EQ(Calls("SetPlayerControlLayout")[0].u(4), c.to) << "from " << c.from << " pressed " << c.pressed;
  }
  // The sound count runs across all six cases, because clearing events_ does not reset it. Two of
  // the six are the presses at the ends.
  EXPECT_EQ(Sounds(kMenuOptionSound), 6u) << "a press at an end still sounds";
}

TEST_F(ControlLayoutSelectorTest, TheLayoutInUseIsLitAndTheNamesAreCentred) {
  layout_ = 2;
  Call(slots::ControlLayoutSelector, {50});
  EXPECT_EQ(Calls("SetPlayerControlLayout")[0].u(4), 2u) << "no press keeps the layout";
  EXPECT_EQ(sounds_->count(), 0u);
  auto names = TextObjects();
  ASSERT_EQ(names.size(), 4u);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(names[i].text, "T" + std::to_string(11 + i));
    // "T11" is 18 wide, so the name centred on 100 starts at 91. The y of 50 is the routine's
    // single argument.
    EXPECT_EQ(names[i].x, 100.0f * (i + 1) - 9) << "six units a character, centred";
    EXPECT_EQ(names[i].y, 50.0f);
    EXPECT_EQ(names[i].colour, i == 2 ? 0x22222222u : 0x44444444u) << i;
  }
  // Without the focus the row only shows the layout, in the plain colour.
  events_.clear();
  // With the focus on another row the select press has to be ignored: no write, and the layout in
  // use drops from the high colour to the plain one.
  WriteU32(kInGameMenuFocus, 1);
  Press(menu_pad::kSelect);
  Call(slots::ControlLayoutSelector, {50});
  EXPECT_EQ(Count("SetPlayerControlLayout"), 0u);
  EXPECT_EQ(TextObjects()[2].colour, 0x11111111u);
  EXPECT_EQ(TextObjects()[1].colour, 0x44444444u);
}

TEST_F(MenuPageDrawTest, TheLinesWrapperShiftsItsArgumentsAndKeepsItsValue) {
  // The wrapper takes one extra leading argument and hands on the rest one position earlier. The
  // ninth therefore moves from the stack into r10, the tenth to twelfth move one stack slot down,
  // and the last slot is filled with all ones.
  Stub(slots::DrawMenuTextLines, [](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(c.r10.u32, 9u);
    EXPECT_EQ(StackArgument(b, c, 9), 10u);
    EXPECT_EQ(StackArgument(b, c, 10), 11u);
    EXPECT_EQ(StackArgument(b, c, 11), 12u);
    EXPECT_EQ(StackArgument(b, c, 12), 0xFFFFFFFFu);
    // The inner routine answers 77, which must not leak out: the wrapper returns its own first
    // argument, 5.
    c.r3.u64 = 77;
  });
  // This is the stack pointer the call will start with, so the values stored relative to it are
  // found by the wrapper as its ninth to twelfth arguments.
  const uint32_t sp = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  for (unsigned n = 9; n <= 12; ++n) rex::Store64(base(), StackArgumentSlot(sp, n), n);
  EXPECT_EQ(Call(slots::DrawMenuTextLinesKeep, {5, 2, 3, 4, 5, 6, 7, 8}).u32(), 5u);
  const auto lines = Calls("DrawMenuTextLines");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].u(3), 2u);
  EXPECT_EQ(lines[0].u(9), 8u);
}

// --- pages 1 and 4 ---

TEST_F(MenuPageDrawTest, TheInventoryListDrawsOnlyTheBandAndRestoresTheProjection) {
  Stub(slots::CountInventoryEntries, [](PPCContext& c, uint8_t*) { c.r3.u64 = 20; });
  // Entry i is named "N" and its index, so the first ten names are two characters long and the
  // other ten three. The uneven lengths matter for the width of the bar.
  Stub(slots::InventoryEntryText, [this](PPCContext& c, uint8_t*) {
    const uint32_t id = 3000 + c.r3.u32;
    Text(id, "N" + std::to_string(c.r3.u32));
    c.r3.u64 = TextAddress(id);
  });
  // The band's own edges fall exactly on rows 1 and 5, at 152 and 200, which shows that both ends
  // are exclusive.
  WriteU32(kItemPageBandTop, 152);
  WriteU32(kItemPageBandBottom, 200);
  // The timer is counted down by one per draw, from 2 to 1.
  WriteU32(kItemPageSelectTimer, 2);
  WriteU32(RecordAddress(0) + 4496, 0x40777700);
  // The item is drawn under the page's own perspective, of the page's field
  // of view and the display's aspect.
  Stub(slots::ItemListFloatConst, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.75; });
  Stub(slots::DisplayAspectFactor, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.5; });
  uint32_t drawn_under = 0;
  // The projection pointer is put back before the page returns, so the value in force during the
  // item's draw can be seen only from inside this double. It must equal the matrix that
  // Matrix4Perspective was given to fill.
  Stub(slots::MenuItemModelDraw, [&](PPCContext&, uint8_t*) { drawn_under = ReadU32(RecordAddress(0) + 4496); });
  Call(slots::InventoryPageDraw, {kMatrix});
  const auto perspective = Calls("Matrix4Perspective");
  ASSERT_EQ(perspective.size(), 1u);
  EXPECT_EQ(perspective[0].u(3), drawn_under);
  EXPECT_EQ(perspective[0].f[0], 0.75);
  EXPECT_EQ(perspective[0].f[1], 1.5);
  std::vector<float> ys;
  for (const Drawn& d : TextObjects()) ys.push_back(d.y);
  // 140 + 12 i strictly between 152 and 200: rows 2..4 only.
  EXPECT_EQ(ys, (std::vector<float>{164, 176, 188}));
  EXPECT_EQ(ReadU32(RecordAddress(0) + 4496), 0x40777700u);
  EXPECT_EQ(ReadU32(kItemPageSelectTimer), 1u);
  // The bar spans every name, drawn or not.
  const auto bar = Calls("DrawSelectionBar");
  ASSERT_EQ(bar.size(), 1u);
  // The names add up to 10 x 2 + 10 x 3 = 50 characters, 300 units, plus 82. Summing all twenty
  // keeps the bar from changing its width as the list scrolls.
  EXPECT_EQ(bar[0].u(5), 82u + 6 * (10 * 2 + 10 * 3));
  EXPECT_EQ(Count("ItemPageInput"), 1u);
  EXPECT_EQ(Count("ItemPageSelect"), 1u);
}

TEST_F(MenuPageDrawTest, TheBriefingShowsSectionsInCapitalsAndLettersTheListedObjectives) {
  WriteWide(kBriefingPrefixA, "\n");
  WriteWide(kBriefingPrefixB, "");
  WriteWide(kBriefingLetterFormat, "%c) ");
  WriteWide(kPickupClosingText, "Leave");
  WriteWide(0x40710000, "Title");
  // The last character lies outside ASCII. It is there to show that the capitals change the
  // letters a to z and pass accented ones through as they are.
  WriteWide(0x40710100, "go to the dam, \xe9");
  WriteWide(0x40710200, "Blow it");
  // Index 0 is the title, and any other index the section's text. Because section 4 would get a
  // text here as well, the test can tell whether the objectives page wrongly draws one.
  Stub(slots::BriefingText, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 0 ? 0x40710000 : 0x40710100; });
  Stub(slots::ObjectiveCount, [](PPCContext& c, uint8_t*) { c.r3.u64 = 2; });
  // Objective 0 starts at 3 and objective 1 at 0. With the difficulty at 1 the first is not
  // listed, and the second becomes "a)" and not "b)".
  Stub(slots::ObjectiveStartField, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 0 ? 3 : 0; });
  StubReturning(slots::CurrentDifficulty, 1);
  Stub(slots::ObjectiveStatus, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Stub(slots::ObjectiveDescription, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x40710200; });
  // The pulse value goes into bits 16 to 23 of the status colour: 0x80 over 0x400040FF gives
  // 0x408040FF.
  WriteU32(kMenuPulseValue, 0x80);

  WriteU32(kMenuSection, 1);
  Call(slots::BriefingPageDraw, {kMatrix});
  EXPECT_EQ(Blocks(), (std::vector<std::string>{"Title", "T44089", "GO TO THE DAM, \xe9"}));
  EXPECT_EQ(ReadU32(kMenuSection), 1u);

  events_.clear();
  // Section 4 is the objectives list. The draw shows the section it was called with, and the press
  // takes effect in the word afterwards.
  WriteU32(kMenuSection, 4);
  Press(menu_pad::kDown);
  Call(slots::BriefingPageDraw, {kMatrix});
  const auto blocks = Blocks();
  ASSERT_EQ(blocks.size(), 5u);
  EXPECT_EQ(blocks[1], "\na) Blow it") << "objective 0 is left out and takes no letter";
  EXPECT_EQ(blocks[2], "T44073");  // one line: the status fits beside it
  EXPECT_EQ(Calls("DrawMenuTextBlock")[2].u(8), (0x80u << 16) | 0x400040FFu);
  EXPECT_EQ(blocks[4], "LEAVE") << "the objectives end on the closing line alone, not on the last section's text";
  EXPECT_EQ(ReadU32(kMenuSection), 0u) << "down from the objectives wraps to section 0";
}

// The capitals stop only at the terminator: a control unit inside the text
// does not end them.
TEST_F(MenuPageDrawTest, TheBriefingCapitalsRunPastAControlUnitToTheEnd) {
  WriteWide(kPickupClosingText, "Leave");
  WriteWide(0x40710000, "Title");
  WriteWide(0x40710100, "go\x01" "on");
  Stub(slots::BriefingText, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 0 ? 0x40710000 : 0x40710100; });
  WriteU32(kMenuSection, 1);
  Call(slots::BriefingPageDraw, {kMatrix});
  EXPECT_EQ(Blocks(), (std::vector<std::string>{"Title", "T44089", "GO\x01" "ON"}));
}

// Every text block of a briefing section and of the objectives: its place
// at the time of the draw, text, colour and box.
TEST_F(MenuPageDrawTest, TheBriefingPlacesEachBlockWithItsColourAndBox) {
  WriteWide(kBriefingPrefixA, "\n");
  WriteWide(kBriefingPrefixB, "");
  WriteWide(kBriefingLetterFormat, "%c) ");
  WriteWide(kPickupClosingText, "Leave");
  WriteWide(0x40710000, "Title");
  WriteWide(0x40710100, "Go");
  WriteWide(0x40710200, "Blow it");
  Stub(slots::BriefingText, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 0 ? 0x40710000 : 0x40710100; });
  Stub(slots::ObjectiveCount, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  Stub(slots::ObjectiveStartField, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  StubReturning(slots::CurrentDifficulty, 1);
  Stub(slots::ObjectiveStatus, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Stub(slots::ObjectiveDescription, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x40710200; });
  WriteU32(kMenuPulseValue, 0x80);
  // One recorded block as the page passed it. The defaulted comparison checks all the fields
  // together, and the message in the loop prints them when they differ.
  struct Block {
    int32_t x, y;
    std::string text;
    uint32_t colour, width, height;
    bool operator==(const Block&) const = default;
  };
  std::vector<Block> drawn;
  // The x and y arrive as pointers in r3 and r4. They are followed here, during the call, so the
  // place belongs to this block even if the page changes the same words for the next one.
  Stub(slots::DrawMenuTextBlock, [this, &drawn](PPCContext& c, uint8_t*) {
    drawn.push_back({static_cast<int32_t>(ReadU32(c.r3.u32)), static_cast<int32_t>(ReadU32(c.r4.u32)), Wide(c.r5.u32),
                     c.r8.u32, c.r9.u32, c.r10.u32});
  });
  // The title is 30 wide and starts at 145, so its middle is at 160. Each objective gets the full
  // view width of 300 and no height, while headings and section texts get a box of 210 by 8.
  const struct {
    uint32_t section;
    std::vector<Block> blocks;
  } cases[] = {
      {1,
       {{145, 30, "Title", 0x22222222, 30, 8},
        {65, 30, "T44089", 0x22222222, 210, 8},
        {60, 35, "GO", 0x11111111, 210, 8}}},
      {4,
       {{145, 30, "Title", 0x22222222, 30, 8},
        {60, 35, "\na) Blow it", 0x11111111, 300, 0},
        {175, 35, "T44073", (0x80u << 16) | 0x400040FFu, 210, 8},
        {65, 30, "T44092", 0x22222222, 210, 8},
        {60, 35, "LEAVE", 0x11111111, 210, 8}}},
  };
  for (const auto& c : cases) {
    drawn.clear();
    WriteU32(kMenuSection, c.section);
    Call(slots::BriefingPageDraw, {kMatrix});
    ASSERT_EQ(drawn.size(), c.blocks.size()) << "section " << c.section;
    for (size_t i = 0; i < drawn.size(); ++i) {
      const Block& d = drawn[i];
      const Block& e = c.blocks[i];
      EXPECT_EQ(d, e) << "section " << c.section << " block " << i << ": " << d.x << "," << d.y << " " << d.text
                      << " " << std::hex << d.colour << std::dec << " " << d.width << "x" << d.height;
    }
  }
}

// --- the bar mesh ---

TEST_F(MenuPageDrawTest, TheBarFillsTwoStepsAWholeUnitAndMirrorsByDirection) {
  WriteF32(kConst2FF0, 1.0f);
  WriteF32(kImageTwo, 2.0f);
  WriteF32(0x82003E9C, 32.0f);  // the partial step's ramp
  WriteF32(0x82003E90, 10.0f);
  WriteF64(0x82003E88, 90.0);
  WriteF32(kDegreesToRadians, 3.14159265f / 180);
  WriteF32(kConstADC, 100.0f);  // the second part stays unfilled
  WriteF32(0x82003EA0, -1000.0f);
  WriteF32(kConst30B4, 0.0f);
  WriteF32(kImageHalf, -1000.0f);
  // A mesh of 46 vertices of 28 bytes takes 1288 bytes, so the two buffers 0x1000 apart cannot
  // overlap.
  constexpr uint32_t kA = 0x40800000, kB = 0x40801000;
  Call(slots::BuildMenuBarMesh, {kA, 46, 1}, {2.5});
  // The direction is a signed word, and 0xFFFFFFFF is -1.
  Call(slots::BuildMenuBarMesh, {kB, 46, 0xFFFFFFFFu}, {2.5});
  std::vector<uint32_t> alphas;
  // Vertices come in pairs, one pair per step, hence the stride of 56, and byte 27 is the alpha. A
  // fill of 2.5 gives four full steps for the two whole units, then the partial step at 32; the
  // step after it has the unfilled 48, as does the last vertex.
  for (uint32_t i = 0; i < 6; ++i) alphas.push_back(ReadU8(kA + 56 * i + 27));
  EXPECT_EQ(alphas, (std::vector<uint32_t>{255, 255, 255, 255, 32, 48}));
  for (uint32_t v = 0; v < 46; ++v) {
    // The two meshes mirror each other about x = 1, so the x values of each vertex pair add up to
    // 2.
    EXPECT_FLOAT_EQ(ReadF32(kA + 28 * v) + ReadF32(kB + 28 * v), 2.0f) << v;
    EXPECT_EQ(ReadU8(kA + 28 * v + 26), 255u);  // blue stays for d > 0
    EXPECT_EQ(ReadU8(kB + 28 * v + 24), 255u);  // red stays for d < 0
  }
  EXPECT_EQ(ReadU8(kA + 28 * 45 + 27), 48u);
}

// --- the pause options page ---

TEST_F(MenuPageDrawTest, ThePauseOptionsWindowFollowsTheSelectedRow) {
  Stub(slots::ViewportOriginX, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Stub(slots::ViewportOriginY, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  StubReturning(slots::ControlLayoutNameText, TextAddress(9));
  // Each row is an id and the page it belongs to. Row 10 is on page 0 and must not show up beside
  // the rows of page 1, nor count as a place in its window.
  const int32_t rows[][2] = {{10, 0}, {16, 1}, {17, 1}, {18, 1}, {19, 1}, {20, 1}, {25, 1}};
  for (uint32_t i = 0; i < 7; ++i) {
    WriteU32(kPauseOptionRows + 12 * i, static_cast<uint32_t>(rows[i][0]));
    WriteU32(kPauseOptionRows + 12 * i + 4, static_cast<uint32_t>(rows[i][1]));
    WriteU32(kPauseOptionRows + 12 * i + 8, 5000 + static_cast<uint32_t>(rows[i][0]));
  }
  WriteU32(kPauseOptionRowCount, 7);
  // Three rows are shown at a time, with the first at 40 below the middle of the view and 20
  // between rows.
  WriteU32(0x82DEDD38, 3);
  WriteU32(0x82DEDD3C, 40);
  WriteU32(0x82DEDD40, 20);
  // Page 1 holds 16, 17, 18, 19, 20 and 25. Selecting 25, the last, shows the final three rows and
  // not a window that runs past the end; 16 and 17 both fit in the first three.
  const struct {
    int32_t selected;
    std::vector<std::string> labels;
  } cases[] = {{17, {"T5016", "T5017", "T5018"}}, {25, {"T5019", "T5020", "T5025"}}, {16, {"T5016", "T5017", "T5018"}}};
  for (const auto& c : cases) {
    events_.clear();
    // The row field holds the row's id, not its position in the table: 25 stands for the seventh
    // record.
    PauseFields(base(), RecordAddress(0)).row = c.selected;
    option_value_ = 1;
    Call(slots::PauseOptionsDraw);
    std::vector<std::string> labels;
    for (const std::string& b : Blocks())
      if (b.rfind("T50", 0) == 0) labels.push_back(b);
    const auto lines = Calls("DrawMenuTextLines");
    ASSERT_EQ(lines.size(), 1u);
    // The selected row is drawn through the lines routine and the others as blocks, so the window
    // has to be put together from both. Sorting removes the draw order; the labels are equally
    // long, so text order is number order.
    labels.insert(labels.begin() + 0, Wide(lines[0].u(5)));
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, c.labels) << c.selected;
    EXPECT_EQ(Wide(lines[0].u(5)), "T50" + std::to_string(c.selected));
  }
  // Values beside their rows: the layout's name, bit 3 on, bits 4 and 5 on.
  const auto blocks = Blocks();
  EXPECT_NE(std::find(blocks.begin(), blocks.end(), "T44059"), blocks.end());
  EXPECT_NE(std::find(blocks.begin(), blocks.end(), "T44057"), blocks.end());
}

// Every text of the page stands from the middle of the player's view: the
// title a row above the first at the labels' column, each row's label and
// value at the first row's place plus its spacings.
TEST_F(MenuPageDrawTest, ThePauseOptionsPageStandsFromTheMiddleOfTheView) {
  // Origin and size of three views: the whole screen, a quarter at the lower right and a lower
  // half with an odd height. For the last one 121 / 2 is cut to 60, so the middle is at 120 + 60 =
  // 180.
  const struct {
    uint32_t x, y, width, height;
  } views[] = {{0, 0, 320, 240}, {160, 120, 160, 120}, {0, 120, 320, 121}};
  WriteU32(kPauseOptionRows, 16);
  WriteU32(kPauseOptionRows + 4, 1);
  WriteU32(kPauseOptionRows + 8, 5016);
  WriteU32(kPauseOptionRows + 12, 25);
  WriteU32(kPauseOptionRows + 16, 1);
  WriteU32(kPauseOptionRows + 20, 5025);
  WriteU32(kPauseOptionRowCount, 2);
  WriteU32(0x82DEDD38, 6);
  WriteU32(0x82DEDD3C, 30);   // the first row's y
  WriteU32(0x82DEDD40, 16);   // the spacing
  // The label column lies left of the middle, so the word has to be read as signed.
  WriteU32(0x82DEDD44, static_cast<uint32_t>(-50));  // the labels' x
  WriteU32(0x82DEDD48, 60);   // the values' x
  StubReturning(slots::ControlLayoutNameText, TextAddress(9));
  PauseFields(base(), RecordAddress(0)).row = 25;
  struct Place {
    int32_t x, y;
    std::string text;
    bool operator==(const Place&) const = default;
  };
  std::vector<Place> drawn;
  // Shared by both text routines, since the selected row goes through the lines one. It keeps the
  // place as it is at the moment of the draw, in one list for both.
  const auto place = [this, &drawn](PPCContext& c, uint8_t*) {
    drawn.push_back({static_cast<int32_t>(ReadU32(c.r3.u32)), static_cast<int32_t>(ReadU32(c.r4.u32)), Wide(c.r5.u32)});
  };
  Stub(slots::DrawMenuTextBlock, place);
  Stub(slots::DrawMenuTextLines, place);
  for (const auto& v : views) {
    Stub(slots::ViewportOriginX, [&](PPCContext& c, uint8_t*) { c.r3.u64 = v.x; });
    Stub(slots::ViewportOriginY, [&](PPCContext& c, uint8_t*) { c.r3.u64 = v.y; });
    Stub(slots::ViewportExtentWidth, [&](PPCContext& c, uint8_t*) { c.r3.u64 = v.width; });
    Stub(slots::ViewportExtentHeight, [&](PPCContext& c, uint8_t*) { c.r3.u64 = v.height; });
    drawn.clear();
    Call(slots::PauseOptionsDraw);
    // For the second view the middle is 160 + 80 = 240 across and 120 + 60 = 180 down, so its
    // labels stand at x 190 and its first row at y 210. The title is one spacing higher, 30 - 16 =
    // 14 below the middle.
    const int32_t mx = static_cast<int32_t>(v.x + v.width / 2), my = static_cast<int32_t>(v.y + v.height / 2);
    const std::vector<Place> expected = {{mx - 50, my + 14, ""},
                                         {mx + 60, my + 30, Wide(TextAddress(9))},
                                         {mx - 50, my + 30, "T5016"},
                                         {mx - 50, my + 46, "T5025"}};
    EXPECT_EQ(drawn, expected) << v.x << "," << v.y << " " << v.width << "x" << v.height;
  }
}

}  // namespace

namespace {

using namespace tb;

// Two players through the tree's callers: each selected in turn, its view
// model's pass draws its in-game menu (player 0's open on the options page,
// player 1's closed), then the pause menu draws for it (player 1's on its
// options page).
class TwoPlayerMenuFrameTest : public MenuPageDrawTest {
 protected:
  // Guest memory for a small view model, with a view and a projection matrix per player. The
  // addresses are spread out so that a recorded pointer identifies both the kind of data and the
  // player.
  static constexpr uint32_t kHeader = 0x40200000, kList = 0x40200100, kNodes = 0x40200200;
  static constexpr uint32_t kViews = 0x40210000, kProjections = 0x40211000, kParts = 0x40220000;

  void SetUp() override {
    MenuPageDrawTest::SetUp();
    // The header points to a list of four node pointers, and each node points to its own data 16
    // bytes further on. That is enough structure for the real render pass to walk.
    WriteU32(kHeader + 8, kList);
    WriteU16(kHeader + 14, 4);
    for (uint32_t i = 0; i < 4; ++i) {
      WriteU32(kList + 4 * i, kNodes + 32 * i);
      WriteU32(kNodes + 32 * i + 4, kNodes + 32 * i + 16);
    }
    for (uint32_t p = 0; p < 2; ++p) {
      Player(p);
      const uint32_t r = RecordAddress(p);
      WriteU32(r + 744, p == 0 ? 5 : 1);  // the view model's overlay state: 5 with the menu open
      WriteU32(r + 800, 1);
      WriteU32(r + 2340, kHeader);
      // The two players' matrices are 64 bytes apart. A draw for player 1 that used player 0's
      // projection would show up as an address without the + 64.
      WriteU32(r + 4484, kViews + 64 * p);
      WriteU32(r + 4496, kProjections + 64 * p);
    }
    Stub(slots::CurrentPoolAlloc, [](PPCContext& c, uint8_t*) { c.r3.u64 = kParts; });
    Stub(slots::ModelNodeState, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 + 8; });
    for (auto* s : tb::test::SlotList{&slots::AnimUpdateMatrices, &slots::ModelWalkNodes, &slots::DrawModel, &slots::D3DDevice_Clear,
                    &slots::ModelNodeDrawStep})
      Stub(*s);
    DoubleReturning(slots::CountPlayers, 2);
    // Player 1's pause menu is open on page 0's first row.
    WriteU32(kPauseOptionRows, 10);
    WriteU32(kPauseOptionRows + 8, 5010);
    WriteU32(kPauseOptionRowCount, 1);
    WriteU32(0x82DEDD38, 3);
    // The open flag is set in player 1's record alone, so the pause menu must stay silent when
    // player 0 is the current one.
    PauseFields(base(), RecordAddress(1)).open = 1;
    PauseFields(base(), RecordAddress(1)).row = 10;
    for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::ViewportOriginX, &slots::ViewportOriginY, &slots::ViewportExtentWidth,
                    &slots::ViewportExtentHeight})
      DoubleReturning(*s, 0);
    DoubleReturning(slots::GameSetupValueIsTwo, 0);
    // The page and row words are shared, not kept per player. Player 1's view model must draw the
    // closed form although these words name the options page.
    WriteU32(kInGameMenuPage, 3);
    WriteU32(kOptionsPageRow, 4);
  }
};

TEST_F(TwoPlayerMenuFrameTest, EachPlayersMenusDrawInItsOwnRecordAndProjection) {
  std::vector<std::vector<FrameEvent>> frames;
  for (uint32_t p = 0; p < 2; ++p) {
    events_.clear();
    // The player has to be selected before either draw, because both calls take no player argument
    // and work on the current record.
    ASSERT_FALSE(Call(slots::SelectCurrentPlayer, {p}).stopped);
    ASSERT_FALSE(Call(slots::ViewModelRenderPass).stopped) << p;
    ASSERT_FALSE(Call(slots::PauseMenuDraw).stopped) << p;
    // The events are copied out per player before the next round clears them.
    frames.push_back(events_);
  }
  auto count = [](const std::vector<FrameEvent>& es, const std::string& name) {
    return std::count_if(es.begin(), es.end(), [&](const FrameEvent& e) { return e.name == name; });
  };
  auto first = [](const std::vector<FrameEvent>& es, const std::string& name) {
    return *std::find_if(es.begin(), es.end(), [&](const FrameEvent& e) { return e.name == name; });
  };
  // Player 0: the open options page, its selected row's input on its own
  // record's tabs and projection; no pause menu.
  EXPECT_EQ(count(frames[0], "ChangeOptionByIndex"), 1);
  // The strip receives the projection in r4 and its vertices in r5, which lie at 5000 in the
  // player's own record.
  EXPECT_EQ(first(frames[0], "DrawSegmentedStrip").u(4), kProjections);
  EXPECT_EQ(first(frames[0], "DrawSegmentedStrip").u(5), RecordAddress(0) + 5000);
  EXPECT_EQ(count(frames[0], "DrawMenuTextLines"), 0);
  // The options page is number 3, so its tab starts at vertex 3 x 4 = 12.
  EXPECT_EQ(ReadU8(RecordAddress(0) + 7576 + 28 * 12 + 25), 240u) << "player 0's options tab lit";
  // Player 1: the closed overlay in its own record, then its pause options.
  EXPECT_EQ(count(frames[1], "ChangeOptionByIndex"), 0);
  EXPECT_EQ(first(frames[1], "DrawSegmentedStrip").u(4), kProjections + 64);
  EXPECT_EQ(first(frames[1], "DrawSegmentedStrip").u(5), RecordAddress(1) + 5000);
  ASSERT_EQ(count(frames[1], "DrawMenuTextLines"), 1);
  EXPECT_EQ(Wide(first(frames[1], "DrawMenuTextLines").u(5)), "T5010");
}

// The controls page with the real option getters: every drawn place, text,
// colour and diagram argument at the values of the page's layout words.
class ControlsPageLayoutTest : public MenuPageDrawTest {
 protected:
  static constexpr uint32_t kFont = 0x7777, kStyle = 0x6666, kPadSlot = kSlot + 0x800;
  void SetUp() override {
    MenuPageDrawTest::SetUp();
    // The base doubles answer the same value for each bit. With them removed, the real getters
    // read the option words written below, so the test can tell bit 3 from its neighbours.
    rex::ClearDouble(slots::GetPlayerOptionBit3);
    rex::ClearDouble(slots::TestPlayerOptionBit);
    // The menu's user is player number 2 (the stubbed answer for it); the
    // pad's own player, 0, has a slot of its own.
    Stub(kPlayerSlotByPlayerAddress, "PlayerSlotByPlayer",
         [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 2 ? kSlot : kPadSlot; });
    // Bit 3 is set in both slots to begin with, so a test has to make them differ before it
    // matters which of the two was read.
    WriteU32(kSlot + kSlotOptionWordsOffset, 1u << 3);
    WriteU32(kPadSlot + kSlotOptionWordsOffset, 1u << 3);
    // Each layout word gets a number of its own, so a recorded place or argument can be traced to
    // a single word.
    WriteU32(0x82424720, 90);         // layout row y
    WriteU32(0x82424724, 40);         // layout and option row x
    WriteF32(0x8242471C, 121.75f);    // option row y
    WriteU32(0x82424708, 0x0A0B0C0D);  // body colour
    WriteF32(0x8242470C, 300.0f);
    WriteF32(0x82424710, 150.0f);
    WriteF32(0x82424714, 0.75f);
    WriteU32(0x82424718, 3);  // text scale
    WriteU32(0x830884C8, kFont);
    WriteU32(0x83063B10, kStyle);
    WriteU32(0x82424648, 0x66666666);
    WriteF32(0x820019B4, 1.25f);
    Row(504);
    // These doubles are stubbed again to keep what the event does not: the four stack arguments,
    // and the place behind the two pointers at the time of the call.
    for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::DrawMenuTextBlock, &slots::DrawMenuTextLinesKeep, &slots::DrawControlLayoutDiagram})
      Stub(*s, [this, s](PPCContext& c, uint8_t* b) {
        std::vector<uint32_t> words;
        for (unsigned p = 9; p <= 12; ++p) words.push_back(StackArgument(b, c, p));
        stacks_[s->name()].push_back(words);
        if (s == &slots::DrawMenuTextBlock || s == &slots::DrawMenuTextLinesKeep) {
          // The keeping wrapper has one extra leading argument, so its place pointers are in r4
          // and r5 where the block routine has them in r3 and r4.
          const bool keep = s == &slots::DrawMenuTextLinesKeep;
          place_ = {Load32(b, keep ? c.r4.u32 : c.r3.u32), Load32(b, keep ? c.r5.u32 : c.r4.u32)};
        }
      });
  }
  // Record 0 of the option rows: label 501, choices 502, 503 and `third`.
  void Row(uint16_t third) {
    WriteU16(kOptionRowTable, 501);
    WriteU16(kOptionRowTable + 2, 502);
    WriteU16(kOptionRowTable + 4, 503);
    WriteU16(kOptionRowTable + 6, third);
  }
  // Stack arguments by routine name, one entry per call. Clearing events_ does not empty this map,
  // so index 0 is the first call since the fixture was set up.
  std::map<std::string, std::vector<std::vector<uint32_t>>> stacks_;
  std::pair<uint32_t, uint32_t> place_;
};

TEST_F(ControlsPageLayoutTest, TheLayoutRowTheOptionRowAndTheDiagramStandWhereTheWordsSay) {
  WriteU32(kInGameMenuFocus, 0);
  Call(slots::DrawControlsPage, {kMatrix});
  // The layout row's label: text 44082 at the layout words, lit as focused.
  ASSERT_EQ(Count("MeasureText"), 1u);
  const auto m = Calls("MeasureText")[0];
  EXPECT_EQ(Wide(m.u(5)), "T44082");
  EXPECT_EQ(m.u(6), kFont);
  EXPECT_EQ(m.u(7), kStyle);
  EXPECT_EQ(m.u(8), 0u);
  EXPECT_EQ(m.f[0], 1.25);
  ASSERT_EQ(Count("DrawMenuTextBlock"), 1u);
  const auto block = Calls("DrawMenuTextBlock")[0];
  EXPECT_EQ(place_, (std::pair<uint32_t, uint32_t>{40, 90}));
  EXPECT_EQ(Wide(block.u(5)), "T44082");
  EXPECT_EQ(block.u(6), kFont);
  EXPECT_EQ(block.u(7), kStyle);
  EXPECT_EQ(block.u(8), 0x33333333u);
  EXPECT_EQ(block.u(9), 36u);  // six characters
  EXPECT_EQ(block.u(10), 8u);
  // The fourth word is compared with itself, so the check pins the first three: two zeros and a
  // word with all bits set.
  EXPECT_EQ(stacks_["DrawMenuTextBlock"][0], (std::vector<uint32_t>{0, 0, 0xFFFFFFFF, stacks_["DrawMenuTextBlock"][0][3]}));
  ASSERT_EQ(Count("ControlLayoutSelector"), 1u);
  EXPECT_EQ(Calls("ControlLayoutSelector")[0].u(3), 90u);
  // The option row at the row's float, cut to a whole number; bit 3 chose
  // choice 1, lit in the normal colour while the focus is elsewhere.
  const auto texts = TextObjects();
  ASSERT_EQ(texts.size(), 4u);
  // The label starts at x = 40 as it is, while the choices are centred: "T502" is 24 wide and
  // starts at 180 - 12 = 168. The row's y of 121.75 becomes 121.
  const Drawn expected[] = {{"T501", 40, 121, 0x11111111},
                            {"T502", 180 - 12, 121, 0x44444444},
                            {"T503", 225 - 12, 121, 0x11111111},
                            {"T504", 270 - 12, 121, 0x44444444}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(texts[i].text, expected[i].text);
    EXPECT_EQ(texts[i].x, expected[i].x);
    EXPECT_EQ(texts[i].y, expected[i].y);
    EXPECT_EQ(texts[i].colour, expected[i].colour);
  }
  // The diagram: the layout, the slot's own bit 3, the body colour, the
  // stick, overlay and label colours as first copied, the origin, scale
  // and text scale, and the font.
  ASSERT_EQ(Count("DrawControlLayoutDiagram"), 1u);
  const auto d = Calls("DrawControlLayoutDiagram")[0];
  EXPECT_EQ(d.u(3), 1u);
  EXPECT_EQ(d.u(4), 1u);
  EXPECT_EQ(d.u(8), 0x0A0B0C0Du);
  EXPECT_EQ(d.u(9), 0x11111111u);
  EXPECT_EQ(d.u(10), 0x22222222u);
  // The origin, the scale and the text scale travel as floats. The last one is stored as the
  // integer 3 and must be converted, not passed as raw bits.
  EXPECT_EQ(std::vector<double>(d.f, d.f + 4), (std::vector<double>{300, 150, 0.75, 3}));
  EXPECT_EQ(stacks_["DrawControlLayoutDiagram"][0][0], kFont);
  EXPECT_EQ(stacks_["DrawControlLayoutDiagram"][0][2], 0x11111111u);
  // The stored colour copies: plain, high and plain again. The word 7 has its three low bits set,
  // one for each copy made, which keeps a later run from making them again.
  EXPECT_EQ(ReadU32(0x82F1FA88), 0x11111111u);
  EXPECT_EQ(ReadU32(0x82F1FA84), 0x22222222u);
  EXPECT_EQ(ReadU32(0x82F1FA80), 0x11111111u);
  EXPECT_EQ(ReadU32(0x82F1FA8C), 7u);
}

TEST_F(ControlsPageLayoutTest, TheOptionRowsChoicesFollowTheFocusTheVariantAndTheRowsForm) {
  // One combination of focus, variant, row form and option bits, with what the row and the diagram
  // must show for it.
  struct Case {
    uint32_t focus, variant;
    uint16_t third;
    uint32_t option_word;  // the slot's first option word
    std::vector<float> xs;  // the choices' centres
    uint32_t label_colour, lit_colour;
    int lit;                // the choice drawn lit, -1 none
    uint32_t diagram_form;
    // Wider than the 32-bit word it stands for, so -1 can mean "same as the slot" while 0 remains
    // a word that a case can ask for.
    int64_t pad_word = -1;  // the pad's own player's first option word; -1 the same
  };
  // The variant moves the first of three choices from 180 to 170 and the second from 225 to 220,
  // and the first of two from 200 to 190; the last choice keeps its place. Words with bit 4 or bit
  // 2 alone must leave choice 0 lit, so a getter that is off by one bit fails.
  const Case cases[] = {
      {2, 0, 504, 1u << 3, {180, 225, 270}, 0x33333333, 0x22222222, 1, 1},
      {0, 1, 504, 1u << 3, {170, 220, 270}, 0x11111111, 0x11111111, 1, 1},
      {0, 0, 0, 1u << 3, {200, 250}, 0x11111111, 0x11111111, 1, 1},
      {0, 1, 0, 1u << 3, {190, 250}, 0x11111111, 0x11111111, 1, 1},
      {0, 0, 504, 1u << 4, {180, 225, 270}, 0x11111111, 0x11111111, 0, 0},
      {0, 0, 504, 1u << 2, {180, 225, 270}, 0x11111111, 0x11111111, 0, 0},
      // The row reads the user's player number, the diagram the pad's player.
      {0, 0, 504, 1u << 3, {180, 225, 270}, 0x11111111, 0x11111111, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "focus " << c.focus << " variant " << c.variant << " third " << c.third
                                    << " word " << c.option_word);
    events_.clear();
    WriteU32(kInGameMenuFocus, c.focus);
    WriteU32(0x83062CE0, c.variant);
    WriteU32(kSlot + kSlotOptionWordsOffset, c.option_word);
    // Both slots get the same word unless the case names one for the pad's player. The last case
    // does, which separates the row's source from the diagram's.
    WriteU32(kPadSlot + kSlotOptionWordsOffset, c.pad_word < 0 ? c.option_word : static_cast<uint32_t>(c.pad_word));
    Row(c.third);
    Call(slots::DrawControlsPage, {kMatrix});
    const auto texts = TextObjects();
    // The label plus the choices. With two choices this also proves that the empty third id
    // creates no text object.
    ASSERT_EQ(texts.size(), 1 + c.xs.size());
    EXPECT_EQ(texts[0].colour, c.label_colour);
    for (size_t i = 0; i < c.xs.size(); ++i) {
      // A choice such as "T502" is 24 wide, so it starts 12 left of its centre.
      EXPECT_EQ(texts[1 + i].x, c.xs[i] - 12) << i;
      EXPECT_EQ(texts[1 + i].colour, static_cast<int>(i) == c.lit ? c.lit_colour : 0x44444444u) << i;
    }
    EXPECT_EQ(Calls("DrawControlLayoutDiagram").at(0).u(4), c.diagram_form);
    EXPECT_EQ(Count("ChangeOptionByIndex"), c.focus == 2 ? 1u : 0u);
  }
}

}  // namespace
