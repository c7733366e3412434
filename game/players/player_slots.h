#pragma once
// The eight player slots: one record per possible player of this console,
// slots 0..3 bound to the local users at start, 4..7 to no user. A slot holds
// the player's name and online id, the settings block that is saved with the
// profile, and the words of the slot's sign-in and save state machine. The
// port's hooks read and write slot 0's fields directly, so the offsets are an
// interface.
#include "players/slot_strings.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// User indexes 0..3 are the local users.
inline constexpr int32_t kNoUser = -1313;
inline constexpr uint32_t kLocalUserCount = 4;
inline constexpr uint32_t kPlayerSlotCount = 8;

// The settings saved with a profile (and the default template).
struct PlayerSettings {
  be<uint32_t> checksum;  // +0, of bytes +4..+231 in a stored save
  be<uint32_t> magic;     // +4, the save magic before a write
  uint8_t volume_a;       // +8, sound effects 0..255
  uint8_t volume_b;       // +9, music
  uint8_t unused10[2];
  be<uint32_t> options[8];  // +12, option n is bit n % 32 of word n / 32
  uint8_t unused44[96];
  uint8_t game_data[88];  // +140, progress and unlocks; +4 u16 holds the control layout
  uint8_t card_byte;      // +228
  uint8_t unused229[3];
};
static_assert(offsetof(PlayerSettings, options) == 12 && offsetof(PlayerSettings, game_data) == 140);
static_assert(offsetof(PlayerSettings, card_byte) == 228 && sizeof(PlayerSettings) == 232);

inline constexpr uint32_t kSettingsSize = sizeof(PlayerSettings);
inline constexpr uint32_t kGameDataSize = 88;
inline constexpr uint32_t kDefaultOptionWord0 = 0x000401D6;
inline constexpr uint8_t kDefaultVolume = 128;
inline constexpr uint8_t kDefaultCardByte = 255;
inline constexpr uint32_t kControlLayoutMask = 7;

// One profile setting as the user services read and write it: the source
// (0 when the profile holds none), the user, the id (its top four bits the
// type), then the value.
struct ProfileSettingBlock {
  be<uint32_t> size;
  be<uint32_t> bytes;  // +4
};
union ProfileSettingValue {
  be<uint32_t> int32;
  be<uint64_t> int64;
  be<double> float64;
  be<float> float32;
  ProfileSettingBlock block;
};
struct ProfileSetting {
  be<uint32_t> source;
  uint8_t unused4[4];
  be<uint64_t> user;   // +8
  be<uint32_t> id;     // +16
  uint8_t unused20[12];
  ProfileSettingValue value;  // +32
};
static_assert(offsetof(ProfileSetting, id) == 16 && offsetof(ProfileSetting, value) == 32 && sizeof(ProfileSetting) == 40);

