/*
 * Sets up guest memory and doubles so that front-end screen code can run in a test, and records
 * what it calls. SetUp writes the constants, tables and start values and installs the doubles,
 * which answer from scripted pads, texts and measures when called. Recording doubles append to
 * calls_ in call order, and Drawn, Names and Calls read that log afterwards. Frames run through
 * DispatchFrame, which uses the test's own handlers, or through GameFrame, which calls the game's
 * dispatch slots and is prepared by UseGameDispatcher. Both take screen changes from request words
 * in guest memory and clear the pads' presses at the end of the frame.
 */
#include "support/front_end_bench.h"
#include "player_control/menu_text_draws.h"
#include "active_objects/pending_entries.h"

#include <array>
#include <fmt/format.h>
#include <utility>

#include "active_objects/active_objects.h"
#include "ai_commands/ai_commands.h"
#include "debug_menu/debug_menu.h"
#include "front_end_menus/main_menu_port_hooks.h"
#include "game_menus/menu_hooks.h"
#include "game_hooks/game_hooks.h"
#include "stage_objects/setup_records.h"
#include "character_models/character_models.h"
#include "core_view/view.h"
#include "front_end_lobby/front_end_lobby.h"
#include "front_end_lobby/screen_handlers.h"
#include "front_end_lobby/screen_dispatch.h"
#include "front_end_setup/later_screens.h"
#include "front_end_menus/front_end_menus.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_setup/front_end_setup.h"
#include "players/profile_progress.h"
#include "front_end_setup/front_end_widgets.h"
#include "game_audio/game_audio.h"
#include "stage_words/stage_words.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "net_transport/net_transport.h"
#include "game_menus/game_menus.h"
#include "players/modifier_records.h"
#include "render_text/text_bank.h"
#include "game_pads/pads.h"
#include "game_pads/pad_queries.h"
#include "players/player_slots.h"
#include "players/player_options.h"
#include "player_control/player_control.h"
#include "render_device/render_device.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "render_immediate/render_immediate.h"
#include "render_models/render_models.h"
#include "render_text/render_text.h"
#include "render_text/timed_overlay.h"
#include "scene/scene.h"
#include "stage_objects/stage_objects.h"
#include "image_constants.h"
#include "game_state.h"
#include "net_records/net_player_table.h"
#include "matchmaking/net_player_objects.h"

