// The eight player slots: creation at start-up, clearing and assigning,
// keeping a profile and the release that waits for an idle slot, lookups,
// the settings template and the change-marking setters.
#include "consolelib/crt.h"
#include "consolelib/net_library.h"
#include "consolelib/user_services.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "game_pools/pools.h"
#include "players/player_slots.h"
#include "players/user_presence.h"
#include "rex/logging.h"
#include "rex/message_box.h"
#include "render_draw/upper_calls.h"
#include "players/upper_calls.h"

namespace {

using namespace tb;

constexpr uint16_t kDefaultBlockWord = 58;

// Both values count as settled; a waiting release is carried out once either of them is the
// requested state.
bool idle_state(int32_t state) { return state == kSlotStateIdle || state == kSlotStateIdleToo; }

void assign(PPCContext& ctx, uint8_t* base, uint32_t slot, int32_t user) {
  slots::AssignPlayerSlot.Call(ctx, base, slot, static_cast<int32_t>(user));
}

// A release that was waiting for the slot to settle: the slot goes back to no user.
void release_now(PPCContext& ctx, uint8_t* base, uint32_t slot) {
  // The user index goes first: the assignment clears the slot, and that clearing hands user_index
  // to a free slot if the keep byte is still set. This way it has only kNoUser to pass on.
  SlotAt(base, slot).user_index = kNoUser;
  assign(ctx, base, slot, kNoUser);
}

void copy_template(uint8_t* base, uint32_t slot) {
  crt::Memcpy(base, slot + kSlotSettingsOffset, kDefaultSettings, kSettingsSize);
}

// Option 37 gives 37 / 32 = 1, so the word is at slot + 652 + 12 + 4 = slot + 668. There is no
// upper check: the eight words hold options 0..255, and callers have to stay within them.
uint32_t option_word(uint32_t slot, int32_t n) {
  return slot + kSlotOptionWordsOffset + static_cast<uint32_t>(4 * (n / 32));
}
// Option 37 leaves shift 5 and mask 0x20. Division truncates toward zero, so n = -1 gives shift
// -1; the range test turns that into an empty mask, because shifting by a negative count is
// undefined.
uint32_t option_mask(int32_t n) {
  const int32_t shift = n - 32 * (n / 32);
  return shift >= 0 && shift < 32 ? 1u << shift : 0;
}

// The change-marking byte setters.
void set_marked_byte(uint8_t* base, uint32_t slot, uint32_t offset, uint8_t value) {
  // Writing the value already held is no change, so it never causes a save.
  if (Load8(base, slot + offset) == value) return;
  Store8(base, slot + offset, value);
  auto& s = SlotAt(base, slot);
  // Without a kept profile the new value is stored but not marked, so SavePlayerSettingsIfChanged
  // has nothing to do for such a slot.
  if (s.keeps_profile != 0) s.settings_changed = 1;
}

// Sets up what all slots share. ConstructPlayerSlot runs it for the first slot only, guarded by
// kSlotGlobalsReady, which is set in here.
void once_for_the_program(PPCContext& ctx, uint8_t* base) {
  const uint32_t text = slots::TextById.Call(ctx, base, kContentDisplayNameText);
  slots::BoundedWideCopy.Call(ctx, base, kContentDisplayName, text, static_cast<int32_t>(kContentDisplayNameLength));
  for (uint32_t i = 0; i < kSlotWorkBufferCount; ++i) {
    const uint32_t buffer = slots::PoolAllocRaw.Call(ctx, base, kSharedWorkBufferSize, static_cast<uint32_t>(0));
    if (buffer != 0) rex::FillBytes(base, buffer, 0, kSharedWorkBufferSize);
    // A failed allocation is stored as 0 and start-up goes on, so an entry of this table can be
    // null.
    Store32(base, kSlotWorkBuffers + 4 * i, buffer);
  }
  Store32(base, kSlotBufferSizeWord, kSharedWorkBufferSize);
  Store8(base, kSlotGlobalsReady, 1);
  Store32(base, kSlotBuffersInUse, 0);
  for (uint32_t i = 0; i < kUserContextCount; ++i) {
    const uint32_t entry = kUserContexts + kUserContextSize * i;
    auto& e = View<UserContextEntry>(base, entry);
    e.dirty = 0;
    e.force = 1;
    rex::FillBytes(base, entry + offsetof(UserContextEntry, completion), 0, 28);
    e.in_flight = 0;
  }
}

}  // namespace

