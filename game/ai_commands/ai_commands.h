#pragma once
// Character actions and the AI command interpreter: the byte-code lists that
// drive guards, stage scripts and two kinds of scripted objects, their
// lookup, the per-character tick and the stage-script runners.
#include "characters/ai_routine_calls.h"
#include "characters/character_ids.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"
// The AI's routines that objects and the stage code call are declared with
// their callers (the two headers above).

namespace tb {

// Image constants and animations of the action starters and hit code that
// have no known address yet (placeholders).
inline constexpr uint32_t kTurnWindowLow = kUnplacedBase + 0x7F00;     // float: bearings below it turn
inline constexpr uint32_t kTurnWindowHigh = kUnplacedBase + 0x7F04;    // float: bearings above it turn
inline constexpr uint32_t kObjectUseStart = kUnplacedBase + 0x7F08;    // float start frame of action 19
inline constexpr uint32_t kObjectUseSpeed = kUnplacedBase + 0x7F0C;    // float
inline constexpr uint32_t kObjectUseEnd = kUnplacedBase + 0x7F10;      // float end frame
inline constexpr uint32_t kObjectUseAnim = kUnplacedBase + 0x7F40;     // animation record of action 19
inline constexpr uint32_t kObjectUseCue = kUnplacedBase + 0x7F14;     // float: from this frame stage state A starts
inline constexpr uint32_t kAction23Split = kUnplacedBase + 0x7F18;    // float split frame of action 23
inline constexpr uint32_t kAction23Blend = kUnplacedBase + 0x7F1C;    // float
inline constexpr uint32_t kAction23End = kUnplacedBase + 0x7F20;      // float
inline constexpr uint32_t kAction23Continuation = kUnplacedBase + 0x7F88;  // animation record
// Hits on characters.
inline constexpr uint32_t kDifficultyHitScale = kUnplacedBase + 0xF3F180;  // g_DifficultyHitScale (float)
inline constexpr uint32_t kHitKind200Factor = kUnplacedBase + 0x7F24;
inline constexpr uint32_t kHitKind201Factor = kUnplacedBase + 0x7F28;
inline constexpr uint32_t kPlayerHitFactor = kUnplacedBase + 0x7F2C;
inline constexpr uint32_t kHitKind8Factor = kUnplacedBase + 0x7F30;
inline constexpr uint32_t kHitKind15Factor = kUnplacedBase + 0x7F34;
inline constexpr uint32_t kHitBearingBounds = kUnplacedBase + 0x7F50;  // four floats A1..A4
inline constexpr uint32_t kWornObjectSource = kUnplacedBase + 0x7F60;  // source text of the worn-object sound
// The conditional starters (floats unless said).
inline constexpr uint32_t kSideWindow = kUnplacedBase + 0x8000;        // four bearings: below, above, between
inline constexpr uint32_t kDodgeSideDistance = kUnplacedBase + 0x8010;
inline constexpr uint32_t kSidestepSideDistance = kUnplacedBase + 0x8014;
inline constexpr uint32_t kDodgePlainSpeed = kUnplacedBase + 0x8018;   // two speed bounds
inline constexpr uint32_t kDodgeArmedSpeed = kUnplacedBase + 0x8020;   // two speed bounds
inline constexpr uint32_t kDodgeStart = kUnplacedBase + 0x8028;
inline constexpr uint32_t kDodgePlainEnd = kUnplacedBase + 0x802C;
inline constexpr uint32_t kDodgeSameSideEnd = kUnplacedBase + 0x8030;
inline constexpr uint32_t kDodgeOtherSideEnd = kUnplacedBase + 0x8034;
inline constexpr uint32_t kSideWalkDistance = kUnplacedBase + 0x8038;  // D, B, S of D x (B + v x S)
inline constexpr uint32_t kSideWalkReach = kUnplacedBase + 0x8044;
inline constexpr uint32_t kSideWalkSpeed = kUnplacedBase + 0x8048;
inline constexpr uint32_t kAiThrowSpeed = kUnplacedBase + 0x804C;        // two speed bounds
inline constexpr uint32_t kThrowStart = kUnplacedBase + 0x8054;
inline constexpr uint32_t kThrowEnd = kUnplacedBase + 0x8058;
inline constexpr uint32_t kThrowMinDistance = kUnplacedBase + 0x805C;
inline constexpr uint32_t kTurnSpeed = kUnplacedBase + 0x8060;         // two speed bounds of action 18
inline constexpr uint32_t kTurnEnd = kUnplacedBase + 0x8068;
inline constexpr uint32_t kTurnScale = kUnplacedBase + 0x806C;         // one-step turn scale
inline constexpr uint32_t kThrowArmFrame = kUnplacedBase + 0x8070;     // frame cues of the throw
inline constexpr uint32_t kThrowFuseFrame = kUnplacedBase + 0x8074;
inline constexpr uint32_t kThrowReleaseFrame = kUnplacedBase + 0x8078;
inline constexpr uint32_t kThrowTurnStart = kUnplacedBase + 0x807C;
inline constexpr uint32_t kThrowTurnEnd = kUnplacedBase + 0x8080;
inline constexpr uint32_t kThrowTurnRate = kUnplacedBase + 0x8084;     // two turn-factor bounds
inline constexpr uint32_t kDodgePlainAnim = kUnplacedBase + 0x8100;    // animation records
inline constexpr uint32_t kDodgeSameSideAnim = kUnplacedBase + 0x8140;
inline constexpr uint32_t kDodgeOtherSideAnim = kUnplacedBase + 0x8180;
inline constexpr uint32_t kThrowAnim = kUnplacedBase + 0x81C0;
inline constexpr uint32_t kSideWalkPlainAnim = 0x82C7BEE8;  // walk cycles 1 and 4 of the travel table
inline constexpr uint32_t kSideWalkArmedAnim = 0x82C7F5B4;
// The attack in place (floats; placeholders): the resting point of the
// animation as a fraction of its frames, the time to play on to it, the
// close-range square (both offsets between low and high) and the aim rate.
inline constexpr uint32_t kAttackStopFraction = kUnplacedBase + 0xA400;
inline constexpr uint32_t kAttackPlayOnTime = kUnplacedBase + 0xA404;
inline constexpr uint32_t kAttackCloseLow = kUnplacedBase + 0xA408;
inline constexpr uint32_t kAttackCloseHigh = kUnplacedBase + 0xA40C;
inline constexpr uint32_t kAttackAimRate = kUnplacedBase + 0xA410;
// The animation-sequence action: the step table (kAnimStepTable: 4..7 entry
// steps, 8..19 loop steps), the step speed bounds and the blend times of its
// steps (floats; placeholders).
inline constexpr uint32_t kStepRateLow = kUnplacedBase + 0xA414;
inline constexpr uint32_t kStepRateHigh = kUnplacedBase + 0xA418;
inline constexpr uint32_t kStepBlend = kUnplacedBase + 0xA41C;
inline constexpr uint32_t kStepBlendW = kUnplacedBase + 0xA420;
inline constexpr uint32_t kStepBlendX = kUnplacedBase + 0xA424;
inline constexpr uint32_t kStepBlendY = kUnplacedBase + 0xA428;
inline constexpr uint32_t kStepBlendZ = kUnplacedBase + 0xA42C;

// --- lists ---
inline constexpr uint32_t kBuiltinAiLists = 0x82C8AEA0;  // {list, id} entries, list 0 ends
inline constexpr uint32_t kStageAiListsWord = 0x82F303B4;  // set-up sections +20
inline constexpr int32_t kLastBuiltinListId = 1024;
inline constexpr int32_t kFirstRunnerListId = 4096;
// An entry of a {list, id} table of AI lists, ended by a list word of 0.
struct AiListEntry {
  be<uint32_t> list;
  be<int32_t> id;  // +4
};
static_assert(sizeof(AiListEntry) == 8);
// A counted list of choices in the game data (the firing sets' sectors, the
// blast directions): the first entry and the number of entries.
struct ChoiceList {
  be<uint32_t> entries;
  be<uint32_t> count;  // +4
};
static_assert(sizeof(ChoiceList) == 8);
// The two words StartAttackAction takes by address: whether each hand takes part.
struct AttackHands {
  be<uint32_t> takes_part[2];
};

// Offsets are 16-bit: no reader of a list steps further than this from its start.
inline constexpr uint32_t kAiListSpan = 0xFFFF;
// Commands one run may execute before it yields where it stands: a list that
// loops without yielding would otherwise hold the main thread for ever.
inline constexpr uint32_t kAiCommandBudget = 10000;
// Commands the label scans of one run may step over: a condition whose label
// is missing scans to the list's end on every pass.
inline constexpr uint32_t kAiScanBudget = 262144;
// The budgets in force (the two above unless a fuzz driver, which runs one
// list per input, makes them small).
struct AiRunBudgets {
  uint32_t commands = kAiCommandBudget;
  uint32_t scan_steps = kAiScanBudget;
};
AiRunBudgets& AiBudgets();

// Command bytes of the list frame.
inline constexpr uint8_t kAiGotoForward = 0x00;
inline constexpr uint8_t kAiGotoFirst = 0x01;
inline constexpr uint8_t kAiLabel = 0x02;
inline constexpr uint8_t kAiYield = 0x03;
inline constexpr uint8_t kAiEnd = 0x04;
inline constexpr uint8_t kAiText = 0xAD;
inline constexpr uint32_t kAiCommandCount = 0xFD;  // bytes 0xFD..0xFF are not commands

// Owner kinds of RunAiCommands and the object kinds that run lists.
inline constexpr uint32_t kAiOwnerObject = 1;
inline constexpr uint32_t kAiOwnerCharacter = 3;
inline constexpr uint8_t kAiObjectKindA = 39;
inline constexpr uint8_t kAiObjectKindB = 40;
// Object owner fields.
inline constexpr uint32_t kObjectKind = 3;
inline constexpr uint32_t kObjectPadNumber = 6;
inline constexpr uint32_t kObjectModel = 20;
inline constexpr uint32_t kObjectAiList = 128;
inline constexpr uint32_t kObjectAiOffset = 132;
inline constexpr uint32_t kObjectReturnList = 134;
// The pad operand that stands for the character's own pad.
inline constexpr int32_t kOwnPadOperand = 9000;

// --- the character record's AI flags ---
inline constexpr uint16_t kTimerRuns = 0x0040;          // flags18
inline constexpr uint16_t kPerTickFlags18 = 0x0202;     // flags18, cleared after each AI run
inline constexpr uint32_t kPerTickFlag20 = 0x00000004;
inline constexpr uint32_t kHitDamageLatch = 0x00000100;
inline constexpr uint32_t kMayLeaveFlinch = 0x00000200;
inline constexpr uint32_t kAllCharactersMark = 0x00000400;
inline constexpr uint32_t kAiEveryTick = 0x00040000;
inline constexpr uint32_t kHitLatch = 0x00200000;
inline constexpr uint8_t kActionAnimation = 3;
inline constexpr uint8_t kActionFiring = 8;
inline constexpr uint8_t kActionScriptRunner = 26;
inline constexpr uint32_t kLastHandledAction = 24;

// --- globals of the AI ---
inline constexpr uint32_t kAiGlobalFlags = 0x83062BC4;
inline constexpr uint32_t kAiMovementGate = 0x83062BC0;  // recent player notes, recounted per tick
inline constexpr uint32_t kAiSoundRecords = 0x83062C00;  // eight 24-byte records, handle at +0
inline constexpr uint32_t kAiSoundRecordCount = 8;
inline constexpr uint32_t kAiSoundRecordSize = 24;
inline constexpr int16_t kScriptRunnerId = 254;
inline constexpr int32_t kPlayerNoteRecentTicks = 120;
inline constexpr uint32_t kRunnerPool = 1;

// --- image constants ---
inline constexpr uint32_t kObjectAnimSpeed = 0x8200418C;   // object animations of 0x0A
inline constexpr uint32_t kObjectAnimTable = kUnplacedBase + 0x4190;   // animation record words by number

// --- the run of one list ---
// What one call of the interpreter keeps while it runs: exactly one owner
// reference is set.
struct AiRun {
  uint32_t list = 0;
  uint32_t offset = 0;  // of the current command
  uint32_t character = 0;
  uint32_t object39 = 0;
  uint32_t object40 = 0;