struct PlayerSlot {
  uint8_t bytes0[3];          // +0
  uint8_t unused3[1];
  be<uint32_t> profile_size;  // +4
  union {
    uint8_t cleared8[320];    // +8
    ProfileSetting profile_copies[8];
  };
  uint8_t unused328[320];
  be<uint32_t> word648;       // +648
  PlayerSettings settings;    // +652
  uint8_t save_request[392];  // +884
  SlotString name;            // +1276
  be<uint64_t> online_id;     // +1288, 0 = none
  be<uint32_t> word1296;      // +1296
  char save_file_name[42];    // +1300
  uint8_t unused1342[2];
  SlotString save_display_name;  // +1344
  uint8_t identity_check_due;    // +1356
  uint8_t signin_flow_running;   // +1357
  uint8_t in_use;                // +1358
  uint8_t keeps_profile;         // +1359
  uint8_t id_kind;               // +1360
  uint8_t device_chosen;         // +1361
  uint8_t write_test_accepted;   // +1362
  uint8_t content_refused;       // +1363
  uint8_t storage_recheck;       // +1364
  uint8_t device_missing;        // +1365
  uint8_t unused1366[2];
  be<int32_t> user_index;            // +1368
  uint8_t profile_overlapped[28];    // +1372
  ProfileSetting write_test_record;  // +1400
  uint8_t byte1440;                  // +1440
  uint8_t unused1441[3];
  be<uint32_t> work_buffer;          // +1444, 4000 bytes
  uint8_t unused1448[4];
  uint8_t session_record[148];       // +1452
  uint8_t settings_changed;          // +1600
  uint8_t second_change_mark;        // +1601
  uint8_t unused1602[2];
  be<int32_t> state;                 // +1604
  be<int32_t> previous_state;        // +1608
  be<int32_t> requested_state;       // +1612, -1 = none
  be<uint32_t> device_id;            // +1616
  uint8_t device_overlapped[28];     // +1620
  uint8_t unused1648[1540];
  be<uint32_t> found_device_id;      // +3188
  char found_file_name[42];          // +3192
  uint8_t unused3234[2];
  SlotString delete_display_name;    // +3236
  SlotString step_text;              // +3248
  uint8_t release_pending;           // +3260
  uint8_t timer_toggle;              // +3261
  uint8_t unused3262[2];
  be<uint32_t> stamp_a;              // +3264
  be<uint32_t> stamp_b;              // +3268
  be<uint32_t> friends_list;         // +3272, +3280 or +22880 of the slot
  be<int32_t> friend_count;          // +3276
  uint8_t friends_a[19600];          // +3280, 100 x 196
  uint8_t friends_b[19600];          // +22880
  uint8_t friends_overlapped[28];    // +42480
  be<uint32_t> friends_enumerator;   // +42508
  uint8_t enumeration_running;       // +42512
  uint8_t discard_enumeration;       // +42513
  uint8_t friends_refresh;           // +42514
  uint8_t profile_changed_elsewhere; // +42515
  uint8_t storage_changed;           // +42516
  uint8_t byte42517;                 // +42517
  uint8_t privileges[10];            // +42518
  be<uint32_t> words42528[10];       // +42528
  uint8_t bytes42568[10];            // +42568
  uint8_t unused42578[2];
  be<uint32_t> words42580[10];       // +42580
  be<uint32_t> words42620[10];       // +42620
  be<uint32_t> words42660[10];       // +42660
  uint8_t unused42700[4];
};
static_assert(offsetof(PlayerSlot, profile_size) == 4 && offsetof(PlayerSlot, profile_copies) == 8);
static_assert(offsetof(PlayerSlot, write_test_record) == 1400);
static_assert(offsetof(PlayerSlot, settings) == 652 && offsetof(PlayerSlot, name) == 1276);
static_assert(offsetof(PlayerSlot, online_id) == 1288 && offsetof(PlayerSlot, save_display_name) == 1344);
static_assert(offsetof(PlayerSlot, in_use) == 1358 && offsetof(PlayerSlot, user_index) == 1368);
static_assert(offsetof(PlayerSlot, work_buffer) == 1444 && offsetof(PlayerSlot, settings_changed) == 1600);
static_assert(offsetof(PlayerSlot, state) == 1604 && offsetof(PlayerSlot, device_overlapped) == 1620);
static_assert(offsetof(PlayerSlot, found_device_id) == 3188 && offsetof(PlayerSlot, release_pending) == 3260);
static_assert(offsetof(PlayerSlot, friends_list) == 3272 && offsetof(PlayerSlot, friends_b) == 22880);
static_assert(offsetof(PlayerSlot, friends_overlapped) == 42480 && offsetof(PlayerSlot, privileges) == 42518);
static_assert(offsetof(PlayerSlot, words42660) == 42660 && sizeof(PlayerSlot) == 42704);

inline constexpr uint32_t kPlayerSlotSize = sizeof(PlayerSlot);
inline constexpr uint32_t kSlotWorkBufferSize = 4000;
inline constexpr uint32_t kFriendEntrySize = 196;
inline constexpr uint32_t kSlotSettingsOffset = offsetof(PlayerSlot, settings);
inline constexpr uint32_t kSlotOptionWordsOffset = kSlotSettingsOffset + offsetof(PlayerSettings, options);

