// Runs a random AI list once on a fixture owner: a character among four
// slots, or an object of kind 39 or 40. The run must come back (a small
// command budget stops lists that never yield, so inputs run fast), leave
// the list bytes as they were and write nothing into the guard bands around
// the fixture's records. Routines the commands reach that are not part of
// the interpreter answer as harmless stand-ins.
//
// Input: owner selector (u8: 0 character, 1 kind 39, 2 kind 40), then the
// list bytes (at most 4096).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../fuzz_guest_memory.h"
#include "characters/route_network.h"
#include "players/item_lists.h"
#include "player_hands/player_hands.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "rex/logging.h"
#include "rex/thread.h"
#include "ai_commands/ai_commands.h"
#include "ai_commands/hit_reactions.h"
#include "ai_commands/run_ai_commands.h"
#include "ai_commands/sight_room_commands.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/character_creation.h"
#include "front_end_setup/front_end_setup.h"
#include "active_objects/active_objects.h"
#include "active_objects/room_lists.h"
#include "active_objects/world_list.h"
#include "core_matrix/matrix.h"
#include "game_audio/game_audio.h"
#include "game_items/hands.h"
#include "game_hooks/game_hooks.h"
#include "game_menus/game_menus.h"
#include "player_control/player_control.h"
#include "player_control/end_mission.h"
#include "player_control/hud_messages.h"
#include "player_control/kill_notices.h"
#include "player_control/pad_response.h"
#include "player_control/player_update.h"
#include "player_control/view_update.h"
#include "player_control/view_panes.h"
#include "players/player_record.h"
#include "players/item_tables.h"
#include "core_vector/vector_parts.h"
#include "world_geometry/world_geometry.h"
#include "player_support/player_support.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/objectives.h"
#include "stage_objects/player_items.h"
#include "image_constants.h"