  uint32_t object() const { return object39 != 0 ? object39 : object40; }
  uint32_t command() const { return list + offset; }
};

// How a command leaves the run.
enum class AiNext { kGoOn, kYield, kEnd };

// A command of the interpreter. It reads its operands at run.command(),
// leaves run.offset (and run.list) where the next command stands and says
// whether the run goes on.
using AiCommandFn = AiNext (*)(AiRun& run, PPCContext& ctx, uint8_t* base);

// The command of a byte (0x00..0xFC); commands not installed advance by
// their length.
AiCommandFn GetAiCommand(uint8_t byte);
// Installs a command and returns the one it replaces (tests put theirs back).
AiCommandFn SetAiCommand(uint8_t byte, AiCommandFn fn);

// Every command file enters its commands at start-up; a byte entered by two
// files is counted, so a test can catch two implementations of one command.
void RegisterAiCommand(uint8_t byte, AiCommandFn fn);
uint32_t AiCommandsEnteredTwice();
struct AiCommandRegistrar {
  AiCommandRegistrar(uint8_t byte, AiCommandFn fn) { RegisterAiCommand(byte, fn); }
};
#define TB_AI_COMMAND(byte, ...) \
  static const ::tb::AiCommandRegistrar tb_ai_command_##byte{byte, __VA_ARGS__};

// Lists past a budget are reported once each; a new stage of tests starts
// with none reported.
void ForgetAiBudgetReports();

// The length a command has by the table (0 for 0xAD, measured by its text;
// 1 for the bytes that are not commands).
uint8_t AiCommandTableLength(uint8_t byte);

// Steps shared by the commands.
AiNext AiAdvance(AiRun& run, uint32_t length);
// Continues at the label found from `start`; when the run's scan budget ran
// out the run yields at the command instead.
AiNext AiJump(AiRun& run, PPCContext& ctx, uint8_t* base, uint32_t start, uint32_t label);
// One step of a label scan; false once the running list's scans are spent.
bool AiCountScanStep();
// Continues at the label named by the command's last operand when `holds`,
// else after the command.
AiNext AiCondition(AiRun& run, PPCContext& ctx, uint8_t* base, bool holds);
uint32_t AiOperand16(const uint8_t* base, const AiRun& run, uint32_t at);
uint32_t AiOperand24(const uint8_t* base, const AiRun& run, uint32_t at);
uint32_t AiOperand32(const uint8_t* base, const AiRun& run, uint32_t at);
inline uint8_t AiOperand8(const uint8_t* base, const AiRun& run, uint32_t at) {
  return Load8(base, run.command() + at);
}
// float(value) x the image constant, rounded to single precision as the
// guest multiplies.
float AiScaled(const uint8_t* base, uint32_t value, uint32_t constant);

// Commands that act on the running character only advance in an object's
// list: there is no running character there.
#define TB_AI_CHARACTER_ONLY(run, length) \
  if ((run).character == 0) return ::tb::AiAdvance((run), (length))

// The run in progress on this thread, null outside a run: the port's hooks
// that stand in for commands read their operands through it.
AiRun* CurrentAiRun();

// The free-for-action test of the starters.
bool CharacterFreeForAction(const uint8_t* base, uint32_t character);

// --- commands 0x0E to 0x78 ---
inline constexpr uint32_t kRoomStateSize = 156;
inline constexpr uint32_t kBoundPadRecordSize = 68;
inline constexpr int32_t kFirstBoundPad = 10000;
inline constexpr int32_t kRecentTicks = 600;
// Image constants and game words whose addresses are not known yet.
inline constexpr uint32_t kAbsentDistance = kUnplacedBase + 0x4300;       // an absent character's distance
inline constexpr uint32_t kGameFloatBScale = kUnplacedBase + 0x4304;   // operands of 0x74 and 0x75
inline constexpr uint32_t kModeAngles = kUnplacedBase + 0x4308;        // three floats: modes 1, 2 and 4
inline constexpr uint32_t kFarSide = kUnplacedBase + 0x4314;
inline constexpr uint32_t kDamageMargin = kUnplacedBase + 0x4318;
inline constexpr uint32_t kAiDamageScale = kUnplacedBase + 0x431C;
inline constexpr uint32_t kAiGameFloatA = kUnplacedBase + 0xF3F108;
inline constexpr uint32_t kAiGameFloatB = kUnplacedBase + 0xF3F10C;

// --- walking: patrols, go-to and the animation measures ---
inline constexpr uint32_t kHitAnimTable = 0x82C869A0;     // 44-byte groups, first word -1 ends
inline constexpr uint32_t kWalkCycleCount = 9;
inline constexpr int32_t kRouteSlots = 6;
inline constexpr int32_t kMovementGateLimit = 10;
inline constexpr int32_t kStaleMoveTicks = 60;
inline constexpr int32_t kApproachRetryTicks = 180;
inline constexpr uint32_t kReplanBaseTicks = 300;
// Image constants and tables whose addresses are not known yet (placeholders).
inline constexpr uint32_t kArrivalRadius = kUnplacedBase + 0xAC00;    // float
inline constexpr uint32_t kStopFraction = kUnplacedBase + 0xAC04;     // float: first stopping frame, of N
inline constexpr uint32_t kPlayOnTicks = kUnplacedBase + 0xAC08;      // float
inline constexpr uint32_t kTravelScale = kUnplacedBase + 0xAC0C;      // float
inline constexpr uint32_t kSecondAnimTable = kUnplacedBase + 0xAC80;  // measured as a whole
inline constexpr uint32_t kAnimDecodeBuffer = kUnplacedBase + 0xACC0; // g_AnimDecodeBuffer
inline constexpr uint32_t kRecordPointerTables = kUnplacedBase + 0xAD00;  // six tables of 32 words, 128 bytes apart
inline constexpr uint32_t kRecordPointerTableCount = 6;
inline constexpr uint32_t kRecordPointerTableEntries = 32;

// Firing animation sets of action 8: 32 bearing sectors, each a {list of
// 72-byte entries, count} record; the first is also the set of empty hands.
inline constexpr uint32_t kAnimSetFireA = 0x82C88C78;
inline constexpr uint32_t kAnimSetFireB = 0x82C89358;     // one hand, second hold style
inline constexpr uint32_t kAnimSetFireDual = 0x82C89630;  // both hands
// Placeholders in the image until their addresses are known: the sector
// scale and rounding (floats) and the animation a list never starts.
inline constexpr uint32_t kFireSectorScale = kUnplacedBase + 0xA004;
inline constexpr uint32_t kFireSectorRounding = kUnplacedBase + 0xA008;
inline constexpr uint32_t kAnimFireSkip = kUnplacedBase + 0xA010;
inline constexpr uint32_t kAction18Anim = 0x82C7DD04;
inline constexpr uint32_t kStarterPoseAnim = 0x82C7EA3C;

}  // namespace tb

