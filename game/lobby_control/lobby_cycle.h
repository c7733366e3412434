#pragma once
// The lobby and match cycle: the lobby control record and its state words,
// the start flags, the game-type item steps, the host's state machine and the
// follower's flow, the replicated stage objects (class 0x5d) and the spawn
// slots the host gives out; the placed things' id counters it resets stand
// with the placed things.
#include "stage_objects/id_counters.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// ---- Lobby control record ---------------------------------------------------

struct LobbyControlRecord {
  be<uint32_t> state;               // +0 0..12
  be<uint32_t> round;               // +4 1..7, 0 before the first countdown
  be<uint32_t> match_start_time;    // +8 network clock, ms
  be<uint32_t> match_end_time;      // +12
  uint8_t clock_pending;            // +16 a start time came before state 5
  uint8_t match_ended;              // +17
  uint8_t match_started;            // +18
  uint8_t pad19;
  be<uint32_t> clock_pending_time;  // +20
  uint8_t catch_up;                 // +24 joined a running match
  uint8_t end_scan_done;            // +25
  uint8_t round_flag;               // +26
  uint8_t pad27;
  be<uint32_t> pending_word;        // +28 a join waits for the lobby step
};
static_assert(offsetof(LobbyControlRecord, match_ended) == 17 && offsetof(LobbyControlRecord, catch_up) == 24 &&
              sizeof(LobbyControlRecord) == 32);
inline constexpr uint32_t kLobbyControlRecord = 0x830878DC;
inline LobbyControlRecord& LobbyControl(uint8_t* base) { return View<LobbyControlRecord>(base, kLobbyControlRecord); }

inline constexpr uint32_t kLobbyStateCount = 13;  // 0..12
inline constexpr uint32_t kLobbyStateAbort = 12;
inline constexpr uint32_t kLobbyRounds = 7;
// The packed state: round in bits 4..6 above the state.
inline constexpr uint32_t PackLobbyState(uint32_t state, uint32_t round) { return round * 16 | state; }
static_assert(PackLobbyState(kLobbyStateAbort, kLobbyRounds) == 124);

inline constexpr uint32_t kMatchStartHostFlag = 0x83087878;
inline constexpr uint32_t kMatchIdTable = 0x82ED6680;  // 64 words
inline constexpr uint32_t kMatchIds = 64;

// Lobby manager properties of the cycle (offsets in the manager).
inline constexpr uint32_t kMatchStateProperty = 16;
inline constexpr uint32_t kPeerStateProperty = 68;
inline constexpr uint32_t kPeerStateSyncWord = 96;  // PeerStateProperty's sync state
inline constexpr uint32_t kMatchArmedProperty = 120;
inline constexpr uint32_t kMatchResetDoneByte = 172;
inline constexpr uint32_t kPeerReadyProperty = 176;
inline constexpr uint32_t kPeerLobbyFlagProperty = 280;
inline constexpr uint32_t kPeerResultsReadyProperty = 436;
inline constexpr uint32_t kGameTypeProperty = 652;
inline constexpr uint32_t kSessionStartProperty = 988;
inline constexpr uint32_t kClientStartProperty = 1044;
inline constexpr uint32_t kSessionCloseByte = 1164;
inline constexpr uint32_t kHoldTimeProperties = 4812;    // 4 x 52
inline constexpr uint32_t kStageObjectStateProperties = 5020;  // 64 x 52
inline constexpr uint32_t kLobbyPropertyStride = 52;

// Peer record fields of the cycle.
inline constexpr uint32_t kPeerTakingPart = 134;  // byte
inline constexpr uint32_t kPeerPropertyList = 244;
inline constexpr uint32_t kPeerJoinedProperty = 728;
inline constexpr uint32_t kPeerInLobbyProperty = 780;
inline constexpr uint32_t kPeerOnStageProperty = 832;
inline constexpr uint32_t kPeerMatchRunsProperty = 884;
inline constexpr uint32_t kPeerFrontEndProperty = 936;

// Network-player fields of the cycle (offsets in the object).
inline constexpr uint32_t kNetPlayerHolderObject = 76;  // its +120 is the holder property
inline constexpr uint32_t kHolderProperty = 120;
inline constexpr uint32_t kNetPlayerId = 104;
inline constexpr uint32_t kNetPlayerPlacementWanted = 140;
inline constexpr uint32_t kNetPlayerSpawnRequest = 753;
inline constexpr uint32_t kNetPlayerStayByte = 793;
inline constexpr uint32_t kNetPlayerBusyByte = 848;
inline constexpr uint32_t kNetPlayerReadiness = 884;  // property list
inline constexpr uint32_t kItem19Property = 1004;
inline constexpr uint32_t kStartFlagProperty = 1232;
inline constexpr uint32_t kPlayerIndexProperty = 1336;
inline constexpr uint32_t kSpawnIndexProperty = 1388;
inline constexpr uint32_t kPlaceProperty = 1856;
inline constexpr uint32_t kWatchedProperty = 2116;
inline constexpr uint32_t kWatchedCopyProperty = 2168;