namespace tb::test {

namespace {

struct ImageValue {
  uint32_t address;
  float value;
};

// Menu constants with values of the menus' scale: a 440 x 330 space whose
// back region is its lower right corner.
constexpr ImageValue kImage[] = {
    {kConstB84, 0.25f},         {kImageHalf, 0.5f},         {kImageTwo, 2.0f},
    {kImageMinusOne, -1.0f},    {kConstB88, 16.0f},         {kReversal, 1.0f},
    {kCursorStepScale, 1.0f},   {kCursorSpeed, 4.0f},       {kCursorSpeedY, 1.0f},
    {kFrameStepFloat, 1.0f},    {kPromptRegionLeft, 300.0f}, {kBackRegionTop, 290.0f},
    {kSecondPromptTop, 240.0f}, {kCaptionFixedX, 60.0f},    {kCaptionY, 40.0f},
    {kSliderScale, 0.01f},      {kDifficultyHighlightX, 100.0f}, {kVariantHighlightY, 150.0f},
    {kResultsHighlightX, 110.0f}, {kResultsHighlightY, 120.0f}, {kConst3724, 8.0f},
    {kImpulseDecay, 8.0f},      {kConst389C, 0.75f},        {kConst3264, 1.0f},
    {kMenuCameraZ, -10.0f},     {kPanelSlantInset, 10.0f},  {kPanelTextureScale, 0.01f},
    {kLobbyGridBottom, 300.0f}, {kLobbyGridRight, 400.0f},  {kLobbyRowSplit, 150.0f},
    {kLobbyColumnSplit, 200.0f}, {kViewLabelY, 200.0f},     {kViewIconTop, 210.0f},
    {kViewIconWidth, 40.0f},    {kViewIconStep, 44.0f},     {kConst2EF4, 250.0f},
};

// Columns lie 70 apart and rows 60, inside the 440 x 330 space. Five by four gives 20 cells,
// matching cells 0..19 of the default stage rows.
constexpr int32_t kColumns[5] = {60, 130, 200, 270, 340};
constexpr int32_t kRows[4] = {80, 140, 200, 260};

// The upper limit on StubAddress calls per test, since each stub takes one compiled trampoline.
constexpr size_t kTrampolines = 8;
// Global because a PPCFunc is a plain function pointer and cannot carry a capture; the trampoline
// finds its body here by index.
std::array<DoubleBody, kTrampolines> g_stubs;

// Each N gives a distinct function with its own address. The body is looked up at call time, so
// g_stubs[N] can be filled after the pointer has been taken.
template <size_t N>
void trampoline(PPCContext& c, uint8_t* b) {
  g_stubs[N](c, b);
}
// Expands the sequence in order, so entry n is the trampoline that runs g_stubs[n]. StubAddress
// relies on this match.
template <size_t... N>
constexpr std::array<PPCFunc*, kTrampolines> make_trampolines(std::index_sequence<N...>) {
  return {&trampoline<N>...};
}
constexpr auto kTrampolineFns = make_trampolines(std::make_index_sequence<kTrampolines>{});

// Reads a zero-terminated 16-bit guest text. Address 0 gives an empty string, units of 128 and
// above become '?', and reading stops after 256 units, so a missing terminator cannot run on
// through memory.
std::string plain(const uint8_t* base, uint32_t address) {
  std::string s;
  if (address == 0) return s;
  for (uint32_t i = 0; i < 256; ++i) {
    const uint16_t c = rex::Load16(base, address + 2 * i);
    if (c == 0) break;
    s.push_back(c < 128 ? static_cast<char>(c) : '?');
  }
  return s;
}

}  // namespace

void FrontEndBench::SetUp() {
  GuestBench::SetUp();
  for (const auto& v : kImage) WriteF32(v.address, v.value);
  for (uint32_t i = 0; i < 5; ++i) WriteU32(kMenuGridColumnX + 4 * i, static_cast<uint32_t>(kColumns[i]));
  for (uint32_t i = 0; i < 4; ++i) WriteU32(kMenuGridRowY + 4 * i, static_cast<uint32_t>(kRows[i]));
  WriteU32(kStickOuterRadius, 100);
  WriteU32(kPadIndicatorPeriod, 50);
  WriteU32(kMainFontWord, kFontWordA);
  WriteU32(kMessageWord, kFontWordB);
  WriteU32(kMessageTextWord, kStyleWordA);
  WriteU32(kReadoutTextWord, kStyleWordB);
  WriteU32(kPointerLobbyPlayer, static_cast<uint32_t>(-1));
  // Three asset entries, 16 bytes apart, and the two model records below share one header, so
  // whichever way a screen reaches a model it finds the same node table.
  WriteU32(kAssetTable + 16 * kMenuModelAsset, kModelHeader);
  WriteU32(kAssetTable + 16 * 319, kModelHeader);
  WriteU32(kAssetTable + 16 * 277, kModelHeader);
  WriteU32(kModel + 8, kModelHeader);
  WriteU32(kFirstModel + 8, kModelHeader);
  // The header's word at +8 points at a list of node addresses placed 64 bytes into the header.
  // Entry i leads to the node at kNodes + 32 * i.
  WriteU32(kModelHeader + 8, kModelHeader + 64);
  WriteU16(kModelHeader + 14, 3);  // parts
  for (uint32_t i = 0; i < kNodeCount; ++i) {
    WriteU32(kModelHeader + 64 + 4 * i, kNodes + 32 * i);
    WriteU8(kNodes + 32 * i + 1, 18);
  }
  NodeCount(kNodeCount);
  StageRows({});

  // The front end's own start: the state words at their start values.
  Double(slots::EnsureBodyModelLoaded);
  // Both loaders are doubled before InitFrontEndState runs, so a call it makes to either ends in a
  // double instead of loading anything.
  Double(slots::AssetLoadOnce);
  Call(slots::InitFrontEndState);
  WriteU32(kUserPlayerIndex, static_cast<uint32_t>(-1));
  // Written after InitFrontEndState, so these -1 values stand whatever it stored for the four
  // players.
  for (uint32_t i = 0; i < 4; ++i) {
    WriteU32(kUserPlayerIndex + 4 * i, static_cast<uint32_t>(-1));
    WriteU32(kPlayerCharacter + 4 * i, static_cast<uint32_t>(-1));
    WriteU32(kPlayerValueRow + 4 * i, static_cast<uint32_t>(-1));
  }

  // The menu player's profile and the slot routines of the local players.
  Double(slots::FindPlayerSlot, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 0 ? kSlot : 0; });
  DoubleReturning(slots::PrimaryPlayerSlot, kSlot);
  DoubleReturning(slots::TestPlayerOptionBit, 0);
  DoubleReturning(slots::IsModifierActiveForCurrentPlayer, 0);
  DoubleReturning(slots::ReadStagesOpenAtDifficulty0, 0);
  DoubleReturning(slots::ReadStagesOpenAtAllDifficulties, 0);