// A slot that cannot be had leaves the game without players; start-up stops
// there with a message rather than run on with a null slot.
TB_GUEST_SIGNED_FUNCTION(InitPlayerSlots) {
  Store32(base, kNotifyListener, CallGuest(ctx, base, slots::__imp__XamNotifyCreateListener, {0x6F, 3}));
  bool all = true;
  // All eight slots are built before any is assigned, because releasing a slot searches the whole
  // table for a free one. A failure does not end the loop; its entry is stored as 0.
  for (uint32_t i = 0; i < kPlayerSlotCount; ++i) {
    // Each slot takes 42704 bytes here, and its constructor asks the same allocator for another
    // 4000.
    const uint32_t slot = slots::GameAlloc.Call(ctx, base, kPlayerSlotSize);
    if (slot != 0) slots::ConstructPlayerSlot.Call(ctx, base, slot);
    Store32(base, kPlayerSlots + 4 * i, slot);
    all = all && slot != 0;
  }
  if (!all) {
    rex::GetLogger("players")->error("The player slots could not be allocated ({} bytes each); the game cannot start",
                                     kPlayerSlotSize);
    rex::ShowSimpleMessageBox(rex::SimpleMessageBoxType::kError,
                              "The game ran out of memory while setting up its players and cannot start.");
    throw rex::GuestCallStopped{slots::InitPlayerSlots.name(), slots::InitPlayerSlots.guest_address()};
  }
  for (uint32_t i = 0; i < kPlayerSlotCount; ++i) {
    const uint32_t slot = PlayerSlotEntry(base, i);
    assign(ctx, base, slot, i < kLocalUserCount ? static_cast<int32_t>(i) : kNoUser);
    if (SlotAt(base, slot).release_pending != 0) release_now(ctx, base, slot);
    // The clearing inside the assignment leaves requested_state at 0, so the idle request has to
    // be written after it.
    SlotAt(base, slot).requested_state = kSlotStateIdle;
  }
}

