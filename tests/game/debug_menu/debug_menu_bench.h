#pragma once
// A bench for the debug menu: the image values it reads, the kinds'
// operations tables, body and asset rows, sound names, a bump game pool,
// scripted pad 0 and a recorder of every item draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug_menu/debug_menu.h"
#include "support/debug_menu_tables.h"
#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "game_pads/pads.h"
#include "game_pools/pools.h"
#include "image_constants.h"
#include "net_transport/net_transport.h"
#include "render_text/render_text.h"
#include "support/guest_bench.h"

namespace tb::test {

class DebugMenuBench : public GuestBench {
 protected:
  // Values of the image as the bench lays them out.
  static constexpr float kHigh = 0.5f, kLow = -0.5f;
  static constexpr uint32_t kFirstDelay = 12, kRepeatDelay = 4;
  static constexpr float kX0 = 40, kTitleY = 20, kY0 = 60, kLineStep = 10, kBottom = 100, kColumn = 200;
  static constexpr float kShadow = 1.0f;  // the image's 1.0, shared with the boxes
  static constexpr uint32_t kCursorColour = 0xFFFF00FF, kItemColour = 0xFFFFFFFF;
  static constexpr uint32_t kFont0 = 0x7001, kFont1 = 0x7003;
  static constexpr uint32_t kSoundCount = 262;
  // Activate and Update entries of the image's tables: routines of the image
  // whose addresses the port learns from the tables.
  static constexpr uint32_t kImageRoutines = 0x82094000;
  // Scratch records of the tests.
  static constexpr uint32_t kPool = 0x40100000;
  static constexpr uint32_t kText = 0x40010000;
  static constexpr uint32_t kBodyNames = 0x40020000;
  static constexpr uint32_t kSoundNames = 0x40030000;

  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(kConstC28, kHigh);
    WriteF32(kDebugMenuStickLow, kLow);
    WriteU32(kDebugMenuFirstDelay, kFirstDelay);
    WriteU32(kDebugMenuRepeatDelay, kRepeatDelay);
    WriteF32(kConst19B0, 0.5f);  // status step
    WriteF32(kImageTwo, 2.0f);   // status display time
    WriteU32(kMainFontWord, kFont0);
    WriteU32(kMessageFontWord, kFont1);
    WriteF32(kConstB8C, kX0);
    WriteF32(kConstB88, kTitleY);
    WriteF32(kConstB84, kY0);  // also the value items' dead zone D+
    WriteF32(kImageBoxPadWidth, kLineStep);
    WriteF32(kConstB7C, kBottom);
    WriteF32(kConstB80, kColumn);
    WriteF32(kConstADC, 8);
    WriteF32(kConstBD8, 50);
    WriteF32(kConstB90, 300);
    WriteF32(kConstB94, 400);
    WriteU32(kDebugMenuCursorColour, kCursorColour);
    WriteU32(kDebugMenuItemColour, kItemColour);
    WriteWide(kDebugMenuTitleFormat, u"Messages %d");
    WriteWide(kDebugMenuMessageTitleText, u"Messages");
    WriteU32(kEffectSoundCount, kSoundCount);
    WriteU32(kBodyOverrideRow, 0xFFFFFFFF);
    WriteU32(0x827275C4, 0xFFFFFFFF);  // model override
    WriteOperations();
    InstallFunctionTable();
    BindDebugMenuOperations(base());
    // The game pool as a bump allocator that can be made to fail.
    Double(slots::GameAlloc, [this](PPCContext& c, uint8_t*) { c.r3.u64 = Bump(c.r3.u32); });
    Double(slots::PoolAlloc, [this](PPCContext& c, uint8_t*) { c.r3.u64 = Bump(c.r3.u32); });
    // Pad 0 as the test scripts it.
    for (auto* slot : {&slots::PadAxis0, &slots::PadAxis1, &slots::PadAxis2, &slots::PadAxis3}) {
      const int axis = slot == &slots::PadAxis0 ? 0 : slot == &slots::PadAxis1 ? 1 : slot == &slots::PadAxis2 ? 2 : 3;
      Double(*slot, [this, axis](PPCContext& c, uint8_t*) { c.fpr(1).f64 = axes[axis]; });
    }
    Double(slots::PadButtonPressed, [this](PPCContext& c, uint8_t* b) {
      // Presses reach the menu only while its open byte is masked.
      c.r3.u64 = rex::Load8(b, kDebugMenuOpenByte) != 0 ? 0 : (c.r4.u32 & pressed);
    });
  }