  // The menu model.
  Double(slots::AllocAnimatedModel, [](PPCContext& c, uint8_t*) { c.r3.u64 = kModel; });
  Double(slots::AllocModelRecord, [](PPCContext& c, uint8_t*) { c.r3.u64 = kFirstModel; });
  // Nodes are 32 bytes apart and states 4, so dividing the offset by 8 maps one to the other: node
  // 3 at kNodes + 96 gives kNodeStates + 12, which is NodeState(3).
  Double(slots::ModelNodeState, [](PPCContext& c, uint8_t*) { c.r3.u64 = kNodeStates + (c.r4.u32 - kNodes) / 8; });

  // Texts and measures.
  Double(slots::TextById, [this](PPCContext& c, uint8_t*) { c.r3.u64 = TextAddress(c.r3.u32); });
  // The results go out through pointers: height to the address in r3, width to the one in r4. The
  // lookup key is the text after plain(), so two texts that differ just in non-ASCII characters
  // share one measure.
  Double(slots::MeasureText, [this](PPCContext& c, uint8_t* b) {
    const auto it = measures_.find(plain(b, c.r5.u32));
    const auto m = it != measures_.end() ? it->second : std::pair<int32_t, int32_t>{20, 100};
    Store32(b, c.r3.u32, static_cast<uint32_t>(m.first));
    Store32(b, c.r4.u32, static_cast<uint32_t>(m.second));
  });