// The states of the slot state machine that the lifecycle names.
inline constexpr int32_t kSlotStateIdle = 30;
inline constexpr int32_t kSlotStateIdleToo = 29;
inline constexpr int32_t kSlotStateLoadProfile = 1;
inline constexpr int32_t kSlotStateWriteSettings = 9;

// Globals of the slot module (zero at load).
inline constexpr uint32_t kSlotWorkBuffers = 0x83087C70;  // four 512-byte buffers
inline constexpr uint32_t kNotifyListener = 0x83087C80;
inline constexpr uint32_t kUserContexts = 0x83087C88;     // 4 users x 9 entries x 40 bytes
inline constexpr uint32_t kPlayerSlots = 0x83088228;      // eight slot addresses
inline constexpr uint32_t kDefaultSettings = 0x83088248;  // the template
inline constexpr uint32_t kUserNotices = 0x83088330;
inline constexpr uint32_t kUserSigninState = 0x83088360;  // four words
inline constexpr uint32_t kSlotGlobalsReady = 0x83088371;  // u8
inline constexpr uint32_t kSystemUiNotifyValue = 0x83088374;
inline constexpr uint32_t kSlotBufferSizeWord = 0x83088378;    // 512 once set up
inline constexpr uint32_t kSlotBuffersInUse = 0x8308837C;
inline constexpr uint32_t kLiveConnectionStatus = 0x83088380;
inline constexpr uint32_t kLinkState = 0x83088384;
inline constexpr uint32_t kContentDisplayName = 0x830883A8;  // 128 UTF-16 characters
inline constexpr uint32_t kDefaultSettingsBuilt = 0x830884A8;  // u8

inline constexpr uint32_t kUserContextCount = 4 * 9;
inline constexpr uint32_t kUserContextSize = 40;
inline constexpr uint32_t kSlotWorkBufferCount = 4;
inline constexpr uint32_t kSharedWorkBufferSize = 512;
inline constexpr uint32_t kContentDisplayNameText = 40344;
inline constexpr uint32_t kContentDisplayNameLength = 128;

// Image data of the default names.
inline constexpr uint32_t kDefaultNameFormat = 0x8201B0D8;
inline constexpr uint32_t kSaveIfChangedFormat = 0x8201B0E8;
inline constexpr uint32_t kDefaultNameTable = 0x82ED6798;  // 166 words
inline constexpr uint32_t kDefaultNameCount = 166;
inline constexpr uint32_t kDefaultNameSize = 16;

// The privilege ids whose results the slot keeps, in order.
inline constexpr uint32_t kPrivilegeIds[10] = {254, 252, 249, 247, 245, 244, 251, 248, 246, 243};

inline PlayerSlot& SlotAt(uint8_t* base, uint32_t slot) { return View<PlayerSlot>(base, slot); }
inline uint32_t PlayerSlotEntry(const uint8_t* base, uint32_t index) {
  return Load32(base, kPlayerSlots + 4 * index);
}

}  // namespace tb

// Creation and lifecycle.
// (): the notification listener and the eight slots.
TB_DECLARE_GUEST_SIGNED(InitPlayerSlots, 0x821859A8, void())
// (slot memory)
TB_DECLARE_GUEST_SIGNED(ConstructPlayerSlot, 0x82185798, void(uint32_t))
// (slot): not in use, no user, default settings.
TB_DECLARE_GUEST_SIGNED(ClearPlayerSlot, 0x82185068, void(uint32_t))
// (slot, user index): cleared, in use by the user, with a generated name.
TB_DECLARE_GUEST_SIGNED(AssignPlayerSlot, 0x821851B8, void(uint32_t, int32_t))
// (slot, keep byte)
TB_DECLARE_GUEST_SIGNED(SetPlayerSlotKeepsProfile, 0x82184C88, void(uint32_t, uint8_t))
// (slot, state) -> 1
TB_DECLARE_GUEST_SIGNED(RequestPlayerSlotState, 0x821855E8, uint32_t(uint32_t, int32_t))
// (slot): the settings write, when the slot is idle.
TB_DECLARE_GUEST_SIGNED(RequestPlayerSettingsWrite, 0x82185720, void(uint32_t))
// (slot) -> 1 when a write was asked for.
TB_DECLARE_GUEST_SIGNED(SavePlayerSettingsIfChanged, 0x82185AB0, uint32_t(uint32_t))