// Turns raw memory into a cleared slot that is not yet in use. The fields ClearPlayerSlot tests or
// follows need defined values before it is called, and the work buffer is allocated only after it.
TB_GUEST_SIGNED_FUNCTION(ConstructPlayerSlot, uint32_t slot) {
  slots::StringInit.Call(ctx, base, slot + static_cast<uint32_t>(offsetof(PlayerSlot, name)));
  slots::StringInit.Call(ctx, base, slot + static_cast<uint32_t>(offsetof(PlayerSlot, save_display_name)));
  SlotAt(base, slot).save_file_name[0] = 0;
  PlayersCallsUp().player_slot_session_reset.Call(ctx, base, slot + static_cast<uint32_t>(offsetof(PlayerSlot, session_record)));
  SlotAt(base, slot).found_file_name[0] = 0;
  slots::StringInit.Call(ctx, base, slot + static_cast<uint32_t>(offsetof(PlayerSlot, delete_display_name)));
  slots::StringInit.Call(ctx, base, slot + static_cast<uint32_t>(offsetof(PlayerSlot, step_text)));
  if (Load8(base, kSlotGlobalsReady) == 0) once_for_the_program(ctx, base);
  // Builds the shared template on the first call and returns at once on later ones. It must come
  // before the copy below, which would otherwise take settings that were never filled in.
  TB_CALL(ResetPlayerSettings);
  copy_template(base, slot);

  auto& s = SlotAt(base, slot);
  s.in_use = 0;
  s.word648 = 0;
  s.user_index = 0;
  s.state = 0;
  s.previous_state = 0;
  s.requested_state = 0;
  s.device_id = 0;
  s.found_device_id = 0;
  s.friend_count = 0;
  // The list starts at the first of the slot's two friend buffers, slot + 3280. The friend lookups
  // follow this address without a null check.
  s.friends_list = slot + static_cast<uint32_t>(offsetof(PlayerSlot, friends_a));
  // ClearPlayerSlot reads this flag; a stray non-zero byte would make it mark an enumeration for
  // discarding that never ran.
  s.enumeration_running = 0;
  s.discard_enumeration = 0;
  s.friends_refresh = 1;
  s.device_chosen = 0;
  s.write_test_accepted = 1;
  for (uint32_t i = 0; i < 10; ++i) {
    s.words42528[i] = 0;
    s.words42580[i] = 0;
    s.words42620[i] = 0;
    s.words42660[i] = 0;
    s.bytes42568[i] = 0;
  }
  // The allocation is not zeroed: a stray keep byte would move a user away
  // in the release below.
  s.keeps_profile = 0;
  slots::SetPlayerSlotKeepsProfile.Call(ctx, base, slot, uint8_t{0});
  // ClearPlayerSlot zeroes 4000 bytes at any non-zero work_buffer, so a stray address here would
  // make it overwrite unrelated memory.
  SlotAt(base, slot).work_buffer = 0;
  slots::ClearPlayerSlot.Call(ctx, base, slot);

  const uint32_t buffer = slots::GameAlloc.Call(ctx, base, kSlotWorkBufferSize);
  auto& after = SlotAt(base, slot);
  after.work_buffer = buffer;
  // The slot stays usable when this allocation fails: work_buffer is then 0, and ClearPlayerSlot
  // skips the fill.
  if (buffer != 0) rex::FillBytes(base, buffer, 0, kSlotWorkBufferSize);
  after.bytes0[0] = after.bytes0[1] = after.bytes0[2] = 0;
  after.byte42517 = 0;
}

// Afterwards user_index is 0, which is also a real user's index; in_use = 0 is what keeps
// FindPlayerSlot from matching the slot. The work buffer itself is kept and only zeroed.
TB_GUEST_SIGNED_FUNCTION(ClearPlayerSlot, uint32_t slot) {
  copy_template(base, slot);
  auto& s = SlotAt(base, slot);
  s.save_file_name[0] = 0;
  std::memset(s.cleared8, 0, sizeof s.cleared8);
  s.byte1440 = 0;
  s.online_id = 0;
  s.word1296 = 0;
  s.in_use = 0;
  // Changes not yet written are dropped here together with their mark; the template has already
  // replaced the settings.
  s.settings_changed = 0;
  s.second_change_mark = 0;
  s.word648 = 0;
  s.user_index = 0;
  s.state = 0;
  s.requested_state = 0;
  s.previous_state = 0;
  slots::SetPlayerSlotKeepsProfile.Call(ctx, base, slot, uint8_t{0});

  auto& t = SlotAt(base, slot);
  // State is 0 during the call above, so with the keep byte set it takes the deferring branch and
  // sets release_pending. Clearing the flag any earlier would leave that release waiting.
  t.release_pending = 0;
  t.timer_toggle = 0;
  t.id_kind = 0;
  t.device_chosen = 0;
  t.byte42517 = 0;
  t.stamp_a = 0;
  t.stamp_b = 0;
  if (t.work_buffer != 0) rex::FillBytes(base, t.work_buffer, 0, kSlotWorkBufferSize);
  t.friend_count = 0;
  // A running enumeration is neither stopped nor waited for; only the discard mark is set, and
  // enumeration_running stays as it is.
  if (t.enumeration_running != 0) t.discard_enumeration = 1;
  t.friends_refresh = 1;
  // With all results at 0, PlayerSlotFlags42520 answers 0 for every id until they are filled
  // again.
  std::memset(t.privileges, 0, sizeof t.privileges);
  t.storage_recheck = 0;
  t.device_missing = 0;
  t.identity_check_due = 0;
  t.profile_changed_elsewhere = 0;
  t.storage_changed = 0;
  t.signin_flow_running = 1;
}