  // Every Draw entry is the real operation; Activate and Update name image
  // routines the port binds.
  void WriteOperations() {
    uint32_t next = kImageRoutines;
    WriteDebugMenuOperationTables(base(), [&next] { return (next += 4) - 4; });
  }

  uint32_t Bump(uint32_t size) {
    if (fail_after >= 0 && allocations++ >= fail_after) return 0;
    const uint32_t block = pool_next;
    pool_next += (size + 15) & ~15u;
    return block;
  }

  void WriteWide(uint32_t a, const std::u16string& s) {
    for (size_t i = 0; i <= s.size(); ++i) WriteU16(a + 2 * static_cast<uint32_t>(i), i < s.size() ? s[i] : 0);
  }
  std::u16string ReadWide(uint32_t a) const {
    std::u16string s;
    for (char16_t c; (c = ReadU16(a)) != 0; a += 2) s.push_back(c);
    return s;
  }

  // Body rows named in order; the row after the last has no name.
  void WriteBodyRows(const std::vector<std::string>& names) {
    uint32_t at = kBodyNames;
    for (size_t i = 0; i < names.size(); ++i) {
      WriteString(at, names[i]);
      WriteU32(0x82729020 + 36 * static_cast<uint32_t>(i) + 4, at);
      at += static_cast<uint32_t>(names[i].size()) + 1;
    }
    WriteU32(0x82729020 + 36 * static_cast<uint32_t>(names.size()) + 4, 0);
  }

  DebugMenuPage& Page(uint32_t page) { return View<DebugMenuPage>(base(), page); }
  DebugMenuItem& Item(uint32_t item) { return View<DebugMenuItem>(base(), item); }
  uint32_t Root() const { return ReadU32(kDebugMenuRoot); }
  uint32_t Current() const { return ReadU32(kDebugMenuCurrentPage); }

  // Items of a page from the top.
  std::vector<uint32_t> Items(uint32_t page) {
    std::vector<uint32_t> out;
    for (uint32_t i = Page(page).top; i != 0 && out.size() < 1000; i = Item(i).below) out.push_back(i);
    return out;
  }
  // The target page of the root's link with that label.
  uint32_t LinkedPage(uint32_t label) {
    for (uint32_t i : Items(Root()))
      if (Item(i).operations == kLinkItemOps && Item(i).label == label) return ReadU32(i + 16);
    return 0;
  }

  // A page of `count` plain items (label operations), built in guest memory.
  uint32_t MakePage(uint32_t count, uint32_t operations = kLinkItemOps) {
    const uint32_t page = Bump(sizeof(DebugMenuPage));
    Page(page) = {};
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t item = Bump(20);
      Item(item) = {};
      Item(item).operations = operations;
      Item(item).above = Page(page).bottom;
      if (Page(page).bottom != 0) Item(Page(page).bottom).below = item; else Page(page).top = item;
      if (Page(page).cursor == 0) Page(page).cursor = item;
      Page(page).bottom = item;
    }
    return page;
  }

  static constexpr uint32_t kMessageFontWord = 0x830884C8;

  double axes[4] = {0, 0, 0, 0};
  uint32_t pressed = 0;
  uint32_t pool_next = kPool;
  int fail_after = -1;
  int allocations = 0;
};

}  // namespace tb::test
