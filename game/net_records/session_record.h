#pragma once
// The online session record and its requests: the record's life cycle
// (states 0..5), its settings, members and contexts, and the asynchronous
// request records with the statistics write.
#include "tb_pch.h"

namespace tb {

// The two static session records.
inline constexpr uint32_t kSessionRecordA = 0x8307CF70, kSessionRecordB = 0x8307D750;
inline constexpr uint32_t kSessionRecordClass = 0x82018BE0, kSessionBaseClass = 0x8206AC90;
// The link status: the network clock at the last check (f32) and the link byte.
inline constexpr uint32_t kLinkCheckTime = 0x830CAF04, kLinkUp = 0x830CAF08;
// The network library's start-up parameters.
inline constexpr uint32_t kNetStartupParameters = 0x82F0A4A8;
// Seconds between two asks of the Ethernet link (a value of the game's data
// whose place is not known; the port's choice).
inline constexpr float kLinkCheckSeconds = 2.0f;
// The no-slot marker of a network player's session slot index.
inline constexpr uint32_t kNoSessionSlot = 0xFFFFFFFF;

enum SessionState : uint32_t {
  kSessionNone = 0,
  kSessionCreating = 1,
  kSessionHosting = 2,
  kSessionJoining = 3,
  kSessionJoined = 4,
  kSessionDeleting = 5,
};

// System answers.
inline constexpr uint32_t kSysSuccess = 0, kSysBadParameter = 87, kSysIncomplete = 996, kSysPending = 997,
                          kSysNotStarted = 1627;
inline constexpr uint32_t kSessionServiceId = 251;
inline constexpr uint32_t kMsgUserContext = 0xB0006, kMsgUserProperty = 0xB0007, kMsgSessionCreate = 0xB0010,
                          kMsgSessionDelete = 0xB0011, kMsgSessionJoin = 0xB0012, kMsgSessionLeave = 0xB0013,
                          kMsgSessionStart = 0xB0014, kMsgSessionEnd = 0xB0015, kMsgSessionModify = 0xB0018,
                          kMsgStatsWrite = 0xB0025;
// Context ids the record caches, and the flag word's host bit.
inline constexpr uint32_t kContextGameType = 0x800A, kContextGameMode = 0x800B;
inline constexpr uint32_t kSessionFlagHost = 0x001;
inline constexpr uint32_t kSessionMembers = 128;

// The console's overlapped record: status 997 while running, extended error at +24.
struct OverlappedRecord {
  be<uint32_t> status;
  uint8_t system[20];
  be<uint32_t> extended;
};
static_assert(sizeof(OverlappedRecord) == 28);

// A session's identity as peers exchange it (byte-packed).
struct SessionInfo {
  uint8_t id[8];
  uint8_t host[36];
  uint8_t key[16];
};
static_assert(sizeof(SessionInfo) == 60);

// Setting bytes in the record's order: presence, statistics, matchmaking,
// peer network, arbitration, invites off, join by presence off, join in
// progress off (the first four are fixed at creation).
struct SessionRecord {
  be<uint32_t> class_word;
  be<uint32_t> reserved;
  be<uint32_t> state;  // +8
  be<int32_t> host_user;
  uint8_t system_session;  // +16
  SessionInfo info;        // +17
  uint8_t pad77[3];
  be<uint64_t> nonce;  // +80
  be<uint32_t> handle;
  OverlappedRecord request;  // +92: create, join and delete
  uint8_t user_context_flag;  // +120
  uint8_t current_settings[8];
  uint8_t pad129[3];
  be<uint32_t> current_public;  // +132
  be<uint32_t> current_private;
  uint8_t wanted_settings[8];  // +140
  be<uint32_t> wanted_public;  // +148
  be<uint32_t> wanted_private;
  uint8_t sent_changeable[4];  // +156: the settings of the update that is out
  be<uint32_t> sent_public;
  be<uint32_t> sent_private;
  uint8_t settings_pending;  // +168
  uint8_t pad169[3];
  OverlappedRecord settings_request;  // +172
  uint8_t start_wanted;               // +200
  uint8_t pad201[3];
  be<uint32_t> play_step;  // +204: 0 none, 1 starting, 2 started, 3 ending
  OverlappedRecord play_request;
  uint8_t delete_request;  // +236
  uint8_t host_request;
  uint8_t join_request;
  uint8_t pad239;
  be<int32_t> request_user;  // +240
  uint8_t target_id[8];
  uint8_t target_key[16];   // +252
  uint8_t target_host[36];  // +268
  uint8_t through_system;   // +304
  uint8_t pad305[7];
  // The record's own fields.
  uint8_t qos_listening;  // +312
  uint8_t pad313[3];
  be<uint32_t> listen_config;  // +316
  be<uint32_t> listen_zero;
  uint8_t listen_ranked;  // +324
  uint8_t pad325[3];
  be<uint32_t> slot_count;  // +328
  uint8_t private_slots;
  uint8_t open;
  uint8_t sync_suspended;
  uint8_t pad335;
  be<uint64_t> member_ids[kSessionMembers];   // +336
  uint8_t member_local[kSessionMembers];      // +1360
  be<int32_t> member_user[kSessionMembers];   // +1488
  uint8_t game_type_known;                    // +2000
  uint8_t pad2001[3];
  be<uint32_t> game_type;
  uint8_t game_mode_known;  // +2008
  uint8_t pad2009[3];
  be<uint32_t> game_mode;
};
static_assert(offsetof(SessionRecord, info) == 17 && offsetof(SessionRecord, nonce) == 80);
static_assert(offsetof(SessionRecord, request) == 92 && offsetof(SessionRecord, current_settings) == 121);
static_assert(offsetof(SessionRecord, wanted_settings) == 140 && offsetof(SessionRecord, sent_changeable) == 156);
static_assert(offsetof(SessionRecord, settings_pending) == 168 && offsetof(SessionRecord, play_step) == 204);
static_assert(offsetof(SessionRecord, delete_request) == 236 && offsetof(SessionRecord, target_host) == 268);
static_assert(offsetof(SessionRecord, through_system) == 304 && offsetof(SessionRecord, qos_listening) == 312);
static_assert(offsetof(SessionRecord, slot_count) == 328 && offsetof(SessionRecord, member_ids) == 336);
static_assert(offsetof(SessionRecord, member_local) == 1360 && offsetof(SessionRecord, member_user) == 1488);
static_assert(offsetof(SessionRecord, game_type_known) == 2000 && offsetof(SessionRecord, game_mode) == 2012);
static_assert(sizeof(SessionRecord) == 2016);

inline SessionRecord& SessionAt(uint8_t* base, uint32_t record) { return View<SessionRecord>(base, record); }

// Virtual slots of the record's table that callers use by number.
inline constexpr uint32_t kSlotDelete = 0, kSlotFrameStep = 1, kSlotCreate = 2, kSlotJoin = 3, kSlotModify = 5, kSlotEnd = 6, kSlotUserProperty = 7,
                          kSlotUserContext = 8, kSlotSettingsChanging = 10, kSlotSettingsDone = 11;

// The asynchronous request record (a statistics write has this shape).
struct RequestRecord {
  OverlappedRecord overlapped;
  be<uint32_t> handle_word;  // +28: address of the session handle (statistics writes)
  be<uint32_t> error;        // +32
  be<uint32_t> state;        // +36: 0 idle or done, 1 pending, 2 failed
  be<uint32_t> view_count;   // +40
  be<uint32_t> allocate;     // +44
  be<uint32_t> release;      // +48
  be<uint32_t> views;        // +52
  be<uint64_t> user_id;      // +56
  be<uint32_t> callback;     // +64
  be<uint32_t> context;      // +68
};
static_assert(offsetof(RequestRecord, error) == 32 && offsetof(RequestRecord, user_id) == 56);
static_assert(sizeof(RequestRecord) == 72);
inline constexpr uint32_t kRequestIdle = 0, kRequestPending = 1, kRequestFailed = 2;

struct StatsViewEntry {
  be<uint32_t> id;
  be<uint32_t> count;
  be<uint32_t> properties;
};
struct StatsProperty {
  be<uint32_t> id;
  uint8_t pad4[4];
  uint8_t type;  // +8: 1 32-bit, 2 64-bit
  uint8_t pad9[7];
  be<uint64_t> value;  // +16 (a 32-bit value in its first word)
};
static_assert(sizeof(StatsViewEntry) == 12 && sizeof(StatsProperty) == 24);

// A player slot's request record (at +1452 of each player slot).
struct PlayerSlotRequest {
  OverlappedRecord overlapped;
  be<uint32_t> word28;
  uint8_t data[96];  // +32
  be<int32_t> setup;  // +128, -1 when none
  be<uint32_t> error;
  be<uint32_t> state;  // +136
  be<uint32_t> callback;
  be<uint32_t> context;
};
static_assert(offsetof(PlayerSlotRequest, setup) == 128 && offsetof(PlayerSlotRequest, context) == 144);
static_assert(sizeof(PlayerSlotRequest) == 148);

// The port's translations bound at the record class's table entries that
// no function answers yet.
void BindSessionRecordOperations(uint8_t* base);

}  // namespace tb