// Rebuilds the slot from nothing for the given user, so earlier settings, state and pending
// release are lost. kNoUser is valid too and yields an in-use slot without a user, the kind
// FindFreePlayerSlot looks for.
TB_GUEST_SIGNED_FUNCTION(AssignPlayerSlot, uint32_t slot, int32_t user) {
  slots::ClearPlayerSlot.Call(ctx, base, slot);

  // The 32 bytes hold the random word at +0 and the 16-byte name at +8, ending at +24.
  GuestFrame frame(ctx, 32);
  const uint32_t random = frame.locals();
  const uint32_t name = random + 8;
  // Gives the pick a defined value, name 0, even if the random call writes nothing.
  Store32(base, random, 0);
  CallGuest(ctx, base, slots::__imp__XNetRandom, {random, 4});
  // A random word of 1000 gives 1000 % 166 = 4, so the name's address is read from the table at
  // +16.
  const uint32_t pick = Load32(base, random) % kDefaultNameCount;
  CallGuest(ctx, base, slots::CrtSnprintf,
            {name, kDefaultNameSize, kDefaultNameFormat, ImageWord(base, kDefaultNameTable + 4 * pick)});
  // A text that fills all 16 bytes could be left without a terminator; this cuts it to 15
  // characters.
  Store8(base, name + kDefaultNameSize - 1, 0);

  auto& s = SlotAt(base, slot);
  s.id_kind = 0;
  copy_template(base, slot);
  s.in_use = 1;
  slots::StringAssignNarrow.Call(ctx, base, slot + static_cast<uint32_t>(offsetof(PlayerSlot, name)), name);
  auto& t = SlotAt(base, slot);
  // Has to follow the clearing, which resets the index to 0.
  t.user_index = user;
  t.online_id = 0;
  t.friend_count = 0;
  if (t.enumeration_running != 0) t.discard_enumeration = 1;
  t.friends_refresh = 1;
}

// Switching on asks for the profile load. Switching off passes the user to a free slot and then
// releases this one, at once or later depending on its state.
TB_GUEST_SIGNED_FUNCTION(SetPlayerSlotKeepsProfile, uint32_t slot, uint8_t keep) {
  if (keep != 0) {
    // A slot that already keeps its profile gets no second load request; only the byte is
    // refreshed.
    if (SlotAt(base, slot).keeps_profile == 0) {
      int32_t request = kSlotStateLoadProfile;
      // A release already waiting on an idle request wins: it is completed now, and the slot is
      // asked to go idle instead of loading.
      if (SlotAt(base, slot).release_pending != 0 && idle_state(SlotAt(base, slot).requested_state)) {
        release_now(ctx, base, slot);
        request = kSlotStateIdle;
      }
      SlotAt(base, slot).requested_state = request;
    }
    auto& s = SlotAt(base, slot);
    s.release_pending = 0;
    // Set only after a possible release above; set earlier, the clearing in that release would see
    // it and start giving up the slot again.
    s.keeps_profile = keep;
    return;
  }
  // Also ends the recursion: ClearPlayerSlot calls this method, and this method reaches
  // ClearPlayerSlot through the assignment.
  if (SlotAt(base, slot).keeps_profile == 0) return;
  // The search must come before user_index is overwritten below. With no free slot the user is not
  // passed on, and this slot gives it up all the same.
  const uint32_t free = CallGuest(ctx, base, slots::FindFreePlayerSlot, {});
  // The local user moves to a fresh slot.
  if (free != 0) SlotAt(base, free).user_index = SlotAt(base, slot).user_index.get();
  auto& s = SlotAt(base, slot);
  s.online_id = 0;
  s.user_index = kNoUser;
  const int32_t state = s.state;
  // Only states 30 and 1 are released on the spot. In state 9, for example, the slot keeps its
  // contents and release_pending waits for an idle request.
  if (state == kSlotStateIdle || state == kSlotStateLoadProfile) {
    // Cleared first, so the clearing inside the assignment has nothing more
    // to release (it would hand this slot's user on a second time).
    s.keeps_profile = 0;
    assign(ctx, base, slot, kNoUser);
    slots::RequestPlayerSlotState.Call(ctx, base, slot, static_cast<int32_t>(kSlotStateIdle));
    // The state is set directly as well, so the slot is idle at once rather than after the request
    // has been handled.
    SlotAt(base, slot).state = kSlotStateIdle;
    SlotAt(base, slot).keeps_profile = 0;
  } else {
    s.release_pending = 1;
    s.keeps_profile = 0;
  }
}

