/*
 * Lays out guest memory for the local multiplayer set-up and puts scripted doubles in place of
 * calls its screens make, so that a test can drive one update and look at the result. SetUp writes
 * the tables; Stages and UserSlot rewrite parts of them later. The doubles that answer from the
 * fixture's fields read them at the time of the call, so a test steers them by changing a field,
 * with nothing to install again. Update then runs one call with a cursor place and a press, and
 * Sounds and Drawn search the recorded calls.
 */
#pragma once
// The front-end bench with the local multiplayer set-up's game data: game
// type, match limit and stage tables (present, closed and keyed rows), mode
// entries with their availability, the match options' modifier list, player
// slots with names, pads' stick steps and layouts, and scripted draws.
#include <set>
#include <string>
#include <vector>

#include "front_end_lobby/front_end_lobby.h"
#include "front_end_lobby/match_setup.h"
#include "front_end_menus/front_end_menus.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/later_screens.h"
#include "front_end_setup/modifier_selection.h"
#include "players/profile_progress.h"
#include "core_heap/heap.h"
#include "core_random/core_random.h"
#include "game_hooks/game_hooks.h"
#include "game_menus/player_table.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "game_pads/pads.h"
#include "players/player_slots.h"
#include "players/player_options.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "render_draw/render_draw.h"
#include "render_immediate/render_immediate.h"
#include "render_text/render_text.h"
#include "support/front_end_bench.h"
#include "world_geometry/world_geometry.h"
#include "world_geometry/stage_settings.h"

namespace tb::test {

class MatchSetupBench : public FrontEndBench {
 protected:
  // The user number itself is the multiplier, so user 1's slot is at 0x43002000 and user 3's at
  // 0x43006000, below the names.
  static constexpr uint32_t kSlots = 0x43000000;  // player slots of users 1..3, 0x2000 apart
  static constexpr uint32_t kNames = 0x43100000;  // their UTF-16 names, 0x100 apart

  // The defaults describe an open row, so a test names just the fields that close it or cut its
  // room.
  struct StageSpec {
    bool present = true;
    int32_t key = -1;  // completion key, -1 none
    int32_t max_players = 4;
  };