// Lookup: each -> a slot or 0.
// (user index)
TB_DECLARE_GUEST_SIGNED(FindPlayerSlot, 0x821838B0, uint32_t(int32_t))
// (): the slot of user 0.
TB_DECLARE_GUEST_SIGNED(PrimaryPlayerSlot, 0x82184A38, uint32_t())
// (game player index)
TB_DECLARE_GUEST_SIGNED(PlayerSlotByPlayer, 0x82183908, uint32_t(uint32_t))
// (): a settled slot without a user.
TB_DECLARE_GUEST(FindFreePlayerSlot, 0x82184BC0)

// Settings.
// (): the default template, built once.
TB_DECLARE_GUEST_SIGNED(ResetPlayerSettings, 0x82184970, void())
// (block): the 88 default bytes of the game-data block.
TB_DECLARE_GUEST_SIGNED(FillDefaultSettingsBlock, 0x820E8FA0, void(uint32_t))
// (block, layout): the low three bits of the block's +4.
TB_DECLARE_GUEST_SIGNED(SetControlLayoutBits, 0x820E9138, void(uint32_t, uint32_t))
// (slot, option) -> 0 or 1.
TB_DECLARE_GUEST_SIGNED(TestPlayerOptionBit, 0x82183F28, uint32_t(uint32_t, int32_t))
// (slot, option, 0 or 1): marks a change.
TB_DECLARE_GUEST_SIGNED(SetPlayerOptionBit, 0x82184F98, void(uint32_t, int32_t, uint32_t))
// (slot)
TB_DECLARE_GUEST_SIGNED(MarkPlayerSettingsChanged, 0x82183FC8, void(uint32_t))
// (slot, byte): change-marking setters.
TB_DECLARE_GUEST_SIGNED(SetPlayerVolumeA, 0x82184E48, void(uint32_t, uint8_t))
TB_DECLARE_GUEST_SIGNED(SetPlayerVolumeB, 0x82184E18, void(uint32_t, uint8_t))
TB_DECLARE_GUEST_SIGNED(SetPlayerSlotByte880, 0x82184E78, void(uint32_t, uint8_t))

// Plain accessors (slot first).
TB_DECLARE_GUEST_SIGNED(PlayerSlotField1276, 0x82183850, uint64_t(uint32_t))  // -> the name string's address
TB_DECLARE_GUEST_SIGNED(PlayerSlotKeepsProfile, 0x82183AE0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PlayerSlotByteAt, 0x82183AE8, uint32_t(uint32_t, uint32_t))  // (slot, privilege 0..9)
TB_DECLARE_GUEST_SIGNED(GetPlayerVolumeA, 0x82183D48, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(GetPlayerVolumeB, 0x82183D40, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PlayerSlotByte880, 0x82183D50, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PlayerSlotWord3276, 0x82183FE0, uint32_t(uint32_t))   // -> friends in the current list
TB_DECLARE_GUEST_SIGNED(PlayerSlotCount3276, 0x82183FE8, uint32_t(uint32_t, int32_t))  // (slot, entry) -> its address or 0
TB_DECLARE_GUEST_SIGNED(PlayerSlotEntry3272, 0x82184018, uint32_t(uint32_t, uint64_t))  // (slot, 64-bit id) -> 1 when a friend
TB_DECLARE_GUEST_SIGNED(PlayerSlotFlags42520, 0x82184780, uint32_t(uint32_t, uint64_t))  // (slot, 64-bit id)
// () -> 1 when the last system-UI notification value is non-zero.
TB_DECLARE_GUEST_SIGNED(AnySlotFlagSet, 0x821835E8, uint32_t())