// --- the interpreter ---
// (list, offset) -> the length of the command at list + offset.
TB_DECLARE_GUEST(AiCommandLength, 0x82131188)
// (list, start, label) -> offset of the label command; 0 when not found.
TB_DECLARE_GUEST_SIGNED(AiGotoLabel, 0x821317A0, uint32_t(uint32_t, uint32_t, uint32_t))
// (list, address of the built-in flag word) -> the list's id, -1 when in no table.
TB_DECLARE_GUEST_SIGNED(AiListIdByPointer, 0, int32_t(uint32_t, uint32_t))
// (path id) -> the stage path entry, 0 when none.
TB_DECLARE_GUEST_SIGNED(FindStagePath, 0x82131910, uint32_t(uint32_t))

// --- commands 0x05 to 0x0D and their starters ---
// (character, animation, start, end or -1, option bits, wait byte) -> 1 when started.
TB_DECLARE_GUEST(TryStartAnimationAction, 0x8212BD48)
// (character) -> 1 when started.
TB_DECLARE_GUEST(TryStartAction18WithAnim, 0x8212BC68)
// (character) -> 1 when the character was free and stands (+64 = 1).
TB_DECLARE_GUEST(AiStartStanding, 0x8212BAF8)
// (character) -> 1 when the character was free and holds its pose.
TB_DECLARE_GUEST(AiStartHoldPose, 0x8212BCD8)
// (character) -> 1 when the character was free and turns toward the player or stands.
TB_DECLARE_GUEST(AiStartPlayerReaction, 0x8212BB88)
// The starters behind them.
TB_DECLARE_GUEST(CharacterStartPlayAnimation, 0x82127AB8)
TB_DECLARE_GUEST_SIGNED(CharacterStartReaction, 0x82127E20, void(uint32_t))
// (record): standing again; from a held pose the rest of the pose plays first.
// The action handlers knew it as CharacterStopToIdle.
TB_DECLARE_GUEST_SIGNED(CharacterReturnToStand, 0x82127808, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(CharacterStartHoldPose, 0x82127970, void(uint32_t))
// (record): lets go of the held objects for good (action 16; also known as StartAction16).
TB_DECLARE_GUEST_SIGNED(CharacterStartDisarmedPose, 0x82127F08, void(uint32_t))
// (record, side 0/1).
TB_DECLARE_GUEST_SIGNED(CharacterStartSidestep, 0x82128320, void(uint32_t, uint32_t))
// (record): the dead action (fading), unless already dead.
TB_DECLARE_GUEST_SIGNED(StartAction5, 0x82128078, void(uint32_t))
// (record): action 18 turning toward the player when outside its window,
// else standing when no longer busy.
TB_DECLARE_GUEST_SIGNED(TurnTowardPlayerOrIdle, 0x82127CB8, void(uint32_t))  // also known as CharacterStartPlayerReaction
// (record): action 19 (an object use).
TB_DECLARE_GUEST_SIGNED(StartAction19, 0x82127C00, void(uint32_t))  // also known as CharacterStartObjectUse
// (asker, target flags, target value, address of a room word) -> address of
// the target's x, y, z; the room word receives the target's room.
TB_DECLARE_GUEST_SIGNED(ActionTargetPosition, 0x8212B640, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))
// (record, target flags, target value) -> f1 the target's heading from the facing.
TB_DECLARE_GUEST(ActionTargetHeading, 0x8212C140)