// With a release waiting, an idle state on either side completes it. If 30 was requested and 9
// comes in, the 9 is dropped and idle stays; if 1 was requested and 9 comes in, the 9 is stored
// and the release goes on waiting. The result is 1 in every case.
TB_GUEST_SIGNED_FUNCTION(RequestPlayerSlotState, uint32_t slot, int32_t state) {
  auto& s = SlotAt(base, slot);
  if (s.release_pending != 0 && (idle_state(s.requested_state) || idle_state(state))) {
    release_now(ctx, base, slot);
    state = kSlotStateIdle;
  }
  // Written after the release, whose clearing resets requested_state to 0.
  SlotAt(base, slot).requested_state = state;
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(RequestPlayerSettingsWrite, uint32_t slot) {
  // Only state 30 passes, not 29. Otherwise the call has no effect and leaves the change mark
  // standing.
  if (SlotAt(base, slot).state != kSlotStateIdle) return;
  int32_t request = kSlotStateWriteSettings;
  if (SlotAt(base, slot).release_pending != 0 && idle_state(SlotAt(base, slot).requested_state)) {
    release_now(ctx, base, slot);
    request = kSlotStateIdle;
  }
  SlotAt(base, slot).requested_state = request;
}

TB_GUEST_SIGNED_FUNCTION(SavePlayerSettingsIfChanged, uint32_t slot) {
  CallGuest(ctx, base, slots::CrtDebugPrint, {kSaveIfChangedFormat});
  if (SlotAt(base, slot).settings_changed == 0) {
    return 0;
  }
  slots::RequestPlayerSettingsWrite.Call(ctx, base, slot);
  // Reports that changes were marked, even if the request was ignored because the slot was not
  // idle. The mark is not cleared here, so a later call can ask again.
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(FindPlayerSlot, int32_t user) {
  for (uint32_t i = 0; i < kPlayerSlotCount; ++i) {
    const uint32_t slot = PlayerSlotEntry(base, i);
    if (slot == 0) continue;
    const auto& s = SlotAt(base, slot);
    // The in_use test is needed because a cleared slot carries index 0 and would pass for user 0.
    // Searching for kNoUser finds the first in-use slot without a user.
    if (s.in_use != 0 && s.user_index == user) {
      return slot;
    }
  }
  return 0;
}

TB_GUEST_SIGNED_FUNCTION(PrimaryPlayerSlot) { return slots::FindPlayerSlot.Call(ctx, base, 0); }

TB_GUEST_SIGNED_FUNCTION(PlayerSlotByPlayer, uint32_t player) {
  return slots::FindPlayerSlot.Call(ctx, base, slots::UserIndexForPlayer.Call(ctx, base, player));
}

TB_GUEST_FUNCTION(FindFreePlayerSlot) {
  for (uint32_t i = 0; i < kPlayerSlotCount; ++i) {
    const uint32_t slot = PlayerSlotEntry(base, i);
    if (slot == 0) continue;
    const auto& s = SlotAt(base, slot);
    // A slot that was cleared but not assigned does not count as free; it must be in use and hold
    // kNoUser.
    if (s.in_use == 0 || s.user_index != kNoUser) continue;
    switch (s.state.get()) {
      // State 0 has to be accepted because AssignPlayerSlot leaves it, so slots 4..7 can be found
      // straight after start-up.
      case -1: case 0: case 1: case 9: case 10: case 16: case 17: case 29: case 30:
        ctx.r3.u64 = slot;
        return;
      default:
        break;
    }
  }
  ctx.r3.u64 = 0;
}

TB_GUEST_SIGNED_FUNCTION(ResetPlayerSettings) {
  if (Load8(base, kDefaultSettingsBuilt) != 0) return;
  auto& t = View<PlayerSettings>(base, kDefaultSettings);
  t.checksum = 0;
  t.magic = 1;
  t.volume_a = kDefaultVolume;
  t.volume_b = kDefaultVolume;
  for (auto& w : t.options) w = 0;
  // 0x000401D6 switches on options 1, 2, 4, 6, 7, 8 and 18.
  t.options[0] |= kDefaultOptionWord0;
  const uint32_t block = kDefaultSettings + static_cast<uint32_t>(offsetof(PlayerSettings, game_data));
  slots::FillDefaultSettingsBlock.Call(ctx, base, block);
  // Must follow the fill, which writes all 88 bytes. Layout 0 turns the default word 58 (0x3A)
  // into 56 (0x38).
  slots::SetControlLayoutBits.Call(ctx, base, block, 0u);
  View<PlayerSettings>(base, kDefaultSettings).card_byte = kDefaultCardByte;
  // Set last, so the template counts as built only when every field is in place.
  Store8(base, kDefaultSettingsBuilt, 1);
}

TB_GUEST_SIGNED_FUNCTION(FillDefaultSettingsBlock, uint32_t block_address) {
  uint8_t block[kGameDataSize] = {};
  block[1] = 255;
  block[2] = 255;
  // Stored high byte first, as 0x00 0x3A, which is the order SetControlLayoutBits reads the word
  // in.
  block[4] = static_cast<uint8_t>(kDefaultBlockWord >> 8);
  block[5] = static_cast<uint8_t>(kDefaultBlockWord & 0xFF);
  rex::WriteBytes(base, block_address, block, sizeof block);
}

// The address is that of the game-data block, not of a slot, so no change can be marked here;
// callers editing a slot use MarkPlayerSettingsChanged. Only the low three bits are replaced: 0x3A
// with layout 5 becomes 0x3D, and layout 9 is cut to 1.
TB_GUEST_SIGNED_FUNCTION(SetControlLayoutBits, uint32_t settings, uint32_t layout) {
  const uint32_t word = settings + 4;
  Store16(base, word, static_cast<uint16_t>((Load16(base, word) & ~kControlLayoutMask) | (layout & kControlLayoutMask)));
}

TB_GUEST_SIGNED_FUNCTION(TestPlayerOptionBit, uint32_t slot, int32_t n) {
  return (Load32(base, option_word(slot, n)) & option_mask(n)) != 0 ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(SetPlayerOptionBit, uint32_t slot, int32_t n, uint32_t on) {
  const bool value = on != 0;
  const uint32_t word = option_word(slot, n);
  const uint32_t mask = option_mask(n);
  const uint32_t old = Load32(base, word);
  auto& s = SlotAt(base, slot);
  // Compared with the old word before the store, so setting an option to the value it already has
  // marks nothing.
  if (value != ((old & mask) != 0) && s.keeps_profile != 0) s.settings_changed = 1;
  Store32(base, word, value ? (old | mask) : (old & ~mask));
}

// For edits that bypass the setters above, such as direct writes to the game data.
TB_GUEST_SIGNED_FUNCTION(MarkPlayerSettingsChanged, uint32_t s_address) {
  auto& s = SlotAt(base, s_address);
  if (s.keeps_profile != 0) s.settings_changed = 1;
}

TB_GUEST_SIGNED_FUNCTION(SetPlayerVolumeA, uint32_t slot, uint8_t level) {
  set_marked_byte(base, slot, kSlotSettingsOffset + offsetof(PlayerSettings, volume_a), level);
}
TB_GUEST_SIGNED_FUNCTION(SetPlayerVolumeB, uint32_t slot, uint8_t level) {
  set_marked_byte(base, slot, kSlotSettingsOffset + offsetof(PlayerSettings, volume_b), level);
}
// The 880 is the byte's offset in the slot: 652 for the settings plus 228.
TB_GUEST_SIGNED_FUNCTION(SetPlayerSlotByte880, uint32_t slot, uint8_t value) {
  set_marked_byte(base, slot, kSlotSettingsOffset + offsetof(PlayerSettings, card_byte), value);
}

TB_GUEST_SIGNED_FUNCTION(PlayerSlotField1276, uint32_t slot) { return slot + offsetof(PlayerSlot, name); }
TB_GUEST_SIGNED_FUNCTION(PlayerSlotKeepsProfile, uint32_t slot) { return SlotAt(base, slot).keeps_profile; }
TB_GUEST_SIGNED_FUNCTION(PlayerSlotByteAt, uint32_t slot, uint32_t index) {
  // The index is not checked; 0..9 stay within the privilege results.
  return Load8(base, slot + static_cast<uint32_t>(offsetof(PlayerSlot, privileges)) + index);
}
TB_GUEST_SIGNED_FUNCTION(GetPlayerVolumeA, uint32_t slot) { return SlotAt(base, slot).settings.volume_a; }
TB_GUEST_SIGNED_FUNCTION(GetPlayerVolumeB, uint32_t slot) { return SlotAt(base, slot).settings.volume_b; }
TB_GUEST_SIGNED_FUNCTION(PlayerSlotByte880, uint32_t slot) { return SlotAt(base, slot).settings.card_byte; }
TB_GUEST_SIGNED_FUNCTION(PlayerSlotWord3276, uint32_t slot) {
  return static_cast<uint32_t>(SlotAt(base, slot).friend_count.get());
}

TB_GUEST_SIGNED_FUNCTION(PlayerSlotCount3276, uint32_t slot, int32_t entry_word) {
  const auto& s = SlotAt(base, slot);
  const int32_t entry = entry_word;
  // Entry 2 lies at friends_list + 392. A negative index, or one at or past the count, gives 0.
  return entry >= 0 && entry < s.friend_count ? s.friends_list + kFriendEntrySize * static_cast<uint32_t>(entry) : 0;
}

TB_GUEST_SIGNED_FUNCTION(PlayerSlotEntry3272, uint32_t slot, uint64_t id) {
  const auto& s = SlotAt(base, slot);
  for (int32_t i = 0; i < s.friend_count; ++i) {
    // The id is the first eight bytes of each 196-byte entry. The search is linear, and an empty
    // list gives 0.
    if (Load64(base, s.friends_list + kFriendEntrySize * static_cast<uint32_t>(i)) == id) return 1u;
  }
  return 0u;
}

// Privilege 2 answers for everyone; else privilege 7 answers for friends.
TB_GUEST_SIGNED_FUNCTION(PlayerSlotFlags42520, uint32_t slot, uint64_t id) {
  const auto& s = SlotAt(base, slot);
  // The indexes are positions in kPrivilegeIds: 2 is id 249 and 7 is id 248. The stored byte is
  // returned as it is, not reduced to 1.
  if (s.privileges[2] != 0) return s.privileges[2];
  if (s.privileges[7] == 0) return 0;
  return slots::PlayerSlotEntry3272.Call(ctx, base, slot, id);
}

TB_GUEST_SIGNED_FUNCTION(AnySlotFlagSet) { return Load32(base, kSystemUiNotifyValue) != 0 ? 1 : 0; }

namespace {
// The draw passes' graphics mode follows the primary player's option bit.
const tb::UpperRoutineFill fill_primary_player_slot{tb::DrawCallsUp().primary_player_slot, tb::slots::PrimaryPlayerSlot};
const tb::UpperRoutineFill fill_test_player_option_bit{tb::DrawCallsUp().test_player_option_bit, tb::slots::TestPlayerOptionBit};
const tb::UpperRoutineFill fill_set_player_option_bit{tb::DrawCallsUp().set_player_option_bit, tb::slots::SetPlayerOptionBit};
}  // namespace