inline constexpr int32_t kFrontEndStageNumber = 90;
inline constexpr uint32_t kNetModeSession = 4;
inline constexpr uint32_t kMultiplayerOnline = 2;

// ---- Counters and item tables -----------------------------------------------

inline constexpr uint32_t kItemDropPending88 = 0x830878A4;  // 4 bytes
inline constexpr uint32_t kItemDropPending19 = 0x830878A8;
inline constexpr uint32_t kHoldTimeValues = 0x830878AC;  // 4 words
inline constexpr uint32_t kHoldTimeAccums = 0x830878BC;  // 4 floats
inline constexpr uint32_t kHoldTimeStamps = 0x830878CC;  // 4 words
inline constexpr uint32_t kHoldTimePublishMs = 1000;
// Hold-time scales of the image: display, rebuild, publish.
inline constexpr uint32_t kHoldDisplayScale = kConst3688;
inline constexpr uint32_t kHoldRebuildScale = kConst3868;
inline constexpr uint32_t kHoldPublishScale = kConst371C;
inline constexpr uint8_t kItemGameType2 = 88, kItemGameType3 = 19;

// ---- Stage objects ------------------------------------------------------------

inline constexpr uint32_t kNetStageObjects = 64;
struct NetStageObjectTable {
  be<uint32_t> count;
  be<int32_t> ids[kNetStageObjects];
  be<uint32_t> respawn_words[kNetStageObjects];
};
static_assert(offsetof(NetStageObjectTable, respawn_words) == 260 && sizeof(NetStageObjectTable) == 516);
inline constexpr uint32_t kNetStageObjectTable = 0x83087900;

// Class 0x5d: a damage report to the host or a respawn from it.
struct StageObjectEventMessage {
  uint8_t header[40];  // the transport's message header
  uint8_t damage_level;        // +40
  uint8_t destroyed;           // +41
  uint8_t pad42[2];
  be<uint32_t> object_index;   // +44
  uint8_t kind;                // +48 1 respawn, 0 damage
  uint8_t pad49[3];
  be<uint32_t> respawn_toggle; // +52
};
static_assert(offsetof(StageObjectEventMessage, object_index) == 44 && sizeof(StageObjectEventMessage) == 56);
inline constexpr uint32_t kObjectEventMessageClass = 0x8201A6E0;
inline constexpr uint32_t kStageObjectEventClassId = 0x5D;
// Every console runs this program, so the index goes in 6 bits and reaches
// all 64 entries (the console's 5 bits sent entries 32..63 as 0..31).
inline constexpr uint32_t kStageObjectIndexBits = 6;
inline constexpr uint32_t kObjectEventRespawn = 1, kObjectEventDamage = 0;

// ---- Spawn slots -------------------------------------------------------------

inline constexpr uint32_t kSpawnSlots = 16;
struct SpawnSlotTable {
  be<int32_t> owners[kSpawnSlots];          // network id, -1 free
  be<uint32_t> release_times[kSpawnSlots];  // ms, 0 never
};
static_assert(sizeof(SpawnSlotTable) == 128);
inline constexpr uint32_t kSpawnSlotTable = 0x83087B20;
inline constexpr uint32_t kSpawnNearLimitFar = 0x8201A76C;  // image float, squared distance

}  // namespace tb