namespace {

using namespace tb;

// Lays out a small stage at fixed guest addresses, replaces the routines around the interpreter
// with fixed answers and calls RunAiCommands once per input. The doubles are installed once per
// process, while build_stage rebuilds the records for each input, so one run's changes do not
// reach the next. After the call the list is compared with a host copy and the guard bands are
// searched for stray writes. A finding ends the process through abort; a run that passes returns
// 0.
constexpr uint32_t kSlots = 0x30000000;
constexpr uint32_t kSlotCount = 4;
constexpr uint32_t kRunners = 0x30010000;
constexpr uint32_t kObject = 0x30020000;
constexpr uint32_t kTagged = 0x30021000;
constexpr uint32_t kPlayer = 0x30030000;
constexpr uint32_t kBody = 0x30040000;
constexpr uint32_t kStageTable = 0x30050000;
// Character models where the game's allocator would leave them: apart and
// aligned (the records read them through typed views).
constexpr uint32_t kModels = 0x30060000, kModelSpacing = 0x400;
// The lists lie outside kRecords: the list under test is checked by comparing its bytes after the
// run, not by guard bands.
constexpr uint32_t kList = 0x30100000;
constexpr uint32_t kSecondList = 0x30200000;
constexpr uint32_t kStackTop = 0x7FF00000;
constexpr uint32_t kMaxList = 4096;
// Bytes checked on each side of a record. Neighbouring records must lie far enough apart for both
// their bands: kObject's upper band ends at 0x30020300, and kTagged's lower band starts at
// 0x30020F00.
constexpr uint32_t kGuard = 256;

// The start and size of the record alone; the guard bands lie outside this range.
struct Region {
  uint32_t start, size;
};
// Records the runs may write, each with guard bands that must stay untouched.
const Region kRecords[] = {
    {kSlots, kSlotCount * kCharacterRecordSize}, {kRunners, kCharacterRecordSize}, {kObject, 0x200},
    {kTagged, 0x200}, {kPlayer, kPlayerRecordViewSize}, {kBody, 80},
};

void zero(uint8_t* base, uint32_t at, uint32_t size) { rex::FillBytes(base, at, 0, size); }

// Doubles stay in place between inputs, so the static flag makes every call after the first return
// at once.
void install_stand_ins() {
  static bool done = false;
  if (done) return;
  done = true;
  // Crafted lists report on every run; the reports are not what is tested.
  rex::GetLogger("game")->set_level(spdlog::level::off);
  rex::GetLogger("audio")->set_level(spdlog::level::off);
  // Builds a double that puts a fixed value in r3 and touches nothing else. The value is captured
  // by copy, because the double outlives this call.
  auto answer = [](uint64_t r3) {
    return [r3](PPCContext& c, uint8_t*) { c.r3.u64 = r3; };
  };
  for (rex::GuestFunctionSlot* s :
       std::initializer_list<rex::GuestFunctionSlot*>{&slots::AiStartStanding, &slots::AiStartHoldPose, &slots::AiStartPlayerReaction,
        &slots::CharacterStartPlayAnimation, &slots::CharacterStartReaction, &slots::AnimStart,
        &slots::AnimSetEndFrame, &slots::ChangeGameFlagBits, &slots::SetStageFloat380,
        &slots::SetStageWord37C, &slots::StartStageStateB, &slots::TryStartAction18}) {
    // This group answers 1 and the next one 0. A routine newly reached by a command needs a place
    // in one of the groups or a double of its own, or the run stops and the harness aborts.
    rex::SetDouble(*s, answer(1));
  }
  // The services of the text, sound, view, hand and object commands.
  for (rex::GuestFunctionSlot* s :
       std::initializer_list<rex::GuestFunctionSlot*>{&slots::TextById, &slots::ShowOnScreenMessage, &slots::AiPlayerHelper, &slots::PlaySoundEffect,
        &slots::GetSoundState, &slots::StopSound, &slots::ObjectStepWithConstantsA, &slots::GetMusicState,
        &slots::tb_set_mission_music_state, &slots::GetControlStateWord, &slots::GetAltControlMode,
        &slots::EndMissionToFrontEnd, &slots::PlayerViewUpdate, &slots::FindTagRecord,
        &slots::FindSetupRecordIndex, &slots::SetupRecordByIndex, &slots::ChangeCurrentPlayerFlagsA,
        &slots::ChangeCurrentPlayerFlagsB, &slots::SetCurrentPlayerFlagsC, &slots::ClearCurrentPlayerFlagsC,
        &slots::SetGlobalPlayerFlags, &slots::ClearGlobalPlayerFlags, &slots::SetViewTint,
        &slots::StartViewTintAlphaFade, &slots::AllObjectivesComplete, &slots::StartTimedPlayerEffect,
        &slots::SelectBuiltinSequence, &slots::ObjectFrameGeometry, &slots::ObjectWord236Step,
        &slots::StopDoorSounds, &slots::SetHeldObjectFlag, &slots::CountPlayers, &slots::AiHandItemQuery,
        &slots::HandStartAction, &slots::ChangeHandItem, &slots::HandResetState, &slots::BlendViewRange,
        &slots::GetStatisticsWord108, &slots::ObjectReleaseStep, &slots::ObjectLinkStep, &slots::MatrixIdentity,
        &slots::CollisionDiscTest, &slots::CollisionLineTest}) {
    rex::SetDouble(*s, answer(0));
  }
  // Points into the fixture rather than at 0, so what a command reads or writes through the body
  // object lands in a guarded record.
  rex::SetDouble(slots::GetPlayerBodyObject, answer(kBody));
  // The same count that build_stage stores in kChrSlotCountWord, so both ways of asking agree.
  rex::SetDouble(slots::CharacterSlotCount, answer(kSlotCount));
  rex::SetDouble(slots::GetStageWord37C, answer(1));
  // Floating-point results are returned in f1, so these doubles set that register instead of r3.
  rex::SetDouble(slots::GetStageFloat380, [](PPCContext& c, uint8_t*) { c.f1.f64 = 3.0; });
  rex::SetDouble(slots::GetCurrentPlayerFloat484, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.5; });
  rex::SetDouble(slots::CharacterFactorForDifficulty, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
  // Passes the second argument through, so the pad number does not depend on stage data: 7 in r4
  // comes back as 7.
  rex::SetDouble(slots::AiPadNumber, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32; });
  // The starters, tests and world routines behind the commands of 0x0E..0x78.
  for (rex::GuestFunctionSlot* s :
       std::initializer_list<rex::GuestFunctionSlot*>{&slots::TryStartAction11, &slots::TryStartAction12, &slots::TryStartAction13, &slots::TryStartAction20,
        &slots::AiStartGoToPad, &slots::CharacterGoToPosition, &slots::AiStartPatrol,
        &slots::StageStateAActive, &slots::StageFloat35CTest, &slots::ObjectStateTest,
        &slots::CharacterCanSeePlayer, &slots::AiPlayerReachable, &slots::AiPlayerAimsAtCharacter,
        &slots::FindKind8ObjectInWorld, &slots::PlayerListHasValue, &slots::CharacterIsDown, &slots::ObjectiveCount,
        &slots::ObjectiveStatus, &slots::RoomsShareLink, &slots::PutObjectInCharacterHand,
        &slots::ReduceByCharacterRating, &slots::CharacterSideStepClear, &slots::CharacterLineCheckToPoint,
        &slots::AiCommand11Step}) {
    rex::SetDouble(*s, answer(1));
  }
  for (rex::GuestFunctionSlot* s :
       std::initializer_list<rex::GuestFunctionSlot*>{&slots::FindActiveObjectByNumber, &slots::SpawnObjectFromModel, &slots::FindWaypointNearPoint, &slots::NextWaypointAwayFrom,
        &slots::WaypointPathStep, &slots::GiveObjectToPlayer, &slots::CharacterAnimEndStep,
        &slots::CharacterDropAttachedObjects, &slots::CharacterResetAction, &slots::CharacterStartAttackA,
        &slots::CharacterStartAttackB, &slots::CharacterStartAttackInPlace, &slots::CharacterStartAttackToSide,
        &slots::StartAction19, &slots::CharacterReturnToStand, &slots::CharacterTakeHit, &slots::DamageObject,
        &slots::SetObjectPose, &slots::NormalizeVectorParts, &slots::ObjectCollectStep,
        &slots::ObjectDestroyedTest, &slots::ObjectStateRequestAi, &slots::ObjectStateRequestNet,
        &slots::CharacterStartDisarmedPose, &slots::StartStageStateA, &slots::StopStageStateA, &slots::AttachChildPosition,
        &slots::ReleaseAttachedObject, &slots::DeactivatePosition, &slots::UpdatePositionRooms,
        &slots::ActiveListRemove, &slots::ClearPositionFlag4, &slots::DetachPositionFromParent, &slots::PlaceObject,
        &slots::PlayerHandWord}) {
    rex::SetDouble(*s, answer(0));
  }
  rex::SetDouble(slots::GetPlayerBodyObject, answer(kBody));
  rex::SetDouble(slots::CharacterHeldItemUse, answer(kBody));
  for (rex::GuestFunctionSlot* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::ViewCutoffDistanceSquared, &slots::CurrentPlayerHeadingRadians}) {
    rex::SetDouble(*s, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
  }
  // Odd arguments find the tagged object and even ones find nothing, so a list can reach both
  // outcomes by its own bytes: 5 gives kTagged, 4 gives 0.
  rex::SetDouble(slots::TaggedObject, [](PPCContext& c, uint8_t*) { c.r3.u64 = (c.r3.u32 & 1) ? kTagged : 0; });
}