  void SetUp() override {
    FrontEndBench::SetUp();
    RecordDrawing();
    // Game types: minimum, maximum; type 6 is the team game of one against
    // the rest.
    const uint8_t types[7][2] = {{1, 4}, {1, 4}, {2, 4}, {1, 2}, {1, 3}, {2, 4}, {2, 4}};
    // A row is 4 bytes: a 16-bit number, the minimum and the maximum. The 16-bit numbers of the
    // tables come from separate ranges, 41000 here up to 44100 for the stages, so a value names
    // its table and row: 43005 is mode entry 5.
    for (uint32_t t = 0; t < 7; ++t) {
      WriteU16(fe::kGameTypeTable + 4 * t, static_cast<uint16_t>(41000 + t));
      WriteU8(fe::kGameTypeTable + 4 * t + 2, types[t][0]);
      WriteU8(fe::kGameTypeTable + 4 * t + 3, types[t][1]);
    }
    for (uint32_t r = 0; r < 8; ++r) WriteU16(kSetupRows + 12 * r, static_cast<uint16_t>(42000 + r));
    // An empty list writes all 15 stage rows with the defaults, so the table is complete before a
    // test lists its own rows.
    Stages({});
    for (uint32_t e = 0; e < 16; ++e) WriteU16(kModeTable + kModeEntrySize * e, static_cast<uint16_t>(43000 + e));
    for (uint32_t e = 0; e < 16; ++e) available_.insert(e);
    WriteU32(mp::kSetupListTop, 100);
    WriteF32(kPromptRegionLeft, 350.0f);
    WriteF32(kBackRegionTop, 280.0f);
    WriteF32(mp::kStartPromptBottom, 60.0f);
    WriteF32(mp::kMenuStickThresholdX, 0.5f);
    WriteF32(mp::kMenuStickThresholdY, 0.5f);
    WriteU32(mp::kStripScrollSpeed, 21);
    WriteU32(kSelectableCharacterCount, 8);
    WriteU32(kMenuPlayerIndex, 0);

    Double(slots::NetMultiplayerFlagGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = network_flag_; });
    Record(slots::NetMultiplayerFlagSet);
    Record(slots::SyncMatchSetup);
    DoubleReturning(slots::NetModeGet, 0);
    Double(slots::StageCompletionAnyPlayer,
           [this](PPCContext& c, uint8_t*) { c.r3.u64 = completed_.count(c.r3.s32) != 0 ? 1 : 0; });
    Double(slots::ModeEntryAvailable,
           [this](PPCContext& c, uint8_t*) { c.r3.u64 = available_.count(c.r3.u32) != 0 ? 1 : 0; });
    // The double ignores its arguments, so a script has to hold values the caller can use. Past
    // the script's end a draw is 0 while next_random_ still counts: with {3, 5} a third call gives
    // 0 and leaves next_random_ at 3.
    Double(slots::RandomInt, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = next_random_ < random_.size() ? random_[next_random_] : 0;
      ++next_random_;
    });
    Double(slots::UserIndexForPlayer, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32; });
    Double(slots::PadStickLerpX, [this](PPCContext& c, uint8_t*) { c.r3.s64 = StickStep(stick_[c.r3.u32 & 3]); });
    // -1 is also what StickStep gives for an axis at 0, so the second axis reads as untouched.
    DoubleReturning(slots::PadStickLerpY, static_cast<uint64_t>(-1));
    Double(slots::CountConnectedPads, [this](PPCContext& c, uint8_t*) { c.r3.u64 = pads_connected_; });
    // Both lookups read slot_of_, so they agree; a player number of 4 or more gets 0, as a player
    // without a slot does.
    Double(slots::PlayerSlotByPlayer, [this](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 < 4 ? slot_of_[c.r3.u32] : 0; });
    Double(slots::FindPlayerSlot, [this](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 < 4 ? slot_of_[c.r3.u32] : 0; });
    Double(slots::GetPlayerOptionBit3, [this](PPCContext& c, uint8_t*) { c.r3.u64 = option3_[c.r3.u32 & 3]; });
    // The set keeps r4 whole and the get above returns it, so a change made in one update is seen
    // by the next.
    Double(slots::SetPlayerOptionBit3, [this](PPCContext& c, uint8_t*) { option3_[c.r3.u32 & 3] = c.r4.u32; });
    Record(slots::SetPlayerOptionBit);
    Double(slots::StageSettingsPicture, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x44000000 + c.r3.u32; });
    // Writes F and the decimal of r6 in UTF-16 with its closing zero, so a text tells which number
    // was formatted: r6 = 12 gives F12.
    Double(slots::FormatText, [](PPCContext& c, uint8_t* b) {
      const std::string s = "F" + std::to_string(c.r6.u32);
      for (size_t i = 0; i <= s.size(); ++i) rex::Store16(b, c.r3.u32 + 2 * static_cast<uint32_t>(i), i < s.size() ? s[i] : 0);
    });
    Double(slots::FormatShortText, [](PPCContext& c, uint8_t* b) { rex::Store16(b, c.r3.u32, 0); });
    Double(slots::PortraitNameTextHook);
    for (rex::GuestFunctionSlot* s :
         SlotList{&slots::DrawMenuBackdrop, &slots::DrawMenuCursor, &slots::DrawPromptThird, &slots::DrawPromptFirst,
          &slots::DrawViewLayoutRow, &slots::DrawModifierNameList, &slots::DrawCharacterPortrait,
          &slots::CharSelCursorDrawHook, &slots::DrawSlantedPanel, &slots::DrawTexturedQuadCore,
          &slots::TextSetColourRgb, &slots::TextSetWrapWidth, &slots::DrawMenuCaption, &slots::DrawLobbyPanel})
      Record(*s);
    // Writes 100 and 20 through r6 and r7 whatever text r5 points to, so places worked out from
    // these sizes need no font. measured_ keeps the texts in call order.
    Double(slots::TextCreateSized, [this](PPCContext& c, uint8_t* b) {
      measured_.push_back(TextAt(c.r5.u32));
      rex::Store32(b, c.r6.u32, 100);
      rex::Store32(b, c.r7.u32, 20);
    });
    WriteU32(kFrontEndModel, kModel);
  }

  // The stick step of PadStickLerpX(pad, -2, 1) for a first axis v.
  static int32_t StickStep(int32_t v) { return v < -20 ? -2 : v < 20 ? -1 : v < 60 ? 0 : 1; }

  // Rows 1..14 as listed (missing rows present and open); row r's stage 60 + r.
  void Stages(const std::vector<std::pair<int32_t, StageSpec>>& specs) {
    // Each call rewrites the whole table, row 0 included, so rows an earlier call listed go back
    // to the defaults unless listed again.
    for (uint32_t r = 0; r < 15; ++r) {
      StageSpec s;
      // The search runs to the end of the list, so a row listed twice takes its last entry.
      for (const auto& [row, spec] : specs)
        if (row == static_cast<int32_t>(r)) s = spec;
      const uint32_t at = fe::kMultiplayerStageTable + 24 * r;
      WriteU16(at, static_cast<uint16_t>(44000 + r));
      WriteU16(at + 2, static_cast<uint16_t>(44100 + r));
      WriteU32(at + 8, 60 + r);
      WriteU32(at + 12, static_cast<uint32_t>(s.key));
      WriteU32(at + 16, s.present ? 1 : 0);
      WriteU32(at + 20, static_cast<uint32_t>(s.max_players));
    }
  }

  // A local user's player slot with a UTF-16 name (user 0 keeps the bench's
  // menu slot, named too).
  void UserSlot(uint32_t user, const std::string& name) {
    // The user has to be 0 to 3, the entries of slot_of_.
    const uint32_t slot = user == 0 ? kSlot : kSlots + 0x2000 * user;
    const uint32_t at = kNames + 0x100 * user;
    // The <= writes the closing zero. Bytes are widened one to one, which suits ASCII names, and
    // the 0x100 spacing holds 127 characters and the zero.
    for (size_t i = 0; i <= name.size(); ++i)
      WriteU16(at + 2 * static_cast<uint32_t>(i), i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
    WriteU32(slot + 1276, at);
    slot_of_[user] = slot;
  }

  // The press is cleared after the call, so it lasts one update; a button held over several has to
  // be passed each time.
  void Update(const rex::GuestFunctionSlot& slot, float x, float y, uint32_t pressed = 0) {
    Cursor(x, y);
    Pad(0).pressed = pressed;
    Call(slot);
    Pad(0).pressed = 0;
  }
  int32_t Word(uint32_t address) const { return static_cast<int32_t>(ReadU32(address)); }
  uint8_t Flags() const { return ReadU8(kSetupFlagsByte); }
  size_t Sounds(uint32_t id) const {
    size_t n = 0;
    for (const auto& c : Calls("PlaySoundEffect")) n += c.u(4) == id ? 1 : 0;
    return n;
  }
  // The texts the help text and text blocks drew, with their places.
  using FrontEndBench::Drawn;
  // This overload would hide the base class's Drawn, hence the using line above it. The calls are
  // copied, so the result outlives a ClearCalls.
  std::vector<FrontEndCall> Drawn(const std::string& text) const {
    std::vector<FrontEndCall> out;
    for (const auto& c : Calls("DrawMenuTextBlock"))
      if (c.text == text) out.push_back(c);
    return out;
  }

  std::set<int32_t> completed_;
  std::set<uint32_t> available_;
  std::vector<uint32_t> random_;
  size_t next_random_ = 0;
  // One axis value a pad, turned into a step by StickStep: 20 to 59 gives 0, and 60 or more gives
  // 1.
  int32_t stick_[4] = {0, 0, 0, 0};
  uint32_t pads_connected_ = 4;
  // User 0 alone has a slot at first; an entry of 0 means none until UserSlot fills it.
  uint32_t slot_of_[4] = {kSlot, 0, 0, 0};
  uint32_t option3_[4] = {0, 0, 0, 0};
  std::vector<std::string> measured_;
};

}  // namespace tb::test