  // Scripted pads.
  Double(slots::PadButtonsHeld, [this](PPCContext& c, uint8_t*) { c.r3.u64 = pads_[c.r3.u32 & 3].held & c.r4.u32; });
  Double(slots::PadButtonPressed,
         [this](PPCContext& c, uint8_t*) { c.r3.u64 = pads_[c.r3.u32 & 3].pressed & c.r4.u32; });
  // The order must match PadScript::axes, where index 2 is axis 4 and index 3 is axis 5.
  rex::GuestFunctionSlot* axes[4] = {&slots::PadAxis0, &slots::PadAxis1, &slots::PadAxis4, &slots::PadAxis5};
  for (unsigned k = 0; k < 4; ++k)
    Double(*axes[k],
           [this, k](PPCContext& c, uint8_t*) { c.f1.f64 = pads_[c.r3.u32 & 3].axes[k]; });
  DoubleReturning(slots::DebugMenuIsOpen, 0);
  // Keeps the cursor 2 units inside the 440-wide space: 500 becomes 438 and -5 becomes 2. The
  // vertical clamp does the same for 330, giving 2..328.
  Double(slots::ClampMenuCursorX, [](PPCContext&, uint8_t* b) {
    const float x = rex::LoadF32(b, kFrontEndCursorX);
    rex::StoreF32(b, kFrontEndCursorX, x < 2 ? 2 : x > 438 ? 438 : x);
  });
  Double(slots::ClampMenuCursorY, [](PPCContext&, uint8_t* b) {
    const float y = rex::LoadF32(b, kFrontEndCursorY);
    rex::StoreF32(b, kFrontEndCursorY, y < 2 ? 2 : y > 328 ? 328 : y);
  });
  Double(slots::ViewportWidth, [](PPCContext& c, uint8_t*) { c.r3.u64 = 440; });
  Double(slots::ViewportHeight, [](PPCContext& c, uint8_t*) { c.r3.u64 = 330; });
  Double(slots::CurrentPlayerFloat4424, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
  Double(slots::CurrentPlayerFloat4428, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
  // The port's hooks answer as the port's would.
  DoubleReturning(slots::Screen02DrawHook, 1);
  // Replaces the low 16 bits with the id 40163 and keeps the high half of the argument, so a
  // caller's upper bits survive the hook.
  Double(slots::Screen05TextIdHook, [](PPCContext& c, uint8_t*) { c.r3.u64 = (c.r3.u32 & ~0xFFFFu) | 40163; });
  Double(slots::PromptTextHook);
  Double(slots::PortraitTableHook);
  Double(slots::VersionTextHook);
  Double(slots::tb_frontend_backdrop);
}

void FrontEndBench::TearDown() {
  // The bodies capture the bench, and g_stubs outlives it. Clearing them keeps a later test from
  // reaching a destroyed fixture.
  for (auto& s : g_stubs) s = nullptr;
  GuestBench::TearDown();
}

void FrontEndBench::StubAddress(uint32_t address, const std::string& name, DoubleBody body) {
  // On failure ASSERT_LT returns from this function, so a ninth stub is neither stored nor added
  // to extras_.
  ASSERT_LT(extras_.size(), kTrampolines);
  // extras_.size() is the index of the new stub both here and in the push_back below. The body
  // must be stored before the push, which moves the index on.
  g_stubs[extras_.size()] = [this, name, body](PPCContext& c, uint8_t* b) {
    // The braces zero the fields, and just r3..r10 are filled in. Floats, stack words and text of
    // a bare-address call therefore read as zero or empty.
    FrontEndCall call{name, {}, {}, {}, {}};
    for (unsigned i = 0; i < 8; ++i) call.r[i] = c.gpr(3 + i).u64;
    calls_.push_back(call);
    if (body) body(c, b);
  };
  extras_.push_back({address, reinterpret_cast<uint64_t>(kTrampolineFns[extras_.size()])});
}

// The table is built from extras_ as it stands now, so a stub added later has no entry until
// Install runs again. table_ is a member because its data pointer is handed on and must stay valid
// after this returns.
void FrontEndBench::Install() {
  table_ = rex::BuildFunctionTable(extras_);
  rex::SetFunctionTable(table_.data());
  rex::FillIndirectTable(base(), table_.data());
}

// An empty vector asks for the default list, not for an empty one. For a list without stages, pass
// one row whose name_id is 0. Rows beyond kStageRowCount are ignored.
void FrontEndBench::StageRows(const std::vector<StageRowSpec>& rows) {
  for (uint32_t i = 0; i < kStageRowCount; ++i) {
    StageRowSpec r;
    // Row 3, for example, becomes stage 43 on cell 3, with name_id keeping its default of 1.
    if (rows.empty() && i < 20) r = {static_cast<int32_t>(40 + i), static_cast<int32_t>(i)};
    else if (i < rows.size()) r = rows[i];
    else r.name_id = 0;
    const uint32_t at = kStageRows + 28 * i;
    // Clears the whole 28-byte row first, so bytes that no field below covers are zero and nothing
    // remains from an earlier list.
    rex::FillBytes(base(), at, 0, 28);
    WriteU32(at, r.label);
    WriteU16(at + 4, r.name_id);
    WriteU32(at + 8, static_cast<uint32_t>(r.stage));
    WriteU32(at + 16, r.word16);
    WriteU32(at + 20, static_cast<uint32_t>(r.cell));
    WriteU32(at + 24, r.objectives);
  }
}

void FrontEndBench::NodeCount(int16_t count) { WriteU16(kModelHeader + 12, static_cast<uint16_t>(count)); }

void FrontEndBench::SetNodeStates(uint32_t value) {
  for (uint32_t i = 0; i < kNodeCount; ++i) WriteU32(kNodeStates + 4 * i, value);
}

// Giving an id a second text stores it at a new address and leaves the old characters in place. An
// address handed out before still reads the old text, so set texts before the code under test
// fetches them.
void FrontEndBench::Text(uint32_t id, const std::string& text) {
  const uint32_t at = next_text_;
  // The cast to uint8_t prevents sign extension: byte 0xE9 is stored as 0x00E9, not 0xFFE9.
  for (size_t i = 0; i < text.size(); ++i) WriteU16(at + 2 * static_cast<uint32_t>(i), static_cast<uint8_t>(text[i]));
  WriteU16(at + 2 * static_cast<uint32_t>(text.size()), 0);
  // Advances by the text with its terminator, rounded up to 16 bytes. "T5" needs 6 bytes and takes
  // 16; eight characters need 18 and take 32.
  next_text_ += (2 * static_cast<uint32_t>(text.size()) + 2 + 15) & ~15u;
  texts_[id] = at;
}

// The default text is created on first request and then kept, so repeated calls for an id return
// one address until Text() replaces it.
uint32_t FrontEndBench::TextAddress(uint32_t id) {
  if (!texts_.count(id)) Text(id, "T" + std::to_string(id));
  return texts_[id];
}

std::string FrontEndBench::TextAt(uint32_t address) const { return plain(base(), address); }

// Arguments are copied and logged before `body` runs, because a body may overwrite r3 with its
// answer. It also means that recorded calls made from inside the body come later in the log.
CallRecorder& FrontEndBench::Record(rex::GuestFunctionSlot& slot, DoubleBody body) {
  const std::string name = slot.name();
  return Double(slot, [this, name, body](PPCContext& c, uint8_t* b) {
    FrontEndCall call{name, {}, {}, {}, {}};
    for (unsigned i = 0; i < 8; ++i) call.r[i] = c.gpr(3 + i).u64;
    for (unsigned i = 0; i < 13; ++i) call.f[i] = c.fpr(1 + i).f64;
    for (unsigned i = 0; i < 6; ++i) call.stack[i] = StackArgument(b, c, 9 + i);
    // Text and coordinates are read out during the call, since the guest memory behind the
    // pointers may hold something else by the time a test looks. A routine that takes text needs
    // its name in one of these branches, or its call is logged with empty text.
    if (name == "DrawMenuTextBlock" || name == "DrawMenuHelpText" || name == "DrawMenuTextLines") {
      call.text = plain(b, c.r5.u32);
      call.x = static_cast<int32_t>(rex::Load32(b, c.r3.u32));
      call.y = static_cast<int32_t>(rex::Load32(b, c.r4.u32));
    } else if (name == "TextCreate" || name == "DrawTitleScreenText") {
      call.text = plain(b, name == "TextCreate" ? c.r5.u32 : c.r7.u32);
    } else if (name == "DrawLobbyPanel" || name == "DrawLobbyPanelPlain" || name == "DrawModifierRow" ||
               name == "DrawMenuCaption" || name == "DrawRowValueText") {
      call.text = plain(b, c.r3.u32);
    }
    // Every screen steps the pointer at the stick's own speeds: a scale
    // pair would be read from the address it is handed.
    if (name == "MenuStickInput" && c.r3.u32 != 0) ADD_FAILURE() << "MenuStickInput given a scale at " << c.r3.u32;
    calls_.push_back(call);
    if (body) body(c, b);
  });
}

// Covers the basic drawing and sound slots. Describe also knows higher-level routines, such as
// DrawMenuCaption or DrawLobbyPanel, which appear in Drawn() once a test passes them to Record.
void FrontEndBench::RecordDrawing() {
  for (rex::GuestFunctionSlot* s :
       SlotList{&slots::DrawMenuTextBlock, &slots::DrawMenuTextLines, &slots::DrawSelectionBar, &slots::SetTextDrawFlag,
        &slots::TextSetPosition, &slots::TextSetColour, &slots::TextSetScale, &slots::ObjectRelease,
        &slots::DrawImageQuad, &slots::DrawTextureRecordQuad, &slots::DrawDebugTexturedQuad, &slots::DrawQuadImmediate,
        &slots::ApplyTextureAndShaders, &slots::DrawModel, &slots::ModelRefreshSelectors, &slots::ModelRecordClearHeader,
        &slots::StoreFloatAt20, &slots::PlaySoundEffect, &slots::PlayMusicCue, &slots::StopMusicSlot,
        &slots::ModelSetRootPosition, &slots::ModelPrepareStates, &slots::SetNextStage, &slots::SetCurrentDifficulty,
        &slots::LoadTextBank})
    Record(*s);
  Record(slots::TextCreate, [](PPCContext&, uint8_t*) {});
  // Answers an address 0x100000 above the one given, so a recorded draw shows whether its argument
  // went through this routine: 0x42000000 comes back as 0x42100000.
  Record(slots::PickAlternateOrDefault, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 + 0x100000; });
}

// An empty result means that the call has no line, which is how Drawn() leaves out recorded calls
// such as ObjectRelease. Tests compare these strings whole, so a format change here must be
// matched in their expected values.
std::string FrontEndBench::Describe(const FrontEndCall& c) {
  // Puts a space before each value, so the result is appended directly to a name.
  const auto floats = [&c](unsigned n) {
    std::string out;
    for (unsigned i = 0; i < n; ++i) out += fmt::format(" {}", c.f[i]);
    return out;
  };
  if (c.name == "DrawMenuTextBlock" || c.name == "DrawMenuHelpText")
    return fmt::format("block {} {},{} {:#x}", c.text, c.x, c.y, c.u(8));
  if (c.name == "DrawMenuTextLines") return fmt::format("lines {} {},{} {:#x}/{:#x}", c.text, c.x, c.y, c.u(8), c.u(9));
  if (c.name == "DrawSelectionBar") return fmt::format("bar {},{} {},{} {:#x}", c.s(3), c.s(4), c.s(5), c.s(6), c.u(7));
  if (c.name == "TextCreate") return "text " + c.text;
  if (c.name == "TextSetPosition") return fmt::format("at {},{}", c.f[0], c.f[1]);
  if (c.name == "TextSetColour") return fmt::format("colour {:#x}", c.u(5));
  if (c.name == "TextSetScale") return fmt::format("scale {}", c.f[0]);
  if (c.name == "DrawImageQuad") return fmt::format("image {:#x}", c.u(3)) + floats(11);
  if (c.name == "DrawMenuCaption")
    return fmt::format("caption {} {} {} {} {} {} {}", c.text, c.s(4), c.s(5), c.s(6), c.s(7), c.s(8), c.u(9));
  if (c.name == "DrawLobbyPanel" || c.name == "DrawLobbyPanelPlain")
    return fmt::format("{} {} {} {} {}", c.name == "DrawLobbyPanel" ? "panel" : "plain panel", c.text, c.u(4), c.u(5),
                       c.u(6));
  if (c.name == "DrawRowValueText") return "value " + c.text;
  if (c.name == "DrawQuadPreset") return "preset" + floats(4);
  if (c.name == "DrawMenuBackdrop") return "backdrop";
  if (c.name == "DrawStageInfoPanel") return "stage panel";
  if (c.name == "DrawObjectivesPanel") return fmt::format("objectives {} {}", c.s(3), c.u(5));
  if (c.name == "DrawPromptFirst") return "prompt 1";
  if (c.name == "DrawPromptSecond") return fmt::format("prompt 2 {}", c.u(3));
  if (c.name == "DrawPromptThird") return "prompt 3";
  if (c.name == "DrawMenuCursor") return "cursor";
  if (c.name == "DrawPlayerCard") return "cards";
  if (c.name == "DrawModifierNameList") return fmt::format("modifier list {} {}", c.s(3), c.u(4));
  if (c.name == "DrawModel") return fmt::format("model {:#x} pass {}", c.u(3), c.u(4));
  if (c.name == "PlaySoundEffect") return fmt::format("sound {} line {}", c.u(4), c.u(8));
  if (c.name == "PlayMusicCue") return fmt::format("music {} {}", c.u(3), c.u(4));
  return {};
}

std::vector<std::string> FrontEndBench::Drawn() const {
  std::vector<std::string> out;
  for (const auto& c : calls_)
    if (std::string line = Describe(c); !line.empty()) out.push_back(std::move(line));
  return out;
}

std::vector<std::string> FrontEndBench::Drawn(const std::function<std::string(const FrontEndCall&)>& more) const {
  std::vector<std::string> out;
  for (const auto& c : calls_) {
    std::string line = Describe(c);
    // `more` is asked just for calls without a line of their own, so it cannot override Describe.
    if (line.empty()) line = more(c);
    if (!line.empty()) out.push_back(std::move(line));
  }
  return out;
}

std::vector<std::string> FrontEndBench::Names() const {
  std::vector<std::string> names;
  for (const auto& c : calls_) names.push_back(c.name);
  return names;
}

Recorded<FrontEndCall> FrontEndBench::Calls(const std::string& name) const {
  std::vector<FrontEndCall> out;
  for (const auto& c : calls_)
    if (c.name == name) out.push_back(c);
  return out;
}

// A zero word ends the list, so screen 0 cannot be held as an entry.
std::vector<uint32_t> FrontEndBench::History() const {
  std::vector<uint32_t> h;
  for (uint32_t i = 0; i < kScreenHistoryLength && ReadU32(kScreenHistory + 4 * i) != 0; ++i)
    h.push_back(ReadU32(kScreenHistory + 4 * i));
  return h;
}

// Applies pending requests to the history and makes its last entry current. Negative screen words
// mean no request. Back steps are taken first and the new screen is pushed afterwards, so one back
// step plus a request replaces the current screen: {1, 12} with back 1 and request 25 becomes {1,
// 25}.
void FrontEndBench::ChangeScreen() {
  const int32_t requested = static_cast<int32_t>(ReadU32(kRequestedScreen));
  const int32_t jump = static_cast<int32_t>(ReadU32(kJumpScreen));
  const int32_t back = static_cast<int32_t>(ReadU32(kBackSteps));
  if (requested < 0 && jump < 0 && back == 0) return;
  const int32_t current = CurrentScreen();
  // The request words were read above, so a request made by the leave handler does not affect this
  // change and is cleared below.
  if (current > 0 && screens_.count(current) && screens_[current].leave) screens_[current].leave();
  std::vector<uint32_t> h = History();
  for (int32_t i = 0; i < back; ++i) {
    // With fewer than two entries there is no earlier screen, so the fallback becomes the whole
    // history and remaining steps are dropped. From {1, 3, 7}, three steps with fallback 5 pass
    // {1, 3} and {1} and end at {5}.
    if (h.size() < 2) {
      h = {ReadU32(kBackFallbackScreen)};
      break;
    }
    h.pop_back();
  }
  // A jump wins over an ordinary request when both are set; the request is then discarded.
  if (jump >= 0 || requested >= 0) h.push_back(static_cast<uint32_t>(jump >= 0 ? jump : requested));
  const int32_t next = static_cast<int32_t>(h.back());
  // One change pushes at most one screen, so dropping the single oldest entry is enough to fit the
  // length again.
  if (h.size() > kScreenHistoryLength) h.erase(h.begin());
  for (uint32_t i = 0; i < kScreenHistoryLength; ++i) WriteU32(kScreenHistory + 4 * i, i < h.size() ? h[i] : 0);
  WriteU32(0x8272B35C, static_cast<uint32_t>(next));
  // The requests are cleared before the enter handler runs, so an enter handler may ask for the
  // next change, which the following frame carries out.
  WriteU32(kJumpScreen, static_cast<uint32_t>(-1));
  WriteU32(kRequestedScreen, static_cast<uint32_t>(-1));
  WriteU32(kBackSteps, 0);
  visited_.push_back(next);
  if (screens_.count(next) && screens_[next].enter) screens_[next].enter();
}

void FrontEndBench::DispatchFrame() {
  // Changes are applied at the start of a frame, so a request made in update takes effect one
  // frame later and the draw below still belongs to the old screen.
  ChangeScreen();
  const int32_t current = CurrentScreen();
  if (current == 12) {
    // The dispatcher's own step of screen 12.
    if (static_cast<int32_t>(ReadU32(kSelectedStage)) == 54) {
      WriteU32(kShowcaseWords + 24, 1);
      WriteU32(kShowcaseWords, 0);
      WriteU32(kBackSteps, 1);
      WriteU32(kBackFallbackScreen, 0);
      WriteU32(kRequestedScreen, 25);
    } else if (static_cast<int32_t>(ReadU32(kFrontEndMode)) != kNetworkMode) {
      WriteU32(kRequestedScreen, 13);
    }
  } else if (screens_.count(current)) {
    if (screens_[current].update) screens_[current].update();
    if (screens_[current].draw) screens_[current].draw();
  }
  // Clears the presses alone; held buttons and axes last until the test changes them.
  for (auto& p : pads_) p.pressed = 0;
}

// Call this after SetUp and before the first GameFrame. The overlay, network and mission answers
// are read from members at call time, so a test can change them between frames.
void FrontEndBench::UseGameDispatcher() {
  for (rex::GuestFunctionSlot* s :
       SlotList{&slots::ViewportSetSizePair, &slots::ViewportSetPair24, &slots::SetPlayerViewportSize, &slots::ViewportSetExtent,
        &slots::SetPlayerViewportOrigin, &slots::ViewportSetOrigin, &slots::ViewportSetFloat12, &slots::ViewportSetFloat8,
        &slots::ViewportSetRange, &slots::ViewportSetWord36, &slots::ApplyViewportAndProjection, &slots::ApplyViewRender,
        &slots::PostNetworkStatusMessages})
    Double(*s);
  Double(slots::DisplayAspectFactor, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
  Double(slots::TimedOverlayActive, [this](PPCContext& c, uint8_t*) { c.r3.u64 = overlay_active_ ? 1 : 0; });
  Double(slots::NetMultiplayerFlagGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = network_flag_; });
  DoubleReturning(slots::NetPlayerQueryForMenu, 0);
  Double(slots::FrontEndScreen12Update, [this](PPCContext& c, uint8_t*) { c.r3.u64 = mission_result_; });
  Record(slots::PadRumble);
  WriteU32(kMenuPadWord, 0);
  WriteU32(fe::kMenuIdleFrames, 0);
  WriteF32(kMenuHighlightX, fe::kCursorNoStart);
  WriteF32(kMenuHighlightY, fe::kCursorNoStart);
}

void FrontEndBench::GameFrame() {
  // The port's frame tick: the joke logo lasts one frame.
  if (CurrentScreen() == 2 && static_cast<int32_t>(ReadU32(kJumpScreen)) == -1) {
    WriteU32(kBackSteps, 1);
    WriteU32(kBackFallbackScreen, 0);
    WriteU32(kJumpScreen, 3);
  }
  // EXPECT rather than ASSERT: after a stopped update the draw still runs, the screen is noted and
  // the presses are cleared.
  EXPECT_FALSE(Call(slots::FrontEndUpdateDispatch).stopped) << "update of screen " << CurrentScreen();
  EXPECT_FALSE(Call(slots::FrontEndDrawDispatch).stopped) << "draw of screen " << CurrentScreen();
  // Noted after both dispatches, so it is the screen on which the frame ended. Visited() is fed by
  // ChangeScreen instead and does not grow here.
  seen_.push_back(CurrentScreen());
  for (auto& p : pads_) p.pressed = 0;
}

// Runs a frame before looking, so a screen that is already current still costs one frame and must
// be current after it.
bool FrontEndBench::RunUntil(int32_t screen, int limit) {
  for (int i = 0; i < limit; ++i) {
    GameFrame();
    if (CurrentScreen() == screen) return true;
  }
  return false;
}

// The tag is logged before `act` runs, so handlers that `act` sets off appear after it in the log.
void FrontEndBench::LogHandler(rex::GuestFunctionSlot& slot, const std::string& tag, std::function<void()> act) {
  Double(slot, [this, tag, act](PPCContext&, uint8_t*) {
    handler_log_.push_back(tag);
    if (act) act();
  });
}

// Entries past the given screens are zeroed to end the list, and screens beyond
// kScreenHistoryLength are ignored. `current` is written as given and need not be the last entry.
// A pending jump is cancelled, while kRequestedScreen and kBackSteps keep their values.
void FrontEndBench::SetHistory(const std::vector<uint32_t>& screens, int32_t current) {
  for (uint32_t i = 0; i < kScreenHistoryLength; ++i)
    WriteU32(kScreenHistory + 4 * i, i < screens.size() ? screens[i] : 0);
  WriteU32(0x8272B35C, static_cast<uint32_t>(current));
  WriteU32(kJumpScreen, static_cast<uint32_t>(-1));
}

float FrontEndBench::SavedCursorX(int32_t screen) const { return ReadF32(fe::kSavedCursorX + 4 * screen); }
float FrontEndBench::SavedCursorY(int32_t screen) const { return ReadF32(fe::kSavedCursorY + 4 * screen); }
// X and Y lie in separate float tables indexed by screen number: screen 3 uses the words at +12 in
// each.
void FrontEndBench::SaveCursor(int32_t screen, float x, float y) {
  WriteF32(fe::kSavedCursorX + 4 * screen, x);
  WriteF32(fe::kSavedCursorY + 4 * screen, y);
}

}  // namespace tb::test