// Must run before each call of the interpreter, after the guest memory is ready. The clearing
// comes first because everything after it writes into the cleared records.
void build_stage(uint8_t* base, const uint8_t* list, uint32_t size) {
  // Covers both bands as well: it starts 256 bytes early and runs 512 bytes longer than the
  // record. bands_clean relies on these zeros.
  for (const Region& r : kRecords) zero(base, r.start - kGuard, r.size + 2 * kGuard);
  Store32(base, kChrSlotsWord, kSlots);
  Store32(base, kChrSlotCountWord, kSlotCount);
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    auto& c = View<CharacterRecord>(base, kSlots + kCharacterRecordSize * i);
    // Ids run from 1 to 4, so an id is not equal to its slot index, and a mix-up of the two picks
    // another character.
    c.id = static_cast<int16_t>(i + 1);
    // Slot 3's model is at 0x30060000 + 3 * 0x400 = 0x30060C00. The models are not in kRecords, so
    // they are neither cleared here nor given guard bands.
    c.model = kModels + kModelSpacing * i;
    c.action = static_cast<int8_t>(i);
    c.own_pad = -1;
    // Each slot after the first targets the one before it: slot 1 has id 2 and target 1. Slot 0
    // targets 0, an id that no slot has.
    c.target_id = static_cast<int16_t>(i);
    c.noticed[0] = -1;
    c.noticed[1] = 3;
  }
  // One more character record, kept outside the slot array and reached through its own pointer and
  // count.
  View<CharacterRecord>(base, kRunners).id = kScriptRunnerId;
  Store32(base, kScriptRunners, kRunners);
  Store32(base, kScriptRunnerCount, 1);
  Store32(base, kCurrentPlayerWord, kPlayer);
  View<PlayerRecord>(base, kPlayer).body_object = kBody;
  // The body object refers back to the second slot, the character with id 2.
  Store32(base, kBody + 8, kSlots + kCharacterRecordSize);
  Store32(base, kTagged + 16, kBody);
  // The list under test as stage list 4097 and a second one as 4098 and
  // built-in 1, for the switching commands.
  zero(base, kList - kGuard, kAiListSpan + 2 * kGuard);
  // The span was cleared just before, so what follows a short list is zeros and not the tail of an
  // earlier input.
  rex::WriteBytes(base, kList, list, size);
  // Starts with a yield and is closed by kAiEnd, so a run that switches here finds a short,
  // complete list.
  const uint8_t second[] = {kAiYield, 0x81, 7, kAiYield, kAiEnd};
  rex::WriteBytes(base, kSecondList, second, sizeof second);
  Store32(base, kStageAiListsWord, kStageTable);
  // Pairs of list address and list number, closed by a pair of zeros. The built-in table below has
  // the same shape and ends with a zero address.
  const uint32_t table[] = {kList, 4097, kSecondList, 4098, 0, 0};
  for (uint32_t i = 0; i < 6; ++i) Store32(base, kStageTable + 4 * i, table[i]);
  Store32(base, kBuiltinAiLists, kSecondList);
  Store32(base, kBuiltinAiLists + 4, 1);
  Store32(base, kBuiltinAiLists + 8, 0);
  // Gives these constants a nonzero value, the same for all six.
  for (uint32_t c : {kConst19B0, kConst4180, kConst4184, kConst4188, kObjectAnimSpeed, kConstA80}) {
    StoreF32(base, c, 0.5f);
  }
}