// Start flags and match start.
// (flag): every local network player's start flag.
TB_DECLARE_GUEST_SIGNED(PlayersStartFlagSetAll, 0x8217D900, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(PlayersStartFlagClearAll, 0x8217DA10, void())
// () -> the first local network player's start flag, 0 with none.
TB_DECLARE_GUEST_SIGNED(LocalStartFlagGet, 0x8217D990, uint32_t())
TB_DECLARE_GUEST_SIGNED(MatchStartPrepare, 0x8217F020, void())
// (argument passed on to the hosting start).
TB_DECLARE_GUEST_SIGNED(MatchStartPlayersSetup, 0x8217EF58, void(uint32_t))

// Lobby state words: (state); (round); and the tests.
TB_DECLARE_GUEST_SIGNED(LobbyStateSet, 0x8217F0D0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(LobbySubStateSet, 0x8217F178, void(uint32_t))
TB_DECLARE_GUEST(NetStateWordGet, 0x8217F168)
TB_DECLARE_GUEST_SIGNED(NetStateActiveTest, 0x8217F200, uint32_t())
TB_DECLARE_GUEST_SIGNED(LobbyStateIs5, 0x8217F228, uint32_t())
TB_DECLARE_GUEST_SIGNED(LobbyStateIs6To11, 0x8217F240, uint32_t())
TB_DECLARE_GUEST_SIGNED(LobbyStateIs9To11, 0x8217F288, uint32_t())
TB_DECLARE_GUEST_SIGNED(LobbyStateIs5To9, 0x8217F2B8, uint32_t())
TB_DECLARE_GUEST_SIGNED(NetByteFlagBGet, 0x8217F2F8, uint32_t())
TB_DECLARE_GUEST_SIGNED(NetByteFlagGet, 0x8217F308, uint32_t())

// Game-type items.
TB_DECLARE_GUEST_SIGNED(GameType3ItemStep, 0x8217DAD8, void())
TB_DECLARE_GUEST_SIGNED(GameType1PlaceStep, 0x8217DED0, void())
// f1 the frame time step.
TB_DECLARE_GUEST_SIGNED(GameType2ItemStep, 0x8217E080, void(float))
TB_DECLARE_GUEST_SIGNED(ItemDropRequestsStep, 0x8217DA18, void())
// (network player hit).
TB_DECLARE_GUEST_SIGNED(RemotePlayerHitApply, 0x8217ED30, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(HoldTimeTablesClear, 0x8217E038, void())

// Host state machine and lobby steps.
TB_DECLARE_GUEST_SIGNED(LobbyStateMachine, 0x82180628, void())
TB_DECLARE_GUEST_SIGNED(LobbyEndScanStep, 0x8217FE20, void())
TB_DECLARE_GUEST_SIGNED(LobbyEndScanDoneGet, 0x8217FE10, uint32_t())
TB_DECLARE_GUEST_SIGNED(LobbyPendingWordSet, 0x8217F7E0, void())
TB_DECLARE_GUEST_SIGNED(LobbyPendingWordTest, 0x8217F7F0, uint32_t())
TB_DECLARE_GUEST_SIGNED(LobbyModeEnter, 0x8217FA78, void())
TB_DECLARE_GUEST_SIGNED(LobbyCountdownEnter, 0x8217FAF0, void())  // also known as MatchStartStep
TB_DECLARE_GUEST(MatchReadyCheck, 0x8217F4B8)
TB_DECLARE_GUEST_SIGNED(MatchRoundReset, 0x8217F318, void())
TB_DECLARE_GUEST_SIGNED(MatchResetToLobby, 0x8217F620, void())
TB_DECLARE_GUEST(LobbyEnterState3, 0x8217FB78)
TB_DECLARE_GUEST_SIGNED(LobbyEnterState5, 0x8217FC18, void())
TB_DECLARE_GUEST_SIGNED(LobbyEnterState10, 0x8217FCD8, void())
TB_DECLARE_GUEST_SIGNED(MatchEndCheck, 0x8217FF98, uint32_t())
// (elapsed ms); () -> elapsed ms.
TB_DECLARE_GUEST_SIGNED(MatchClockStart, 0x8217FD38, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(MatchClockRead, 0x8217FDA8, uint32_t())

// Follower.
TB_DECLARE_GUEST_SIGNED(MatchFlowControl, 0x821814E8, void())
// () -> 1 when the local state is inconsistent with the host's.
TB_DECLARE_GUEST_SIGNED(LobbyStateMismatchTest, 0x8217F808, uint32_t())  // also known as MatchSettingsTest

// Stage objects: (table, index, level, destroyed, local); (table, index,
// toggle); (table).
TB_DECLARE_GUEST(ObjectDamageReportApply, 0x82182020)
TB_DECLARE_GUEST_SIGNED(ObjectRespawnApply, 0x82181CA0, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(RemoteObjectStatesApply, 0x82181E68, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(StageObjectEventClassId, 0x82181A88, uint32_t())
// (message, stream).
TB_DECLARE_GUEST_SIGNED(StageObjectEventWrite, 0x82181A90, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(StageObjectEventRead, 0x82181B58, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ObjectEventMessageCreate, 0x82181C10, uint32_t())
TB_DECLARE_GUEST(ObjectEventMessageApply, 0x82182408)
// (): class 0x5d entered and the stage object table emptied, as the
// game's static set-up does.
TB_DECLARE_GUEST_SIGNED(LobbyCycleStaticInit, 0, void())

// Spawn slots: () -> table; (table); (table, object); (table, object) -> index.
TB_DECLARE_GUEST_SIGNED(SpawnSlotTableGet, 0x82182470, uint32_t())
TB_DECLARE_GUEST_SIGNED(SpawnSlotTableReset, 0x82182780, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SpawnSlotRelease, 0x821826D8, void(uint32_t, uint32_t))
TB_DECLARE_GUEST(SpawnPointPick, 0x82182480)
TB_DECLARE_GUEST_SIGNED(SpawnPointAssignStep, 0x821827A8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SpawnPointRelease, 0x82182728, void(uint32_t, uint32_t))
