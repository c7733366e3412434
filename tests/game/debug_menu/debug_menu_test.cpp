/*
 * Tests the debug menu by running its routines on pages and items laid out in guest memory. Pages
 * come either from MakePage, as plain lists for navigation, or from the menu's own build, which
 * links the root to its pages. A step of input reads the scripted pad, moves the cursor and calls
 * the item's Activate and Update through its operations table. Doubled routines record their
 * arguments, so drawing and actions are checked by what they ask for. Build needs the body rows in
 * memory first, and stick pushes depend on the values left by the frame before.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include "debug_menu_bench.h"
#include "players/profile_progress.h"
#include "game_menus/game_menus.h"
#include "game_menus/modifiers.h"
#include "players/option_bits.h"
#include "debug_menu/debug_menu.h"
#include "players/modifier_records.h"
#include "players/player_record.h"
#include "render_front/render_front.h"
#include "world_geometry/world_geometry.h"
#include "game_pads/pads.h"
#include "debug_menu/menu_drawing.h"
#include "stage_objects/setup_records.h"
#include "stage_words/game_state_words.h"

namespace {

using rex::PPCContext;
namespace s = tb::slots;

class DebugMenuTest : public tb::test::DebugMenuBench {
 protected:
  // One input step on the page with the stick as given; axes 2 and 3 hold
  // the previous frame's values, as the pad block does.
  void Frame(uint32_t page, double x, double y, uint32_t buttons = 0) {
    // The old values must move to axes 2 and 3 before axes 0 and 1 are overwritten. The menu tells
    // a new push from a held one by comparing the two pairs, so copying afterwards would make each
    // push look held from its first frame.
    axes[2] = axes[0];
    axes[3] = axes[1];
    axes[0] = x;
    axes[1] = y;
    pressed = buttons;
    Call(s::DebugMenuInput, {page});
  }
  uint32_t Index(uint32_t page, uint32_t item) {
    auto items = Items(page);
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == item) return static_cast<uint32_t>(i);
    // Not on the page. The value lies far beyond the positions of the pages used here, which have
    // at most 70 items, so a lost cursor fails a comparison instead of passing for the first item.
    return 999;
  }
  void Build(std::vector<std::string> bodies = {"alpha", "beta"}) {
    // The rows go in before the build because it makes one body item for each named row and stops
    // at the row without a name. With the two default names the body page has two items.
    WriteBodyRows(bodies);
    Call(s::DebugMenuBuild);
  }
};

// --- state and navigation ---

TEST_F(DebugMenuTest, PausesOnlyOutsideNetworkMatches) {
  // Both doubles capture these by reference, so assigning them later changes what the menu is told
  // on its next question.
  uint32_t network = 0, flag = 0;
  auto& net = Double(s::IsNetworkGame, [&](PPCContext& c, uint8_t*) { c.r3.u64 = network; });
  Double(s::NetMultiplayerFlagGet, [&](PPCContext& c, uint8_t*) { c.r3.u64 = flag; });
  EXPECT_EQ(Call(s::DebugMenuPausesGame).u32(), 0u);
  // A closed menu answers at once: the network is not asked at all.
  EXPECT_EQ(net.count(), 0u);
  Call(s::DebugMenuSetOpen, {0, 1});
  EXPECT_EQ(Call(s::DebugMenuPausesGame).u32(), 1u);
  network = 1;
  EXPECT_EQ(Call(s::DebugMenuPausesGame).u32(), 1u);
  // Being in a network game does not stop the pause by itself, as the check above shows; it takes
  // the multiplayer flag as well.
  flag = 1;
  EXPECT_EQ(Call(s::DebugMenuPausesGame).u32(), 0u);
}

TEST_F(DebugMenuTest, SetOpenKeepsPadAndLowByte) {
  // The open state is the low byte of the argument: 0x101 opens the menu, and 0x100 further down
  // closes it although the whole value is not zero. The first argument is kept as the pad number.
  Call(s::DebugMenuSetOpen, {2, 0x101});
  EXPECT_EQ(ReadU32(tb::kDebugMenuPad), 2u);
  EXPECT_EQ(Call(s::DebugMenuIsOpen).u32(), 1u);
  Call(s::DebugMenuSetOpen, {0, 0x100});
  EXPECT_EQ(Call(s::DebugMenuIsOpen).u32(), 0u);
}

TEST_F(DebugMenuTest, HeldStickMovesAtOnceThenAfterTheDelaysAndStopsAtTheTop) {
  const uint32_t page = MakePage(40);
  // Starting at the bottom, item 39, leaves room for each repeat of the run, so no move is
  // swallowed by the top of the page.
  Page(page).cursor = Items(page).back();
  std::vector<int> moved_on;
  uint32_t before = Index(page, Page(page).cursor);
  for (int frame = 0; frame < 30; ++frame) {
    Frame(page, 0, 1.0);
    const uint32_t now = Index(page, Page(page).cursor);
    if (now != before) moved_on.push_back(frame);
    before = now;
  }
  // The first push moves at frame 0, the next move waits the first delay of 12 frames, and the
  // later ones come 4 apart. These six moves take the cursor from 39 to 33, which is why the fresh
  // push below ends at 32.
  EXPECT_EQ(moved_on, (std::vector<int>{0, 12, 16, 20, 24, 28}));
  // Released and pushed again: at once.
  Frame(page, 0, 0);
  Frame(page, 0, 1.0);
  EXPECT_EQ(Index(page, Page(page).cursor), 32u);
  // Up from the top leaves the cursor.
  Page(page).cursor = Page(page).top;
  // The frame at rest makes the following push a new one. Without it the cursor could stay put
  // merely because the repeat delay was still running, and the test would say nothing about the
  // top.
  Frame(page, 0, 0);
  Frame(page, 0, 1.0);
  EXPECT_EQ(Page(page).cursor, Page(page).top);
}

TEST_F(DebugMenuTest, HorizontalJumpIsOnePerPushAndNeedsThirtyOneItems) {
  const uint32_t page = MakePage(40);
  // A jump is 31 items: from 0 to 31. That leaves eight items below in a page of 40, so the later
  // push right finds no full jump and stays, while the push left has exactly 31 above it and
  // reaches the top.
  Frame(page, 1.0, 0);
  EXPECT_EQ(Index(page, Page(page).cursor), 31u);
  Frame(page, 1.0, 0);  // held: no second jump
  EXPECT_EQ(Index(page, Page(page).cursor), 31u);
  Frame(page, 0, 0);
  Frame(page, 1.0, 0);  // fewer than 31 below: stays
  EXPECT_EQ(Index(page, Page(page).cursor), 31u);
  Frame(page, 0, 0);
  Frame(page, -1.0, 0);
  EXPECT_EQ(Index(page, Page(page).cursor), 0u);
}

// A push exactly at a threshold is no push; the next float past it is one:
// up and down one item, right and left a page jump of 31.
TEST_F(DebugMenuTest, APushMovesOnlyPastItsThreshold) {
  const uint32_t page = MakePage(70);
  // The nearest floats beyond each threshold, the smallest pushes that can count. Thresholds are
  // single precision, so the step is taken between floats and then widened to the double the pad
  // returns.
  const double up = std::nextafter(kHigh, 1.0f), down = std::nextafter(kLow, -1.0f);
  struct Case {
    double x, y;
    int moved;
  };
  const Case cases[] = {{0, kHigh, 0}, {0, up, -1},  {0, kLow, 0}, {0, down, 1},
                        {kHigh, 0, 0}, {up, 0, 31}, {kLow, 0, 0}, {down, 0, -31}};
  // Item 35 of 70 has 35 items above and 34 below, so a jump of 31 fits in both directions and a
  // cursor that stays can only mean the push was not accepted.
  const uint32_t start = Items(page)[35];
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    Page(page).cursor = start;
    // The stick rests before each case, so the previous-frame axes read zero and the push under
    // test counts as new whatever the case before it did.
    Frame(page, 0, 0);
    Frame(page, 0, 0);
    Frame(page, c.x, c.y);
    EXPECT_EQ(static_cast<int>(Index(page, Page(page).cursor)), 35 + c.moved);
  }
}

// A left push held over frames jumps once, as a right one does; a push
// held onto a page whose countdown ran out waits for a new push; a page
// with a back page still updates and activates its item without back.
TEST_F(DebugMenuTest, HeldLeftJumpsOnceAndAHeldPushWithoutCountdownWaits) {
  const uint32_t page = MakePage(70);
  // From item 65 one jump left lands on 34. A second jump would still have room, down to 3, so the
  // unchanged position after the held frame is due to the hold and not to the page's end.
  Page(page).cursor = Items(page)[65];
  Frame(page, 0, 0);
  Frame(page, -1.0, 0);
  EXPECT_EQ(Index(page, Page(page).cursor), 34u);
  Frame(page, -1.0, 0);  // held: no second jump
  EXPECT_EQ(Index(page, Page(page).cursor), 34u);
  // Pushed down on the last frame as well, with no countdown left.
  Frame(page, 0, -1.0);
  EXPECT_EQ(Index(page, Page(page).cursor), 35u);
  // A held push repeats when a running countdown ends. Zero means that none is running, so twenty
  // held frames neither move the cursor nor start the countdown again.
  Page(page).countdown = 0;
  for (int i = 0; i < 20; ++i) Frame(page, 0, -1.0);
  EXPECT_EQ(Index(page, Page(page).cursor), 35u);
  EXPECT_EQ(Page(page).countdown, 0);

  auto& update = Double(s::DebugMenuItemNoUpdate);
  const uint32_t root = MakePage(1), toggles = MakePage(1, tb::kToggleItemOps);
  const uint32_t flag = Bump(16);
  // A toggle item holds the address of its byte in the word at 16, so the activation below can be
  // seen as the byte turning from 0 to 1.
  WriteU32(Items(toggles)[0] + 16, flag);
  // Having a back page must not matter unless the back button is down: this frame stays on the
  // page, activates its toggle and still runs the item's Update once.
  Page(toggles).back = root;
  WriteU32(tb::kDebugMenuCurrentPage, toggles);
  Frame(toggles, 0, 0, tb::kDebugMenuButtonActivate);
  EXPECT_EQ(Current(), toggles);
  EXPECT_EQ(update.count(), 1u);
  EXPECT_EQ(ReadU8(flag), 1u);
}

// The message page's title is copied up to 19 units; one that fills the
// buffer leaves it empty.
TEST_F(DebugMenuTest, TheMessagePagesTitleOfNineteenIsKeptAndLongerIsEmpty) {
  for (const size_t n : {19u, 20u}) {
    SCOPED_TRACE(n);
    WriteWide(tb::kDebugMenuMessageTitleText, std::u16string(n, u'm'));
    // Old text in the buffer tells an emptied title from one that was not written: with 20 units
    // the result must be the empty string, not this word. The buffer holds 19 units and a
    // terminator.
    WriteWide(tb::kDebugMenuMessageTitle, u"stale");
    Build();
    EXPECT_EQ(ReadWide(tb::kDebugMenuMessageTitle), n == 19 ? std::u16string(19, u'm') : u"");
  }
}

// A side push from a frame that rested exactly on the threshold is a new
// push: it jumps.
TEST_F(DebugMenuTest, ASidePushFromTheThresholdItselfJumps) {
  const uint32_t page = MakePage(70);
  const double right = std::nextafter(kHigh, 1.0f), left = std::nextafter(kLow, -1.0f);
  // The first frame rests at exactly 0.5 or -0.5, which does not count as pushed. The next frame
  // is one float further, so the test for a new push has to use the same strict comparison on the
  // previous value as on the present one.
  for (const auto& [rest, push, moved] : {std::tuple{kHigh, right, 31}, {kLow, left, -31}}) {
    SCOPED_TRACE(push);
    Page(page).cursor = Items(page)[35];
    Frame(page, rest, 0);
    Frame(page, push, 0);
    EXPECT_EQ(static_cast<int>(Index(page, Page(page).cursor)), 35 + moved);
  }
}

TEST_F(DebugMenuTest, BackReturnsWithoutUpdateAndDoesNothingOnARootPage) {
  auto& update = Double(s::DebugMenuItemNoUpdate);
  const uint32_t root = MakePage(2), page = MakePage(2);
  WriteU32(tb::kDebugMenuCurrentPage, root);
  Frame(root, 0, 0, tb::kDebugMenuButtonBack);
  EXPECT_EQ(Current(), root);
  // With no page to go back to, the button changes nothing and the frame goes on to the item's
  // Update as usual.
  EXPECT_EQ(update.count(), 1u);
  Page(page).back = root;
  WriteU32(tb::kDebugMenuCurrentPage, page);
  Frame(page, 0, 0, tb::kDebugMenuButtonBack);
  EXPECT_EQ(Current(), root);
  // Still one: going back ends the step before the Update of the page being left.
  EXPECT_EQ(update.count(), 1u);
}

TEST_F(DebugMenuTest, ActivateGoesToTheItemUnderTheCursorBeforeItMoves) {
  const uint32_t page = MakePage(3, tb::kToggleItemOps);
  const uint32_t first = Items(page)[0];
  WriteU32(first + 16, 0x82F0CBA4);
  // The byte starts at 1 and the input step masks it while it reads the pad and activates the
  // item, which the double checks from inside. Afterwards the step puts it back, so the menu reads
  // as open again at the end.
  Call(s::DebugMenuSetOpen, {0, 1});
  std::vector<uint32_t> activated;
  Double(s::DebugMenuToggleItemActivate, [&](PPCContext& c, uint8_t* b) {
    activated.push_back(c.r3.u32);
    EXPECT_EQ(rex::Load8(b, tb::kDebugMenuOpenByte), 0u);  // seen as closed
  });
  // The stick and the button act in the same frame. Activate receives the first item although the
  // cursor finishes on the second, so the button is handled before the move.
  Frame(page, 0, -1.0, tb::kDebugMenuButtonActivate);
  EXPECT_EQ(activated, std::vector<uint32_t>{first});
  EXPECT_EQ(Index(page, Page(page).cursor), 1u);
  EXPECT_EQ(Call(s::DebugMenuIsOpen).u32(), 1u);
}

TEST_F(DebugMenuTest, StageStepClosesTheMenuFromInsideTheInputStep) {
  const uint32_t page = MakePage(1, tb::kStageStepOps);
  // The word at 16 is the amount to step by, and the doubled stage routine receives it as its
  // first argument.
  WriteU32(Page(page).top + 16, 1);
  auto& step = Double(s::DebugStepStage);
  Call(s::DebugMenuSetOpen, {0, 1});
  // The input step restores the open byte it masked once Activate returns. A close made inside
  // Activate has to outlast that restore, or the menu would be open again on the next frame.
  Frame(page, 0, 0, tb::kDebugMenuButtonActivate);
  ASSERT_EQ(step.count(), 1u);
  EXPECT_EQ(step.last().r[0], 1u);
  EXPECT_EQ(Call(s::DebugMenuIsOpen).u32(), 0u);
  // Called on its own it closes the menu as well.
  Call(s::DebugMenuSetOpen, {0, 1});
  Call(s::DebugMenuStageStep, {Page(page).top});
  EXPECT_EQ(ReadU8(tb::kDebugMenuOpenByte), 0u);
}

TEST_F(DebugMenuTest, StatusTextRunsDownWhileOpenAndGoesBelowTheFloor) {
  // A page without items also checks that an update copes with a null cursor while the status time
  // runs down.
  const uint32_t page = MakePage(0);
  WriteU32(tb::kDebugMenuCurrentPage, page);
  WriteU32(tb::kDebugMenuStatusText, tb::kDebugMenuStatusBuffer);
  WriteF32(tb::kDebugMenuStatusTime, 1.0f);
  int frames = 0;
  // The limit of ten frames keeps the test from hanging if the text is not taken away.
  while (ReadU32(tb::kDebugMenuStatusText) != 0 && frames < 10) {
    Call(s::DebugMenuUpdate);
    ++frames;
  }
  EXPECT_EQ(frames, 3);  // 0.5, 0.0, then -0.5 is below the floor
  // Without a text the time stands still.
  const float left = ReadF32(tb::kDebugMenuStatusTime);
  Call(s::DebugMenuUpdate);
  EXPECT_EQ(ReadF32(tb::kDebugMenuStatusTime), left);
}

TEST_F(DebugMenuTest, OnlyRoutinesOfTheIndirectTablesSpanAreBound) {
  // The last word of the span, the first past it and one off a word.
  const uint32_t last = rex::kCodeBase + rex::kIndirectSpan - 4, past = last + 4, odd = last - 6;
  // Each 4-byte code word has an 8-byte entry, hence twice the offset from the start of the code:
  // a routine 12 bytes in has its entry at 24.
  auto entry = [](uint32_t target) { return rex::kIndirectTableBase + 2 * (target - rex::kCodeBase); };
  // SetUp has already bound the tables, so the entries are cleared first and whatever is found in
  // them later was written by the bind below. For the odd address the entry of the aligned word
  // below it is watched.
  for (uint32_t t : {last, past, odd - 2})
    for (uint32_t w = 0; w < 8; w += 4) WriteU32(entry(t) + w, 0);
  WriteU32(tb::kLinkItemOps + tb::kOpActivate, last);
  WriteU32(tb::kModifierItemOps + tb::kOpActivate, past);
  WriteU32(tb::kToggleItemOps + tb::kOpActivate, odd);
  tb::BindDebugMenuOperations(base());
  EXPECT_NE(ReadU32(entry(last)) | ReadU32(entry(last) + 4), 0u);
  EXPECT_EQ(ReadU32(entry(past)) | ReadU32(entry(past) + 4), 0u);
  EXPECT_EQ(ReadU32(entry(odd - 2)) | ReadU32(entry(odd - 2) + 4), 0u);
}

// The build binds the kinds' routines itself.
TEST_F(DebugMenuTest, TheBuildBindsTheKindsRoutines) {
  const uint32_t target = ReadU32(tb::kLinkItemOps + tb::kOpActivate);
  const uint32_t entry = rex::kIndirectTableBase + 2 * (target - rex::kCodeBase);
  // SetUp bound this routine too. Clearing its entry undoes that, so a filled entry after the
  // build can be the build's own work.
  WriteU32(entry, 0);
  WriteU32(entry + 4, 0);
  Build();
  EXPECT_NE(ReadU32(entry) | ReadU32(entry + 4), 0u);
}

// Every kind's Activate and Update entries of the image's tables reach the
// kind's own routines once bound.
TEST_F(DebugMenuTest, EachKindsTableEntriesReachItsOwnRoutines) {
  const struct {
    uint32_t ops;
    rex::GuestFunctionSlot* activate;
    rex::GuestFunctionSlot* update;
  } kinds[] = {
      {tb::kLinkItemOps, &s::DebugMenuLinkItemActivate, &s::DebugMenuItemNoUpdate},
      {tb::kModifierItemOps, &s::DebugMenuModifierItemActivate, &s::DebugMenuItemNoUpdate},
      {tb::kToggleItemOps, &s::DebugMenuToggleItemActivate, &s::DebugMenuItemNoUpdate},
      {tb::kStageStepOps, &s::DebugMenuStageStep, &s::DebugMenuItemNoUpdate},
      {tb::kSoundStepOps, &s::DebugMenuSoundStep, &s::DebugMenuItemNoUpdate},
      {tb::kCallbackItemOps, &s::DebugMenuCallbackItemActivate, &s::DebugMenuItemNoUpdate},
      {tb::kFloatItemOps, &s::DebugMenuFloatItemActivate, &s::DebugMenuFloatItemUpdate},
      {tb::kByteItemOps, &s::DebugMenuByteItemActivate, &s::DebugMenuByteItemUpdate},
      {tb::kIntItemOps, &s::DebugMenuIntItemActivate, &s::DebugMenuIntItemUpdate},
      {tb::kBodyItemOps, &s::DebugMenuBodyItemActivate, &s::DebugMenuItemNoUpdate},
      {tb::kModelItemOps, &s::DebugMenuModelItemActivate, &s::DebugMenuItemNoUpdate},
      {tb::kCompleteAllOps, &s::DebugMenuCompleteAllStages, &s::DebugMenuItemNoUpdate},
      {tb::kCompleteNextOps, &s::DebugMenuCompleteNextStage, &s::DebugMenuItemNoUpdate},
      {tb::kFreeCameraOps, &s::DebugMenuToggleFreeCamera, &s::DebugMenuItemNoUpdate},
      {tb::kPlaySoundOps, &s::DebugMenuPlaySelectedSound, &s::DebugMenuItemNoUpdate},
      {tb::kRestartAudioOps, &s::DebugMenuRestartAudio, &s::DebugMenuItemNoUpdate},
      {tb::kMessageItemOps, &s::DebugMenuItemNoUpdate, &s::DebugMenuItemNoUpdate},
  };
  const uint32_t item = Bump(64);
  for (const auto& k : kinds) {
    auto& activate = Double(*k.activate);
    // The message kind has one routine for both entries, so one double serves them and its count
    // reaches 2 after the second call. The other kinds get a double for each entry and expect 1
    // from both.
    auto& update = k.update == k.activate ? activate : Double(*k.update);
    // The call goes by the address stored in the table and through the entry bound for it, so a
    // wrong table word and a wrong binding would both reach the wrong double.
    tb::CallGuestAddress(ctx(), base(), ReadU32(k.ops + tb::kOpActivate), {item});
    EXPECT_EQ(activate.count(), 1u) << std::hex << k.ops;
    tb::CallGuestAddress(ctx(), base(), ReadU32(k.ops + tb::kOpUpdate), {item});
    EXPECT_EQ(update.count(), k.update == k.activate ? 2u : 1u) << std::hex << k.ops;
  }
}

// --- the tree ---

TEST_F(DebugMenuTest, BuildMakesTheRootAndItsPagesInOrder) {
  // The title's buffer holds a longer text from before: the copy ends it.
  WriteWide(tb::kDebugMenuMessageTitle, u"Messages and more");
  Build();
  ASSERT_NE(Root(), 0u);
  EXPECT_EQ(Current(), Root());
  const auto root = Items(Root());
  ASSERT_EQ(root.size(), 16u);
  EXPECT_EQ(Page(Root()).cursor, root[0]);
  EXPECT_EQ(Item(root[0]).label, 0x82001980u);
  EXPECT_EQ(Item(root[15]).operations, tb::kRestartAudioOps);
  EXPECT_EQ(Page(Root()).back, 0u);

  const auto a = Items(LinkedPage(0x82001980));
  ASSERT_EQ(a.size(), 23u);
  EXPECT_EQ(Item(a[0]).operations, tb::kCompleteAllOps);
  EXPECT_EQ(Item(a[1]).operations, tb::kCompleteNextOps);
  std::vector<uint32_t> codes;
  // The first two items are the completion actions and carry no modifier code, so the codes are
  // read from the third item on. Expected are 80 and then 35 to 54, which makes 21 codes and, with
  // the two actions, the 23 items checked above.
  for (size_t i = 2; i < a.size(); ++i) codes.push_back(ReadU32(a[i] + 16));
  std::vector<uint32_t> expected{80};
  for (uint32_t c = 35; c <= 54; ++c) expected.push_back(c);
  EXPECT_EQ(codes, expected);

  const auto back = Items(LinkedPage(0x82000C90));
  ASSERT_EQ(back.size(), 1u);
  // The word at 16 of a link is its target page, so this page's single link leads back to the
  // root.
  EXPECT_EQ(ReadU32(back[0] + 16), Root());
  EXPECT_EQ(Items(LinkedPage(0x8200135C)).size(), 24u);
  EXPECT_EQ(Items(LinkedPage(0x82000F48)).size(), 15u);
  EXPECT_EQ(Items(LinkedPage(0x82000F9C)).size(), 2u);
  // The model page: one item for each asset row 212..223, each keeping its row.
  std::vector<int32_t> rows;
  for (uint32_t item : Items(LinkedPage(0x82000F6C)))
    rows.push_back(tb::View<tb::DebugMenuRowItem>(base(), item).row);
  // The page need not list the rows in row order, so both sides are compared as sorted lists. A
  // row used twice or left out still shows, since the list must be exactly 212 to 223.
  std::sort(rows.begin(), rows.end());
  std::vector<int32_t> model_rows(12);
  std::iota(model_rows.begin(), model_rows.end(), 212);
  EXPECT_EQ(rows, model_rows);
  const uint32_t messages = ReadU32(tb::kDebugMenuMessagePage);
  EXPECT_EQ(Page(messages).title, tb::kDebugMenuMessageTitle);
  // The page's title and the link's label are the same buffer, so rewriting that one text changes
  // the page and the root's entry together.
  EXPECT_EQ(Item(ReadU32(tb::kDebugMenuMessageLink)).label, tb::kDebugMenuMessageTitle);
  EXPECT_EQ(ReadWide(tb::kDebugMenuMessageTitle), u"Messages");
}

TEST_F(DebugMenuTest, SortedPagesOrderLabelsWithEqualAndPrefixLabelsAbove) {
  const uint32_t page = MakePage(0);
  // Inserted in this order, the second label goes above the first, the second beta goes above its
  // equal, and alp goes above alpha because it is a prefix of it. From the top that gives alp,
  // alpha, the later beta, the earlier beta.
  const std::u16string labels[] = {u"beta", u"alpha", u"beta", u"alp"};
  std::vector<uint32_t> items;
  for (size_t i = 0; i < 4; ++i) {
    const uint32_t label = kText + 64 * static_cast<uint32_t>(i);
    WriteWide(label, labels[i]);
    const uint32_t item = Bump(16);
    Item(item) = {};
    Item(item).label = label;
    Call(s::DebugMenuPageInsertSorted, {page, item});
    items.push_back(item);
  }
  EXPECT_EQ(Items(page), (std::vector<uint32_t>{items[3], items[1], items[2], items[0]}));
  // The first item inserted takes the cursor and keeps it; items placed above it later do not pull
  // the cursor to the new top.
  EXPECT_EQ(Page(page).cursor, items[0]);
  EXPECT_EQ(Page(page).bottom, items[0]);
  EXPECT_EQ(Item(items[1]).above, items[3]);
}

TEST_F(DebugMenuTest, BodyNamesOfNineteenFitAndLongerLeaveTheLabelEmpty) {
  Build({std::string(19, 'b'), std::string(20, 'a')});
  const auto bodies = Items(LinkedPage(0x82000F9C));
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(ReadWide(Item(bodies[0]).label), u"");  // empty sorts first
  EXPECT_EQ(ReadWide(Item(bodies[1]).label), std::u16string(19, u'b'));
  // The label points into the item itself. Its 20 units fill the 40 bytes from 16 to 56, where the
  // item's row number begins, so a copy that ran on would overwrite the row.
  EXPECT_EQ(Item(bodies[1]).label, bodies[1] + 16);
}

TEST_F(DebugMenuTest, AllocationFailureStopsTheBuildAndKeepsWhatIsLinked) {
  // Ten allocations succeed and each later one returns null.
  fail_after = 10;  // inside modifier page A
  tb::test::LogCapture log;
  Build();
  EXPECT_TRUE(log.Contains("Debug menu: the game pool has no"));
  EXPECT_EQ(Current(), Root());
  EXPECT_TRUE(Items(Root()).empty());  // page A's link never joined
  // The build stops at the failure, so the message page is not made and its word stays null. The
  // call below has to notice that before it links a line to the page.
  EXPECT_EQ(ReadU32(tb::kDebugMenuMessagePage), 0u);
  // A message before the page exists updates only the count.
  WriteWide(kText, u"lost");
  Call(s::DebugMenuAddMessage, {kText});
  EXPECT_EQ(ReadU32(tb::kDebugMenuMessageCount), 1u);
}

// --- drawing ---

struct Drawn {
  uint32_t item, colour;
  double x, y;
};

TEST_F(DebugMenuTest, CursorIsDrawnOverItsShadowAndColumnsBreakPastTheLimit) {
  const uint32_t page = MakePage(6);
  Page(page).cursor = Items(page)[1];
  // The double keeps the calls in order: item 0, item 1 as a shadow, item 1 in the cursor colour,
  // then items 2 to 5. Six items therefore make seven draws, and from index 2 on a draw's index is
  // one more than its item's.
  std::vector<Drawn> drawn;
  Double(s::DebugMenuItemDrawLabel, [&](PPCContext& c, uint8_t*) {
    drawn.push_back({c.r3.u32, c.r4.u32, c.fpr(1).f64, c.fpr(2).f64});
  });
  auto& title = Double(s::TextCreate);
  EXPECT_FALSE(Call(s::DebugMenuDrawPage, {page}).stopped) << "the walk ends at the bottom item";
  ASSERT_EQ(title.count(), 1u);
  EXPECT_EQ(title.last().r[1], kFont0);
  ASSERT_EQ(drawn.size(), 7u);
  // The shadow is drawn before the label it belongs to, one unit right and down, so the coloured
  // text covers it.
  EXPECT_EQ(drawn[1].colour, 0x000000FFu);
  EXPECT_EQ(drawn[1].x, kX0 + 1.0);
  EXPECT_EQ(drawn[1].y, kY0 + kLineStep + 1.0);
  EXPECT_EQ(drawn[2].colour, kCursorColour);
  EXPECT_EQ(drawn[2].y, kY0 + kLineStep);
  EXPECT_EQ(drawn[0].colour, kItemColour);
  // Lines at 60, 70, 80, 90, 100 (at the limit stays), then a new column.
  EXPECT_EQ(drawn[5].y, 100.0);
  // A column is 200 wide, so the sixth item moves from x 40 to 240 and starts again at the first
  // line.
  EXPECT_EQ(drawn[6].x, kX0 + kColumn);
  EXPECT_EQ(drawn[6].y, kY0);
}

TEST_F(DebugMenuTest, IntegerValuesAreFormattedFromTheirSinglePrecisionValue) {
  const uint32_t item = Bump(40), value = Bump(16), format = Bump(32);
  WriteWide(format, u"%.0f");
  auto& it = tb::View<tb::DebugMenuIntItem>(base(), item);
  it.head.operations = tb::kIntItemOps;
  it.head.label = kText;
  it.variable = value;
  it.format = format;
  // This is 2^24 + 1, the first whole number that single precision cannot hold. It rounds to
  // 16777216, so the text shows that the value passes through a float on its way to the format.
  WriteU32(value, 16777217);
  auto& line = Double(s::DebugMenuDrawLine);
  std::u16string shown;
  // The text is read while the call is being made, from the address in the third argument, so the
  // test sees what was in the buffer at the moment it was drawn.
  Double(s::TextCreate, [&](PPCContext& c, uint8_t*) { shown = ReadWide(c.r5.u32); });
  Call(s::DebugMenuIntItemDraw, {item, kItemColour}, {40.0, 60.0});
  EXPECT_EQ(line.count(), 1u);
  EXPECT_EQ(shown, u"16777216");
  // A value that needs 20 characters or more shows nothing.
  WriteWide(format, u"%020.0f");
  Call(s::DebugMenuIntItemDraw, {item, kItemColour}, {40.0, 60.0});
  EXPECT_EQ(shown, u"");
}

TEST_F(DebugMenuTest, ToggleBoxFollowsItsByteAndTakesTheLabelsColour) {
  const uint32_t item = Bump(20), flag = Bump(16);
  WriteU32(item + 16, flag);
  WriteU32(tb::kCheckBoxOnTexture + 4, 0x1111);
  WriteU32(tb::kCheckBoxOffTexture + 4, 0x2222);
  // The double returns the word at 4 of the record it is given. The first argument of the quad
  // then tells which of the two box records the item chose.
  Double(s::PickAlternateOrDefault, [](PPCContext& c, uint8_t* b) { c.r3.u64 = rex::Load32(b, c.r3.u32 + 4); });
  auto& quad = Double(s::DrawDebugTexturedQuad);
  auto& line = Double(s::DebugMenuDrawLine);
  WriteU8(flag, 1);
  Call(s::DebugMenuToggleItemDraw, {item, kCursorColour}, {40.0, 60.0});
  WriteU8(flag, 0);
  Call(s::DebugMenuToggleItemDraw, {item, kCursorColour}, {40.0, 60.0});
  ASSERT_EQ(quad.count(), 2u);
  EXPECT_EQ(quad.calls[0].r[0], 0x1111u);
  EXPECT_EQ(quad.calls[1].r[0], 0x2222u);
  EXPECT_EQ(quad.last().r[1], kCursorColour);
  EXPECT_EQ(quad.last().f[2], 48.0);  // right edge
  EXPECT_EQ(line.last().f[0], 48.0);  // the label after the box
}

// A label is one text chain: made in the line font, placed, coloured and,
// for the sized kind, scaled to the line step; released last-made first.
TEST_F(DebugMenuTest, LabelsAreOneTextChainPlacedColouredAndSized) {
  const uint32_t item = Bump(20);
  Item(item) = {};
  Item(item).label = kText;
  auto& create = Double(s::TextCreate);
  auto& position = Double(s::TextSetPosition);
  auto& colour = Double(s::TextSetColour);
  auto& scale = Double(s::TextSetScale);
  auto& release = Double(s::ObjectRelease);
  const struct {
    const rex::GuestFunctionSlot* draw;
    bool sized;
  } cases[] = {{&s::DebugMenuDrawLine, false}, {&s::DebugMenuItemDrawLabelSized, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sized);
    // The recorders add up over both cases, so the counts from before the call mark where this
    // case's calls begin.
    const size_t scaled = scale.count(), released = release.count();
    ASSERT_FALSE(Call(*c.draw, {item, kCursorColour}, {40.0, 60.0}).stopped);
    EXPECT_EQ(create.last().r[1], kFont1);
    EXPECT_EQ(create.last().r[2], kText);
    // Each step of the chain reads the handle before it and writes its own one word further on:
    // created at h, placed at h + 4, coloured at h + 8 and, for the sized kind, scaled at h + 12.
    const uint64_t h = create.last().r[0];
    EXPECT_EQ(position.last().f[0], 40.0);
    EXPECT_EQ(position.last().f[1], 60.0);
    EXPECT_EQ(position.last().r[0], h + 4);
    EXPECT_EQ(position.last().r[1], h);
    EXPECT_EQ(colour.last().r[0], h + 8);
    EXPECT_EQ(colour.last().r[1], h + 4);
    EXPECT_EQ(colour.last().r[2], kCursorColour);
    ASSERT_EQ(scale.count(), scaled + (c.sized ? 1 : 0));
    if (c.sized) {
      EXPECT_EQ(scale.last().f[0], kLineStep);
      EXPECT_EQ(scale.last().r[0], h + 12);
      EXPECT_EQ(scale.last().r[1], h + 8);
    }
    std::vector<uint64_t> handles;
    for (size_t i = released; i < release.count(); ++i) handles.push_back(release.calls[i].r[0]);
    std::vector<uint64_t> want;
    // The handles from the highest down: h + 8, h + 4, h for the plain line, with h + 12 in front
    // for the sized one. Each step owns its own handle, so each one needs its own release.
    for (uint64_t k = c.sized ? 4 : 3; k-- > 0;) want.push_back(h + 4 * k);
    EXPECT_EQ(handles, want);
  }
}

// A modifier's box shows the current player's bit of its active byte, as
// the modifiers' own test answers it.
TEST_F(DebugMenuTest, AModifierBoxShowsTheCurrentPlayersBit) {
  const uint32_t item = Bump(20);
  tb::View<tb::DebugMenuModifierItem>(base(), item).code = 30;
  WriteU32(tb::kCheckBoxOnTexture + 4, 0x1111);
  WriteU32(tb::kCheckBoxOffTexture + 4, 0x2222);
  Double(s::PickAlternateOrDefault, [](PPCContext& c, uint8_t* b) { c.r3.u64 = rex::Load32(b, c.r3.u32 + 4); });
  auto& quad = Double(s::DrawDebugTexturedQuad);
  Double(s::DebugMenuDrawLine);
  // Player 1 is bit 1, the value 2. The byte 0x01 is set for another player and 0xFD for all
  // players but this one, so both must show the off box; testing the byte for non-zero would fail
  // on them.
  WriteU32(tb::kControlPlayerIndex, 1);
  const struct {
    uint8_t bits;
    uint32_t texture;
  } cases[] = {{0x02, 0x1111}, {0x01, 0x2222}, {0xFD, 0x2222}, {0xFF, 0x1111}};
  for (const auto& c : cases) {
    WriteU8(tb::kModifierActiveBits + 30, c.bits);
    Call(s::DebugMenuModifierItemDraw, {item, kItemColour}, {40.0, 60.0});
    EXPECT_EQ(quad.last().r[0], c.texture) << int(c.bits);
  }
}

TEST_F(DebugMenuTest, MessagesAppendInOrderAndTheTitleCounts) {
  Build();
  // Starting from 4 shows that the title prints the running count and not the number of lines on
  // the page: three lines make it 7.
  WriteU32(tb::kDebugMenuMessageCount, 4);
  for (const char16_t* text : {u"one", u"two", u"three"}) {
    WriteWide(kText, text);
    Call(s::DebugMenuAddMessage, {kText});
  }
  WriteWide(kText, u"changed");  // the page keeps copies
  const auto lines = Items(ReadU32(tb::kDebugMenuMessagePage));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(ReadWide(Item(lines[0]).label), u"one");
  EXPECT_EQ(ReadWide(Item(lines[2]).label), u"three");
  EXPECT_EQ(Item(lines[2]).operations, tb::kMessageItemOps);
  // The first line is the page's top and where its cursor starts; the rest hang below it.
  const auto& page = Page(ReadU32(tb::kDebugMenuMessagePage));
  EXPECT_EQ(page.top, lines[0]);
  EXPECT_EQ(page.cursor, lines[0]);
  EXPECT_EQ(page.bottom, lines[2]);
  EXPECT_EQ(ReadWide(tb::kDebugMenuMessageTitle), u"Messages 7");
}

// A line whose text finds no room is counted but takes no item block: the
// page keeps its lines and nothing is copied to a null block.
TEST_F(DebugMenuTest, AMessageWhoseCopyFindsNoRoomIsCountedButNotListed) {
  Build();
  const uint32_t page = ReadU32(tb::kDebugMenuMessagePage);
  WriteWide(kText, u"kept");
  Call(s::DebugMenuAddMessage, {kText});
  // From here the pool has only blocks of up to 16 bytes.
  std::vector<uint32_t> asked;
  // This double takes the place of the bench's allocator. Thirteen units and a terminator need 14
  // x 2 = 28 bytes and get null, while an item block of 16 would still succeed, so the failure
  // falls on the text alone.
  Double(s::PoolAlloc, [&](PPCContext& c, uint8_t*) {
    asked.push_back(c.r3.u32);
    c.r3.u64 = c.r3.u32 <= 16 ? Bump(c.r3.u32) : 0;
  });
  WriteWide(kText, u"a longer line");
  Call(s::DebugMenuAddMessage, {kText});
  EXPECT_EQ(asked, (std::vector<uint32_t>{28}));  // thirteen units and the terminator
  const auto lines = Items(page);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(ReadWide(Item(lines[0]).label), u"kept");
  EXPECT_EQ(Page(page).bottom, lines[0]);
  // Copying to the null block, or linking the line through it, would leave its mark at address
  // zero.
  EXPECT_EQ(ReadU32(0), 0u);
  EXPECT_EQ(ReadU32(tb::kDebugMenuMessageCount), 2u);
  EXPECT_EQ(ReadWide(tb::kDebugMenuMessageTitle), u"Messages 2");
  // A short line fits both blocks and joins below.
  WriteWide(kText, u"ok");
  Call(s::DebugMenuAddMessage, {kText});
  // The text block is asked for first, 3 x 2 = 6 bytes, and the 16-byte item after it. This order
  // lets a failed text end the work before an item exists that would have no label.
  EXPECT_EQ(asked, (std::vector<uint32_t>{28, 6, 16}));
  ASSERT_EQ(Items(page).size(), 2u);
  EXPECT_EQ(ReadWide(Item(Items(page)[1]).label), u"ok");
}

// A pool block comes back with whatever it held before: a new line still
// ends the page and links up to the line it joins.
TEST_F(DebugMenuTest, AMessageInAReusedBlockEndsThePage) {
  Build();
  const uint32_t page = ReadU32(tb::kDebugMenuMessagePage);
  WriteWide(kText, u"first");
  Call(s::DebugMenuAddMessage, {kText});
  const uint32_t first = Items(page).back();
  std::vector<uint32_t> blocks;
  Double(s::PoolAlloc, [&](PPCContext& c, uint8_t*) {
    const uint32_t block = Bump(c.r3.u32);
    // Each word of the block gets a value that is not zero. A line that relied on fresh memory
    // would keep this as its link below, and a walk of the page would follow it out of the list.
    for (uint32_t i = 0; i < c.r3.u32; i += 4) WriteU32(block + i, 0x82F0CBA4);
    blocks.push_back(block);
    c.r3.u64 = block;
  });
  WriteWide(kText, u"second");
  Call(s::DebugMenuAddMessage, {kText});
  ASSERT_EQ(blocks.size(), 2u);
  // The blocks come in the order they are asked for: the text is the first and the item the
  // second.
  const uint32_t line = blocks[1];
  EXPECT_EQ(Item(line).operations, tb::kMessageItemOps);
  EXPECT_EQ(Item(line).label, blocks[0]);
  EXPECT_EQ(Item(line).below, 0u);
  EXPECT_EQ(Item(line).above, first);
  EXPECT_EQ(Item(first).below, line);
  EXPECT_EQ(Page(page).bottom, line);
  EXPECT_EQ(ReadWide(Item(line).label), u"second");
}

// The menu's draw: the current page, then the status text in the line font
// at the status place, uncoloured and unsized; no status, no text.
TEST_F(DebugMenuTest, TheMenuDrawsTheCurrentPageThenItsStatusText) {
  // The page's draw is doubled, so this address is passed on and compared but no page is read from
  // it.
  WriteU32(tb::kDebugMenuCurrentPage, 0x40005000);
  std::vector<std::string> order;
  auto& page = Double(s::DebugMenuDrawPage, [&](PPCContext&, uint8_t*) { order.push_back("page"); });
  auto& create = Double(s::TextCreate, [&](PPCContext&, uint8_t*) { order.push_back("text"); });
  auto& position = Double(s::TextSetPosition);
  auto& colour = Double(s::TextSetColour);
  auto& scale = Double(s::TextSetScale);
  auto& release = Double(s::ObjectRelease);
  WriteU32(tb::kDebugMenuStatusText, tb::kDebugMenuStatusBuffer);
  Call(s::DebugMenuDraw);
  EXPECT_EQ(order, (std::vector<std::string>{"page", "text"}));
  ASSERT_EQ(page.count(), 1u);
  EXPECT_EQ(page.last().r[0], 0x40005000u);
  ASSERT_EQ(create.count(), 1u);
  EXPECT_EQ(create.last().r[1], kFont1);
  EXPECT_EQ(create.last().r[2], tb::kDebugMenuStatusBuffer);
  ASSERT_EQ(position.count(), 1u);
  EXPECT_EQ(position.last().f[0], 300.0);
  EXPECT_EQ(position.last().f[1], 400.0);
  EXPECT_EQ(colour.count(), 0u);
  EXPECT_EQ(scale.count(), 0u);
  // One release for the created text and one for the placed text; without a colour or scale step
  // there are no further handles.
  EXPECT_EQ(release.count(), 2u);
  WriteU32(tb::kDebugMenuStatusText, 0);
  Call(s::DebugMenuDraw);
  EXPECT_EQ(page.count(), 2u);
  EXPECT_EQ(create.count(), 1u);
}

// The plain label kind draws its line where it is asked, in its colour.
TEST_F(DebugMenuTest, APlainLabelIsItsLineAtItsPlace) {
  const uint32_t item = Bump(20);
  auto& line = Double(s::DebugMenuDrawLine);
  // With the line's own drawing doubled, this shows that the kind adds nothing of its own: item,
  // colour and place go through unchanged.
  Call(s::DebugMenuItemDrawLabel, {item, kCursorColour}, {40.0, 60.0});
  ASSERT_EQ(line.count(), 1u);
  EXPECT_EQ(line.last().r[0], item);
  EXPECT_EQ(line.last().r[1], kCursorColour);
  EXPECT_EQ(line.last().f[0], 40.0);
  EXPECT_EQ(line.last().f[1], 60.0);
}

// Every box kind: the on or off box as its state says, an 8-unit square
// at the place in the label's colour over the whole texture, then the
// label just right of the box.
TEST_F(DebugMenuTest, EachBoxKindShowsItsStateAndPutsTheLabelAfterTheBox) {
  WriteU32(tb::kCheckBoxOnTexture + 4, 0x1111);
  WriteU32(tb::kCheckBoxOffTexture + 4, 0x2222);
  Double(s::PickAlternateOrDefault, [](PPCContext& c, uint8_t* b) { c.r3.u64 = rex::Load32(b, c.r3.u32 + 4); });
  struct Quad {
    uint32_t r[10];
    float f[8];
  };
  std::vector<Quad> quads;
  Double(s::DrawDebugTexturedQuad, [&](PPCContext& c, uint8_t* b) {
    Quad q{};
    // The first eight integer arguments arrive in registers from r3 on; the ninth and tenth are on
    // the stack and are read here, during the call, while the caller's frame still holds them.
    for (int i = 0; i < 8; ++i) q.r[i] = c.gpr(3 + i).u32;
    q.r[8] = tb::StackArgument(b, c, 9);
    q.r[9] = tb::StackArgument(b, c, 10);
    for (int i = 0; i < 8; ++i) q.f[i] = static_cast<float>(c.fpr(1 + i).f64);
    quads.push_back(q);
  });
  auto& line = Double(s::DebugMenuDrawLine);
  const uint32_t item = Bump(60);
  const struct {
    const char* name;
    rex::GuestFunctionSlot* draw;
    uint32_t state_at;  // the word or byte the kind reads
    bool byte;
    uint32_t state;
    uint32_t texture;
  } cases[] = {
      {"callback on", &s::DebugMenuCallbackItemDraw, item + 16, true, 1, 0x1111},
      {"callback off", &s::DebugMenuCallbackItemDraw, item + 16, true, 0, 0x2222},
      {"body on its row", &s::DebugMenuBodyItemDraw, tb::kBodyOverrideRow, false, 7, 0x1111},
      {"body on the row after", &s::DebugMenuBodyItemDraw, tb::kBodyOverrideRow, false, 8, 0x2222},
      {"body with none", &s::DebugMenuBodyItemDraw, tb::kBodyOverrideRow, false, 0xFFFFFFFF, 0x2222},
      {"model on its row", &s::DebugMenuModelItemDraw, tb::kCarriedModelOverride, false, 7, 0x1111},
      {"model on the row before", &s::DebugMenuModelItemDraw, tb::kCarriedModelOverride, false, 6, 0x2222},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The item is cleared and both overrides are set to none for each case, so a box can be on
    // only because of the state that this case writes afterwards.
    for (uint32_t i = 0; i < 60; i += 4) WriteU32(item + i, 0);
    // The body and model kinds are on when the override equals this row. The cases try 7 itself, a
    // neighbour on one side and the value for none, so a test for any override at all would fail.
    WriteU32(item + 56, 7);  // the row of a body or model item
    WriteU32(tb::kBodyOverrideRow, 0xFFFFFFFF);
    WriteU32(tb::kCarriedModelOverride, 0xFFFFFFFF);
    if (c.byte) WriteU8(c.state_at, static_cast<uint8_t>(c.state)); else WriteU32(c.state_at, c.state);
    quads.clear();
    const size_t lines = line.count();
    Call(*c.draw, {item, kCursorColour}, {40.0, 60.0});
    ASSERT_EQ(quads.size(), 1u);
    const Quad& q = quads[0];
    const uint32_t want_r[10] = {c.texture, kCursorColour, 0, 0, 0, 0, 0, 0, 1, 2};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(q.r[i], want_r[i]) << "argument " << i + 1;
    // The square runs from (40, 60) to (48, 68), and the last four values cover the texture from 0
    // to 1 in both directions. The label then starts at the box's right edge, 48.
    const float want_f[8] = {40, 60, 48, 68, 0, 0, 1, 1};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(q.f[i], want_f[i]) << "f" << i + 1;
    ASSERT_EQ(line.count(), lines + 1);
    EXPECT_EQ(line.last().r[0], item);
    EXPECT_EQ(line.last().r[1], kCursorColour);
    EXPECT_EQ(line.last().f[0], 48.0);
    EXPECT_EQ(line.last().f[1], 60.0);
  }
}

// A float or byte item: its label at the place, then its value formatted
// into the kind's own buffer and drawn 50 units right in the same colour.
// A value of 19 characters shows; 20 leave the buffer empty; a format unit
// past 0xFF is read as '?'.
TEST_F(DebugMenuTest, FloatAndByteValuesShowBesideTheirLabel) {
  const uint32_t item = Bump(40), variable = Bump(16), format = Bump(64);
  auto& line = Double(s::DebugMenuDrawLine);
  auto& create = Double(s::TextCreate);
  auto& position = Double(s::TextSetPosition);
  auto& colour = Double(s::TextSetColour);
  const struct {
    const char* name;
    bool is_float;
    // Written as a big-endian word, so a byte variable is its top eight bits: 0xC8000000 reads as
    // 200. In 0x00FFFFFF the byte is 0 while its neighbours are full, which shows that one byte
    // alone is read.
    uint32_t raw;  // the variable's bits
    std::u16string format;
    std::u16string shown;
  } cases[] = {
      {"float", true, std::bit_cast<uint32_t>(2.25f), u"%.2f", u"2.25"},
      {"float of 19", true, std::bit_cast<uint32_t>(1.0f), u"%019.0f", u"0000000000000000001"},
      {"float of 20", true, std::bit_cast<uint32_t>(1.0f), u"%020.0f", u""},
      {"float, wide unit", true, std::bit_cast<uint32_t>(3.0f), u"\u0141%.0f", u"?3"},
      {"float, first wide unit", true, std::bit_cast<uint32_t>(3.0f), u"\u0100%.0f", u"?3"},
      {"float, last narrow unit", true, std::bit_cast<uint32_t>(3.0f), u"\u00FF%.0f", u"\u00FF3"},
      {"byte", false, 0xC8000000u, u"%.0f", u"200"},
      {"byte at zero", false, 0x00FFFFFFu, u"v%.0f", u"v0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteU32(item + 16, variable);
    WriteU32(variable, c.raw);
    // The two kinds keep the address of their format at different places, 36 in a float item and
    // 32 in a byte item.
    WriteU32(item + (c.is_float ? 36 : 32), format);
    WriteWide(format, c.format);
    const uint32_t buffer = c.is_float ? tb::kDebugMenuFloatText : tb::kDebugMenuByteText;
    // Old text makes the 20-character case meaningful: the buffer has to be emptied, not just left
    // as it was.
    WriteWide(buffer, u"stale");
    const size_t lines = line.count(), texts = create.count();
    Call(c.is_float ? s::DebugMenuFloatItemDraw : s::DebugMenuByteItemDraw, {item, kCursorColour}, {40.0, 60.0});
    ASSERT_EQ(line.count(), lines + 1);
    EXPECT_EQ(line.last().r[0], item);
    EXPECT_EQ(line.last().r[1], kCursorColour);
    EXPECT_EQ(line.last().f[0], 40.0);
    EXPECT_EQ(line.last().f[1], 60.0);
    ASSERT_EQ(create.count(), texts + 1);
    EXPECT_EQ(create.last().r[1], kFont1);
    EXPECT_EQ(create.last().r[2], buffer);
    EXPECT_EQ(ReadWide(buffer), c.shown);
    // The value stands 50 right of the label's place, 40 + 50 = 90, whatever the label's own
    // length.
    EXPECT_EQ(position.last().f[0], 90.0);
    EXPECT_EQ(position.last().f[1], 60.0);
    EXPECT_EQ(colour.last().r[2], kCursorColour);
  }
}

// --- value items ---

class ValueItemTest : public DebugMenuTest {
 protected:
  void SetUp() override {
    // The base must run first because it writes a screen position of 60 to the same word that
    // serves here as the upper edge of the dead zone. With that value left in place a full push of
    // 1.0 would still count as centred.
    DebugMenuTest::SetUp();
    WriteF32(tb::kConstBD4, -0.2f);  // dead zone D- .. D+
    WriteF32(tb::kConstB84, 0.2f);
    WriteF32(tb::kDebugMenuFloatRate, 100.0f);
    WriteF32(tb::kDebugMenuByteRate, 100.0f);
    WriteF32(tb::kDebugMenuIntRate, 100.0f);
  }
  // Builds a float item with an empty accumulator and a variable of its own. The operations, label
  // and format are not filled in, so it suits direct calls of Update and Activate but not drawing.
  uint32_t FloatItem(float value, float step, float lower, float upper) {
    const uint32_t item = Bump(40), variable = Bump(16);
    auto& f = tb::View<tb::DebugMenuFloatItem>(base(), item);
    f.variable = variable;
    f.step = step;
    f.lower = lower;
    f.upper = upper;
    f.accumulator = 0;
    WriteF32(variable, value);
    return item;
  }
  float Var(uint32_t item) { return ReadF32(ReadU32(item + 16)); }
};

TEST_F(ValueItemTest, CentredStickRestsTheAccumulator) {
  const uint32_t item = FloatItem(0.5f, 0.25f, 0, 1);
  WriteF32(item + 24, 7.0f);
  // Inside the dead zone of -0.2 to 0.2, so the 7.0 stored above is thrown away; otherwise it
  // would be spent as steps on the next push. The NaN below fails every comparison and has to rest
  // the accumulator in the same way.
  axes[0] = 0.1;
  Call(s::DebugMenuFloatItemUpdate, {item});
  EXPECT_EQ(ReadF32(item + 24), 0.0f);
  axes[0] = std::nan("");
  WriteF32(item + 24, 7.0f);
  Call(s::DebugMenuFloatItemUpdate, {item});
  EXPECT_EQ(ReadF32(item + 24), 0.0f);
  EXPECT_EQ(Var(item), 0.5f);
}

TEST_F(ValueItemTest, FloatStepsWholePastTheLimitOnceAndKeepsTheRemainder) {
  const uint32_t item = FloatItem(0.9f, 0.25f, 0, 1.0f);
  axes[0] = 1.0;
  Call(s::DebugMenuFloatItemUpdate, {item});
  // From 0.9, below the limit of 1.0, one step of 0.25 leads to 1.15. The limit is tested before a
  // step and not after it, so the value passes it once and then stops, while the accumulator still
  // holds the steps not taken.
  EXPECT_FLOAT_EQ(Var(item), 0.9f + 0.25f);
  const float kept = ReadF32(item + 24);
  EXPECT_GT(kept, 0.25f);  // the stopped steps stay in the accumulator
  Call(s::DebugMenuFloatItemUpdate, {item});
  EXPECT_FLOAT_EQ(Var(item), 1.15f);
  EXPECT_GT(ReadF32(item + 24), kept);
  axes[0] = -1.0;
  // Emptied so that what the upward pushes left behind does not have to be worked off before the
  // value can fall.
  WriteF32(item + 24, 0);
  Call(s::DebugMenuFloatItemUpdate, {item});
  EXPECT_LT(Var(item), 0.0f + 0.25f);  // down in whole steps to at most one step below
  // Far from the limits each whole step down is taken from the
  // accumulator, which keeps less than a step.
  const uint32_t wide = FloatItem(5.0f, 0.25f, -10.0f, 10.0f);
  WriteF32(tb::kDebugMenuFloatRate, 0.5f);
  Call(s::DebugMenuFloatItemUpdate, {wide});
  const float taken = 5.0f - Var(wide);
  EXPECT_GT(taken, 0.0f);
  // The test does not fix how many steps are taken: it asks that the change is a multiple of 0.25
  // and that less than one step, with the sign of the push, remains in the accumulator.
  EXPECT_EQ(std::fmod(taken, 0.25f), 0.0f) << "whole steps";
  EXPECT_GT(ReadF32(wide + 24), -0.25f);
  EXPECT_LE(ReadF32(wide + 24), 0.0f);
}

// A float too large for its step to change takes one step a frame either
// way and keeps the rest of the accumulator, not a turn per step it holds.
TEST_F(ValueItemTest, AFloatTheStepCannotChangeTakesOneStepAFrame) {
  WriteF32(tb::kDebugMenuFloatRate, 2.5e-8f);  // with the limits' span, 64 a full push
  for (const double push : {1.0, -1.0}) {
    // Near 1.0e9 neighbouring floats are 64 apart, so adding 0.25 changes nothing and the value
    // cannot reach a limit. An accumulator of 64 would allow 256 turns; one is taken, which leaves
    // 64 - 0.25 = 63.75.
    const uint32_t item = FloatItem(1.0e9f, 0.25f, -2.0e9f, 2.0e9f);
    axes[0] = push;
    Call(s::DebugMenuFloatItemUpdate, {item});
    EXPECT_EQ(Var(item), 1.0e9f) << push;
    EXPECT_FLOAT_EQ(ReadF32(item + 24), static_cast<float>(push) * 63.75f) << push;
  }
}

TEST_F(ValueItemTest, ByteWrapsOnActivateAndStopsAtItsLimitsOnTheStick) {
  const uint32_t item = Bump(36), variable = Bump(16);
  auto& b = tb::View<tb::DebugMenuByteItem>(base(), item);
  b.variable = variable;
  b.step = 1;
  b.lower = 0;
  b.upper = 255;
  WriteU8(variable, 250);
  axes[0] = 1.0;
  Call(s::DebugMenuByteItemUpdate, {item});
  EXPECT_EQ(ReadU8(variable), 255u);
  // Activate adds the step in eight bits, so 255 + 1 wraps to 0, unlike the stick, which has just
  // stopped at the upper limit.
  Call(s::DebugMenuByteItemActivate, {item});
  EXPECT_EQ(ReadU8(variable), 0u);
  axes[0] = -1.0;
  // The upward push may have left steps in the accumulator, so it is cleared; the value then stays
  // at 0 because of the lower limit and not because of old steps in the other direction.
  WriteF32(item + 24, 0);
  Call(s::DebugMenuByteItemUpdate, {item});
  EXPECT_EQ(ReadU8(variable), 0u);
}

TEST_F(ValueItemTest, IntegerActivatePassesTheLimitAndTheStickThenWaits) {
  const uint32_t item = Bump(40), variable = Bump(16);
  auto& n = tb::View<tb::DebugMenuIntItem>(base(), item);
  n.variable = variable;
  n.step = 1;
  n.lower = 0;
  n.upper = 200000;
  WriteU32(variable, 200000);
  Call(s::DebugMenuIntItemActivate, {item});
  // Activate adds the step without looking at the limit. The stick then finds the value already
  // above it and takes no step up.
  EXPECT_EQ(ReadU32(variable), 200001u);
  axes[0] = 1.0;
  WriteF32(item + 24, 0);
  Call(s::DebugMenuIntItemUpdate, {item});
  EXPECT_EQ(ReadU32(variable), 200001u);
  // A step of 0 takes no step at all.
  n.step = 0;
  WriteU32(variable, 5);
  Call(s::DebugMenuIntItemUpdate, {item});
  EXPECT_EQ(ReadU32(variable), 5u);
}

// On the stick an integer item steps whole steps up while below its upper
// limit and down while above its lower one, so it may end a step past.
TEST_F(ValueItemTest, IntegerStickStepsUpAndDownToOneStepPastItsLimits) {
  const uint32_t item = Bump(40), variable = Bump(16);
  auto& n = tb::View<tb::DebugMenuIntItem>(base(), item);
  n.variable = variable;
  n.step = 2;
  n.lower = 0;
  n.upper = 10;
  WriteU32(variable, 5);
  axes[0] = 1.0;
  WriteF32(item + 24, 0);
  Call(s::DebugMenuIntItemUpdate, {item});
  // The steps go 5, 7, 9, 11: 9 is still below 10, so one more is taken. On the way down 1 is
  // above 0, so the last step ends at -1, which the next check reads as signed.
  EXPECT_EQ(ReadU32(variable), 11u);
  axes[0] = -1.0;
  WriteF32(item + 24, 0);
  Call(s::DebugMenuIntItemUpdate, {item});
  EXPECT_EQ(static_cast<int32_t>(ReadU32(variable)), -1);
}

// Activate: a toggle flips its byte (any non-zero counts as on), a float
// item adds its step once.
TEST_F(ValueItemTest, ToggleFlipsItsByteAndFloatActivateAddsItsStep) {
  const uint32_t toggle = Bump(20), flag = Bump(16);
  WriteU32(toggle + 16, flag);
  // The third pair shows that the flip is a test for zero: 5 counts as on and becomes 0, where
  // inverting the lowest bit would give 4.
  for (const auto& [before, after] : {std::pair<uint8_t, uint8_t>{0, 1}, {1, 0}, {5, 0}}) {
    WriteU8(flag, before);
    // The neighbouring byte is filled so that a store wider than one byte would be noticed.
    WriteU8(flag + 1, 0x77);
    Call(s::DebugMenuToggleItemActivate, {toggle});
    EXPECT_EQ(ReadU8(flag), after) << int(before);
    EXPECT_EQ(ReadU8(flag + 1), 0x77u);
  }
  const uint32_t item = FloatItem(1.5f, 0.25f, 0, 1);
  Call(s::DebugMenuFloatItemActivate, {item});
  // The value was already above the upper limit of 1 and still gains its step, so Activate does
  // not look at the limits of a float item. The step itself is unchanged, as the next check shows.
  EXPECT_EQ(Var(item), 1.75f);
  EXPECT_EQ(ReadF32(item + 20), 0.25f);
}

// --- actions ---

TEST_F(DebugMenuTest, SoundStepWrapsBothWaysAndShowsTheName) {
  WriteString(kSoundNames, "door creak");
  // Only the last sound, 261 of 0 to 261, has a name. Sound 0 has none and takes the formatted
  // text instead.
  WriteU32(tb::kEffectCueNames + 4 * 261, kSoundNames);
  // Writes a mark and one digit from the fourth argument, the sound's number, so the fallback text
  // shows which sound it was made for. One digit is enough because it is used for sound 0.
  Double(s::FormatText, [this](PPCContext& c, uint8_t*) { WriteWide(c.r3.u32, u"#" + std::u16string(1, u'0' + c.r6.u32)); });
  const uint32_t item = Bump(20);
  // A step of -1: from sound 0 it wraps to 261, and the step of 1 set below wraps back to 0.
  WriteU32(item + 16, 0xFFFFFFFF);
  WriteU32(tb::kDebugMenuSoundId, 0);
  Call(s::DebugMenuSoundStep, {item});
  EXPECT_EQ(ReadU32(tb::kDebugMenuSoundId), 261u);
  EXPECT_EQ(ReadWide(tb::kDebugMenuStatusBuffer), u"door creak");
  EXPECT_EQ(ReadU32(tb::kDebugMenuStatusText), tb::kDebugMenuStatusBuffer);
  EXPECT_EQ(ReadF32(tb::kDebugMenuStatusTime), 2.0f);
  WriteU32(item + 16, 1);
  Call(s::DebugMenuSoundStep, {item});
  EXPECT_EQ(ReadU32(tb::kDebugMenuSoundId), 0u);
  EXPECT_EQ(ReadWide(tb::kDebugMenuStatusBuffer), u"#0");
}

TEST_F(DebugMenuTest, PlayChecksTheIdAndLongNamesAreCut) {
  WriteString(kSoundNames, std::string(60, 'x'));
  WriteU32(tb::kEffectCueNames + 4 * 7, kSoundNames);
  auto& play = Double(s::PlaySoundEffect);
  Double(s::FormatText);
  WriteU32(tb::kDebugMenuSoundId, 7);
  Call(s::DebugMenuPlaySelectedSound, {0});
  ASSERT_EQ(play.count(), 1u);
  EXPECT_EQ(play.last().r[1], 7u);
  EXPECT_EQ(play.last().r[5], 199u);
  // The name of 60 characters is cut to 49, which with the terminator makes 50 units; unlike the
  // menu's labels, a long name is shortened and not dropped.
  EXPECT_EQ(ReadWide(tb::kDebugMenuStatusBuffer), std::u16string(49, u'x'));
  // The count itself is the first number past the last sound, so nothing is played and the number
  // of calls stays at one.
  WriteU32(tb::kDebugMenuSoundId, kSoundCount);
  Call(s::DebugMenuPlaySelectedSound, {0});
  EXPECT_EQ(play.count(), 1u);
}

TEST_F(DebugMenuTest, RowItemsSetClearAndReplaceTheOverride) {
  const uint32_t a = Bump(60), b = Bump(60);
  WriteU32(a + 56, 3);
  WriteU32(b + 56, 5);
  Call(s::DebugMenuBodyItemActivate, {a});
  EXPECT_EQ(ReadU32(tb::kBodyOverrideRow), 3u);
  // Activating another row replaces the override directly. Activating the row that is already set
  // clears it to -1, as the next call shows.
  Call(s::DebugMenuBodyItemActivate, {b});
  EXPECT_EQ(ReadU32(tb::kBodyOverrideRow), 5u);
  Call(s::DebugMenuBodyItemActivate, {b});
  EXPECT_EQ(ReadU32(tb::kBodyOverrideRow), 0xFFFFFFFFu);
  // The model override is a separate word, so the same item layout with its row at 56 serves both
  // kinds.
  Call(s::DebugMenuModelItemActivate, {a});
  EXPECT_EQ(ReadU32(0x827275C4), 3u);
}

TEST_F(DebugMenuTest, CallbackItemsSwitchOnThenOff) {
  Build();
  // The switches A, C and B sit at positions 2, 3 and 4 of the root. Each pair of calls shows that
  // one item turns its own byte on and then off again.
  const uint32_t item = Items(Root())[2];  // switch A
  Call(s::DebugMenuCallbackItemActivate, {item});
  EXPECT_EQ(ReadU8(tb::kNetDebugSwitchA), 1u);
  Call(s::DebugMenuCallbackItemActivate, {item});
  EXPECT_EQ(ReadU8(tb::kNetDebugSwitchA), 0u);
  Call(s::DebugMenuCallbackItemActivate, {Items(Root())[4]});
  EXPECT_EQ(ReadU8(tb::kNetDebugSwitchB), 1u);
  Call(s::DebugMenuCallbackItemActivate, {Items(Root())[4]});
  EXPECT_EQ(ReadU8(tb::kNetDebugSwitchB), 0u);
  const uint32_t c = Items(Root())[3];  // switch C
  Call(s::DebugMenuCallbackItemActivate, {c});
  EXPECT_EQ(ReadU8(tb::kNetDebugSwitchC), 1u);
  Call(s::DebugMenuCallbackItemActivate, {c});
  EXPECT_EQ(ReadU8(tb::kNetDebugSwitchC), 0u);
}

TEST_F(DebugMenuTest, CompleteNextRecordsTheFirstOpenStageAndCompleteAllOnlyTheMissing) {
  Double(s::MenuPlayerSlot, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x40009000; });
  // Stages 0 to 4 answer as completed and the rest as open. The answer does not depend on what is
  // recorded, so stage 5 is still open when the second action runs and is recorded again, as one
  // of its 15.
  Double(s::StageCompletionState, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 < 5 ? 3 : 1; });
  auto& record = Double(s::RecordStageCompletion);
  Call(s::DebugMenuCompleteNextStage, {0});
  ASSERT_EQ(record.count(), 1u);
  EXPECT_EQ(record.last().r[0], 0x40009000u);
  EXPECT_EQ(record.last().r[1], 5u);
  EXPECT_EQ(record.last().r[2], 3u);
  // The time given with a completion is a very large one, and the other action skips completed
  // stages so that their own times are not replaced by it.
  EXPECT_EQ(record.last().r[3], 99999999u);
  Call(s::DebugMenuCompleteAllStages, {0});
  EXPECT_EQ(record.count(), 1u + 15u);  // stages 5..19; the completed keep their times
}

// With nothing completed both actions start at the first stage; Next asks
// at difficulty 2, All at 3 and records every stage to the twentieth.
TEST_F(DebugMenuTest, CompletionStartsAtTheFirstStageAndAsksAtEachActionsDifficulty) {
  Double(s::MenuPlayerSlot, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x40009000; });
  std::vector<uint32_t> difficulties;
  Double(s::StageCompletionState, [&](PPCContext& c, uint8_t*) {
    // The third argument of each question is kept in order: the first action asks once and stops
    // at stage 0, the second asks for each of the twenty stages, which makes the 21 expected at
    // the end.
    difficulties.push_back(c.r5.u32);
    c.r3.u64 = 1;
  });
  auto& record = Double(s::RecordStageCompletion);
  Call(s::DebugMenuCompleteNextStage, {0});
  ASSERT_EQ(record.count(), 1u);
  EXPECT_EQ(record.last().r[1], 0u);
  EXPECT_EQ(difficulties, std::vector<uint32_t>{2});
  Call(s::DebugMenuCompleteAllStages, {0});
  ASSERT_EQ(record.count(), 1u + 20u);
  // The first recorded call belongs to the single completion, so the run over all stages starts at
  // index 1 and must go from 0 to 19 in order.
  for (uint32_t k = 0; k < 20; ++k) EXPECT_EQ(record.calls[1 + k].r[1], k);
  EXPECT_EQ(difficulties.size(), 21u);
  EXPECT_EQ(difficulties.back(), 3u);
}

TEST_F(DebugMenuTest, ModifierAndFreeCameraActionsFollowTheirState) {
  // Captured by reference, so the same item can be activated first with its modifier on, which
  // reverts it, and then with it off, which applies it.
  uint32_t active = 1, mode = 2;
  Double(s::IsModifierActiveForCurrentPlayer, [&](PPCContext& c, uint8_t*) { c.r3.u64 = active; });
  auto& revert = Double(s::RevertModifier);
  auto& apply = Double(s::ApplyModifier);
  const uint32_t item = Bump(20);
  WriteU32(item + 16, 44);
  Call(s::DebugMenuModifierItemActivate, {item});
  active = 0;
  Call(s::DebugMenuModifierItemActivate, {item});
  EXPECT_EQ(revert.count(), 1u);
  EXPECT_EQ(apply.count(), 1u);
  EXPECT_EQ(apply.last().r[0], 44u);
  Double(s::ReadWordDEDBC4, [&](PPCContext& c, uint8_t*) { c.r3.u64 = mode; });
  auto& enter = Double(s::DebugModeWordsOff);
  auto& leave = Double(s::DebugModeWordsOn);
  Call(s::DebugMenuToggleFreeCamera, {0});
  // Mode 2 leads to the routine that turns the words off, and mode 0 to the one that turns them
  // on; after each call the other recorder's count must not have moved.
  EXPECT_EQ(enter.count(), 1u) << "in the free camera: its words go off";
  EXPECT_EQ(leave.count(), 0u);
  mode = 0;
  Call(s::DebugMenuToggleFreeCamera, {0});
  EXPECT_EQ(enter.count(), 1u);
  EXPECT_EQ(leave.count(), 1u) << "out of it: they come on";
  auto& restart = Double(s::AudioRestart);
  Call(s::DebugMenuRestartAudio);
  EXPECT_EQ(restart.count(), 1u);
}

// The built tree driven through the image's tables: a link opens its page
// with the root as its back page, and back returns.
TEST_F(DebugMenuTest, BuiltLinksAndBackWorkThroughTheOperationsTables) {
  Build();
  Call(s::DebugMenuSetOpen, {0, 1});
  // The cursor starts on the root's first item, the link to this page, so a press without any
  // stick movement opens it. Nothing of the menu is doubled here: the press passes through update,
  // input, table and link routine.
  pressed = tb::kDebugMenuButtonActivate;
  Call(s::DebugMenuUpdate);
  const uint32_t page_a = LinkedPage(0x82001980);
  EXPECT_EQ(Current(), page_a);
  // The build leaves the way back to the link: opening a page through it records the page it was
  // opened from, and the back button below follows that record.
  EXPECT_EQ(Page(page_a).back, Root());
  pressed = tb::kDebugMenuButtonBack;
  Call(s::DebugMenuUpdate);
  EXPECT_EQ(Current(), Root());
  EXPECT_EQ(Call(s::DebugMenuIsOpen).u32(), 1u);
}

}  // namespace