// Looks for any byte that is no longer 0. For kObject that means 0x3001FF00 to 0x3001FFFF below
// the record and 0x30020200 to 0x300202FF above it.
bool bands_clean(const uint8_t* base) {
  for (const Region& r : kRecords) {
    for (uint32_t at : {r.start - kGuard, r.start + r.size}) {
      for (uint32_t i = 0; i < kGuard; ++i) {
        if (Load8(base, at + i) != 0) return false;
      }
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An input without a selector byte is passed over. A single byte is enough to run, with an empty
  // list.
  if (size < 1) return 0;
  // Folds any byte onto the three owners: 5 gives 5 % 3 = 2, the second object kind.
  const uint8_t owner_kind = data[0] % 3;
  // The selector byte is not part of the list, and the rest is cut at the limit: 5000 input bytes
  // give min(4999, 4096) = 4096.
  const uint32_t list_size = static_cast<uint32_t>(std::min<size_t>(size - 1, kMaxList));
  uint8_t* base = fuzz::GuestMemoryForRun();
  install_stand_ins();
  build_stage(base, data + 1, list_size);
  const std::vector<uint8_t> list(data + 1, data + 1 + list_size);

  // Starts from zeroed registers, so the result depends on the input and not on the run before.
  PPCContext ctx{};
  const uint32_t chr = kSlots;
  if (owner_kind == 0) {
    View<CharacterRecord>(base, chr).ai_list = kList;
  } else {
    // An object owner needs its kind byte as well as the list address, while a character just
    // takes the list in its record.
    Store8(base, kObject + kObjectKind, owner_kind == 1 ? kAiObjectKindA : kAiObjectKindB);
    Store32(base, kObject + kObjectAiList, kList);
  }
  // Assigned anew for each input, so nothing a previous run left in the budgets carries over.
  AiBudgets() = AiRunBudgets{256, 4096};
  // r1 is the guest's stack pointer; the stack grows down from here, and the reserve stays free
  // above it.
  ctx.r1.u64 = kStackTop - rex::kGuestStackTopReserve;
  try {
    // The interpreter takes the owner's address in r3 and the kind of owner in r4, so the two
    // choices must match.
    ctx.r3.u64 = owner_kind == 0 ? chr : kObject;
    ctx.r4.u64 = owner_kind == 0 ? kAiOwnerCharacter : kAiOwnerObject;
    slots::RunAiCommands.Call(ctx, base);
  } catch (const rex::GuestCallStopped&) {
    // Every routine the commands reach has a stand-in: a stop is a finding.
    std::abort();
  }
  // The test for an empty list comes first because data() of an empty vector may be null, which
  // memcmp must not be given.
  if (!list.empty() && std::memcmp(rex::GuestToHost(base, kList), list.data(), list.size()) != 0) std::abort();
  if (!bands_clean(base)) std::abort();
  return 0;
}