// --- values, counters and health ---
// (character) -> the signed byte +10.
TB_DECLARE_GUEST_SIGNED(GetCharacterByte10, 0, int32_t(uint32_t))

// --- flag bits ---
// (character, mask) on the flag byte +270.
TB_DECLARE_GUEST(SetCharacterBits270, 0)
TB_DECLARE_GUEST(AiClearOwnFlagBits, 0x821266D0)
TB_DECLARE_GUEST_SIGNED(TestCharacterBits270, 0, uint32_t(uint32_t, uint32_t))
// (running character, id, mask) on the flag byte of the character found.
TB_DECLARE_GUEST(SetOtherCharacterBits270, 0)
TB_DECLARE_GUEST(AiClearCharacterFlagBits, 0x82126750)
TB_DECLARE_GUEST_SIGNED(AiTestCharacterFlagBits, 0x82126798, uint32_t(uint32_t, uint32_t, uint32_t))
// (mask) on the flag word shared by all lists.
TB_DECLARE_GUEST(SetAiGlobalFlags, 0)
TB_DECLARE_GUEST(ClearAiGlobalFlags, 0)

// --- timer and stored targets ---
// (character): timer 0 and running.
TB_DECLARE_GUEST_SIGNED(StartCharacterTimer, 0, uint32_t(uint32_t))
// (character) -> f1 the timer in timer units.
TB_DECLARE_GUEST_SIGNED(AiStepTimerScaled, 0x82126878, double(uint32_t))
// (character, pad): the own pad, 9000 leaves it.
TB_DECLARE_GUEST_SIGNED(SetCharacterPadNumber, 0, void(uint32_t, uint32_t))
// (running character, id, pad).
TB_DECLARE_GUEST_SIGNED(AiSetCharacterPad, 0x82126F48, void(uint32_t, uint32_t, uint32_t))
// (character, id byte): +278 = the resolved id.
TB_DECLARE_GUEST_SIGNED(AiSetReferencedCharacter, 0x82126E60, void(uint32_t, uint32_t))
// (running character, id, id byte).
TB_DECLARE_GUEST_SIGNED(SetOtherCharacterTargetId, 0, void(uint32_t, uint32_t, uint32_t))
// --- conditional starters: (character) -> 1 when the action was started ---
// Action 11 (dodge) or 12 (sidestep) toward a clear side when the player is
// in front or behind.
TB_DECLARE_GUEST(TryStartAction11, 0)
TB_DECLARE_GUEST(TryStartAction12, 0x8212A3C0)
// (character, side 0/1).
TB_DECLARE_GUEST_SIGNED(StartAction11, 0, void(uint32_t, uint32_t))
// Action 13: a walk to a clear point beside the line to the player.
TB_DECLARE_GUEST(TryStartAction13, 0)
// (character, address of the point's x, y, z).
TB_DECLARE_GUEST_SIGNED(StartAction13, 0, void(uint32_t, uint32_t))
// Action 20: a throw, by the character's throw chance.
TB_DECLARE_GUEST(TryStartAction20, 0)
TB_DECLARE_GUEST_SIGNED(TryStartAction18, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(StartAction18, 0, void(uint32_t))

// --- the tick and the action handlers ---
TB_DECLARE_GUEST_SIGNED(CharacterStandStep, 0x8212F880, void(uint32_t))
// (record, mode, f1 frame limit, f2 factor, f3 offset) -> 3 facing the
// target, 2 past the frame limit (or mode 2), else mode: one turning step.
TB_DECLARE_GUEST(CharacterTurnTowardTarget, 0x8212CBD0)
// (record, target flags, target value): a standing character's target.
TB_DECLARE_GUEST(CharacterSetStandTarget, 0x8212A6D0)
TB_DECLARE_GUEST(CharacterPlayAnimationStep, 0x8212A960)
TB_DECLARE_GUEST(CharacterFallStep, 0x8212AAD0)
TB_DECLARE_GUEST(CharacterFlinchStep, 0x8212AD58)
TB_DECLARE_GUEST(CharacterDeferredHitStep, 0x8212AE28)
TB_DECLARE_GUEST_SIGNED(CharacterAttackStep, 0x8212E868, void(uint32_t))
// (record, action 8 or 10): turning, aiming and the hands' fire requests of one step.
TB_DECLARE_GUEST_SIGNED(CharacterAttackFireStep, 0x8212E248, void(uint32_t))
// (record, attack entry or 0, hand-1 selector, hand-0 selector, f1 spread) ->
// 1, or 0 when the yaw was held at the entry's limit.
TB_DECLARE_GUEST_SIGNED(CharacterAimAtTarget, 0x8212CD48, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, double))
// (first entry of an attack table) -> entries done; their root turn rates set.
TB_DECLARE_GUEST_SIGNED(AttackAnimTableTurnRates, 0x821303E0, uint32_t(uint32_t))
// (animation, first frame, end frame) -> the 16-bit sum of its root channel.
TB_DECLARE_GUEST_SIGNED(AnimRootSum16, 0x82130300, uint32_t(uint32_t, int32_t, int32_t))
TB_DECLARE_GUEST_SIGNED(CharacterAttackInPlaceStep, 0x8212F0B8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(CharacterAnimSequenceStep, 0x8212EB28, void(uint32_t))
TB_DECLARE_GUEST(CharacterAction11Step, 0x8212AEB0)
TB_DECLARE_GUEST(CharacterSidestepStep, 0x8212AF58)
TB_DECLARE_GUEST_SIGNED(CharacterMoveToPointStep, 0x8212B260, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(CharacterPatrolStep, 0x8212B498, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(CharacterGoToStep, 0x8212F480, void(uint32_t))
TB_DECLARE_GUEST(CharacterAction18Step, 0x8212B0E0)
TB_DECLARE_GUEST(CharacterAction19Step, 0x8212B058)
TB_DECLARE_GUEST(CharacterThrowStep, 0x8212EF48)
TB_DECLARE_GUEST(CharacterAction22Step, 0x8212AFF8)
TB_DECLARE_GUEST(CharacterAction23Step, 0x8212B190)

// The stage-script runners' creation and ticks are declared beside their
// bodies (script_runners.h).

// --- stage start and end ---
TB_DECLARE_GUEST_SIGNED(ResetAiRecordTable, 0x82135E60, void())
TB_DECLARE_GUEST_SIGNED(PreloadAiPropModels, 0x82131018, void())
TB_DECLARE_GUEST_SIGNED(PreloadAiListModels, 0x82130B58, void())
// Stage unload: the AI's playing sounds stop.
TB_DECLARE_GUEST_SIGNED(AiStopSounds, 0x82135DF8, void())
// (channel, sound id): the sound started, kept in the channel when that is free.
TB_DECLARE_GUEST_SIGNED(PlayAiSound, 0, void(uint32_t, uint32_t))

// --- commands 0x0E to 0x22 ---
// (character, a, b) -> 1 when free: standing with +48 a, +52 b.
// (character, model number, argument byte) -> 1 when an object was made and dropped.
TB_DECLARE_GUEST_SIGNED(CharacterDropNewObject, 0, uint32_t(uint32_t, uint32_t, uint32_t))
// (character) -> 1 when free: the disarmed pose (action 16) started.
TB_DECLARE_GUEST(TryStartAction16, 0x8212B8B8)
// (character) -> 1 when the attack in place (action 9) / toward a side (action 10) started.
TB_DECLARE_GUEST(AiTryAttackInPlace, 0x82123828)
TB_DECLARE_GUEST(AiTryAttackToSide, 0x82123920)
// (character, target flags, target value) -> 1 when the firing action took the new target.
TB_DECLARE_GUEST(AiRetargetAttack, 0x82123A78)
// (character) -> 1 when the current action counts as finished (also known as
// CharacterAnimFrameHelper; the turn toward the player stands a character for 0).
TB_DECLARE_GUEST(AiActionFinished, 0x821233F0)
// (character, flags, value) -> 1 when the firing action 8 started.
TB_DECLARE_GUEST(AiTryAttackA, 0x8212CA90)
TB_DECLARE_GUEST(AiTryAttackB, 0x8212CB30)
TB_DECLARE_GUEST(CharacterStartAttackA, 0x8212C5A0)
TB_DECLARE_GUEST(CharacterStartAttackB, 0x8212C700)
// (character, firing set, mirror hand, two fire-flag words, target flags,
// target value, origin) -> action 8 with its entry, hands, burst and animation.
TB_DECLARE_GUEST_SIGNED(StartAttackAction, 0x8212C200, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (character) -> 1; the fade-out of action 5 unless already in it.
TB_DECLARE_GUEST(AiStartFadeOut, 0x8212B928)
// (character, object number) -> 1 when action 19 started on the object.
TB_DECLARE_GUEST_SIGNED(AiStartObjectUse, 0x8212BDB8, uint32_t(uint32_t, uint32_t))
// (character, pad, gait) -> 1 when on its way (to a point in front of the pad
// when the pad faces down enough).
TB_DECLARE_GUEST_SIGNED(AiStartGoToPad, 0x8212A760, uint32_t(uint32_t, int32_t, uint32_t))
// (character, stage path entry or 0) -> 1 when the patrol started.
TB_DECLARE_GUEST_SIGNED(AiStartPatrol, 0x8212A8E8, uint32_t(uint32_t, uint32_t))
// (character, stage path entry): action 14 from the nearest waypoint of the path.
TB_DECLARE_GUEST_SIGNED(CharacterStartPatrol, 0x82129D80, void(uint32_t, uint32_t))
// (character, point, room, mode) -> 1 when a route was planned.
TB_DECLARE_GUEST_SIGNED(CharacterGoToPosition, 0x82129B68, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))
// (character): the re-plan timer of action 15.
TB_DECLARE_GUEST_SIGNED(CharacterRouteRefreshStep, 0, void(uint32_t))
// (character, mover state, -, point, its room, f1 walk factor): the straight
// approach grows; at its end the character is put on the point and the next
// segment chosen.
TB_DECLARE_GUEST_SIGNED(CharacterPathSegmentStep, 0x82129918, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, double))

// --- animation measures ---
// (table of 32 record addresses): records not yet measured get their measure.
TB_DECLARE_GUEST_SIGNED(AnimRecordMeasureList, 0, void(uint32_t))
// (animation, from, to) -> the sum of the root channel's third component.
TB_DECLARE_GUEST_SIGNED(AnimRootTravelSum, 0, int32_t(uint32_t, int32_t, int32_t))

// --- commands 0x23 to 0x3F ---
// (character, mode) / (character, id, mode) -> the go-to result or 0.
TB_DECLARE_GUEST_SIGNED(TryGoToPlayer, 0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(TryGoToCharacter, 0, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST(CharacterFlag0002Set, 0)
TB_DECLARE_GUEST(CharacterStamp240Recent, 0)
TB_DECLARE_GUEST_SIGNED(StageStateAActiveForward, 0, uint32_t())
// (character) -> 1 when the player was noted in the last 600 ticks.
TB_DECLARE_GUEST(AiSawPlayerRecently, 0x821261D0)
// (character) -> 1 when +280 / +282 holds an id.
TB_DECLARE_GUEST(AiSawCharacterFlinch, 0x82126970)
TB_DECLARE_GUEST(AiSawCharacterFall, 0x82126990)
// (character) -> non-zero when the character notices the current player.
TB_DECLARE_GUEST(AiPlayerSightCheck, 0x8212A008)
// (character) -> 1 when it can walk to the player.
TB_DECLARE_GUEST(AiPlayerReachable, 0x82126F88)

// --- commands 0x40 to 0x55 ---
// (character) -> f1 bearing of the player from the character's facing.
TB_DECLARE_GUEST(CharacterBearingToPlayer, 0)
// (character, pad) / (character, id) -> f1 distance.
TB_DECLARE_GUEST_SIGNED(CharacterDistanceToPad, 0, double(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(CharacterDistanceToCharacter, 0, double(uint32_t, uint32_t))
TB_DECLARE_GUEST(AiPerStepFlagTest, 0x82126940)
// (character) -> f1 the bearing of the character from the player's heading.
TB_DECLARE_GUEST(AiBearingFromPlayer, 0x821262F8)
TB_DECLARE_GUEST(AiPlayerAimsAtCharacter, 0x821268A0)
// (character, f1 size) -> 1 when another character is near; its id goes to +278.
TB_DECLARE_GUEST(AiCharacterNearby, 0x82126D20)
// (character, pad) -> f1 distance from the player's body to the pad.
TB_DECLARE_GUEST_SIGNED(AiPlayerDistanceToPad, 0x82126600, double(uint32_t, uint32_t))
// (character, id, pad) / (character, pad) -> 1 when in the pad's room.
TB_DECLARE_GUEST_SIGNED(AiCharacterInPadRoom, 0x82127510, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST(AiPlayerInPadRoom, 0x821275D0)
// (character, pad) -> the room flag byte of the pad's room, 0 without a room.
TB_DECLARE_GUEST_SIGNED(AiPadRoomFlag, 0x8212B7F0, uint32_t(uint32_t, uint32_t))

// --- commands 0x6D to 0x78 ---
// (character, mode) -> 1 when a pad was chosen into +276.
TB_DECLARE_GUEST(CharacterPickPad, 0)
TB_DECLARE_GUEST(AiChoosePadNearPlayer, 0x82126C80)
// (position, room, -, mode, f1 facing) -> pad number or -1.
TB_DECLARE_GUEST(FindWaypointInDirection, 0)
// (waypoint, position, f1 direction) -> 1 or 0.
TB_DECLARE_GUEST(WaypointInDirection, 0)
TB_DECLARE_GUEST_SIGNED(GetCharacterByte11, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST(ReadAiGameFloatA, 0)
TB_DECLARE_GUEST(ReadAiGameFloatB, 0)

