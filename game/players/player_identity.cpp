// The local players' identities, their online status and the player-name
// message between peers.
#include "consolelib/crt.h"
#include "consolelib/user_services.h"
#include "players/player_hooks.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "net_records/net_player_table.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_messages.h"
#include "net_records/peer_slots.h"
#include "players/upper_calls.h"

namespace {

using namespace tb;

// Includes the terminator, so a name has at most 15 characters and its length fits the 4 bits it
// gets on the wire.
constexpr uint32_t kNameSize = 16;
constexpr uint32_t kSaveFileNameSize = 42;
constexpr uint32_t kContextsPerUser = 9;
constexpr uint32_t kPresencePrivilege = 5;

// The unsigned comparison also rejects a negative user index, and it must come first: the sign-in
// state of that user is read from an array right after it. The user has to be signed in online,
// and both the link state and the service status have to be up.
bool online_user(const uint8_t* base, int32_t user) {
  return static_cast<uint32_t>(user) <= 3 &&
         static_cast<int32_t>(Load32(base, kUserSigninState + 4 * static_cast<uint32_t>(user))) == kSignedInOnline &&
         static_cast<int32_t>(Load32(base, kLinkState)) == 1 && Load32(base, kLiveConnectionStatus) == kLiveConnected;
}

uint32_t name_string(uint32_t slot) { return slot + static_cast<uint32_t>(offsetof(PlayerSlot, name)); }

// The host hook may force the value: handed the address of a word holding it.
uint32_t through_rename_hook(PPCContext& ctx, uint8_t* base, uint32_t word, uint32_t value) {
  // The value passes through guest memory because the hook receives an address. If the hook leaves
  // the word alone, the value comes back unchanged.
  Store32(base, word, value);
  CallGuest(ctx, base, slots::RenameIdentityHook, {word});
  return Load32(base, word);
}

// The renamed player's object, its name and a message to every connected peer.
void rename_in_place(PPCContext& ctx, uint8_t* base, uint32_t slot, uint32_t name, uint32_t iterator) {
  // The slot's own name changes first, so the rename holds locally even when the user has no
  // network object and nothing is sent.
  slots::StringAssignNarrow.Call(ctx, base, name_string(slot), name);
  const uint32_t object = PlayersCallsUp().net_object_find_by_user_word.Call(
      ctx, base, static_cast<uint32_t>(SlotAt(base, slot).user_index.get()));
  if (object == 0) return;
  // Must precede the loop: InitPlayerNameMessage takes the name from the object, not from the name
  // argument here.
  PlayersCallsUp().net_name_copy.Call(ctx, base, object, name);
  slots::SafeIterFirst.Call(ctx, base, iterator, static_cast<uint32_t>(1));
  // The iterator's word at +8 is the current entry, and 0 ends the walk. Each peer gets a message
  // of its own from the pool.
  for (uint32_t entry; (entry = Load32(base, iterator + 8)) != 0; slots::SafeIterNext.Call(ctx, base, iterator)) {
    const uint32_t memory = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(PlayerNameMessage)));
    // A failed allocation skips this peer only; continue still runs SafeIterNext, so the walk goes
    // on.
    if (memory == 0) continue;
    const uint32_t message = slots::InitPlayerNameMessage.Call(ctx, base, memory, object);
    slots::NetMessageSetDelivery.Call(ctx, base, message, 300, static_cast<int32_t>(0xFFFFFFFFu));
    slots::NetMessageQueue.Call(ctx, base, message, Load32(base, entry + 16));
  }
}

// Fills the fields shared by the factory and InitPlayerNameMessage. The object id and the name are
// left to the caller.
void message_header(PlayerNameMessage& m) {
  m.methods = kPlayerNameMethods;
  m.header4 = 0;
  m.connection = -1;
  m.header12 = 0;
  m.header16 = 0;
  m.header18 = 0;
  for (auto& w : m.header20) w = 0;
}

}  // namespace

// Brings the user's slot in step with the signed-in user. An equal name keeps the slot; a
// different name is a rename if both the old and the new id kind are nonzero, and otherwise the
// slot is set up anew. Returns 1 only for a new set-up; a kept slot, a rename and a full table all
// give 0.
TB_GUEST_FUNCTION(UpdatePlayerIdentities) {
  const int32_t user = ctx.r3.s32;
  GuestFrame frame(ctx, 96);
  // Layout of the guest locals: the 8-byte id at 0, the hook's word at 8, the temporary string at
  // 16, the 16-byte name at 32 and the peer iterator from 48.
  const uint32_t id_buffer = frame.locals();
  const uint32_t hook_word = id_buffer + 8;
  const uint32_t temp = id_buffer + 16;  // SlotString
  const uint32_t name = id_buffer + 32;
  const uint32_t iterator = id_buffer + 48;

  uint32_t result = 1;
  uint32_t slot = slots::FindPlayerSlot.Call(ctx, base, static_cast<int32_t>(user));
  // Cleared first, so a query that writes nothing leaves id 0, which IdKindTest rejects.
  Store64(base, id_buffer, 0);
  CallGuest(ctx, base, slots::XamUserGetXUID, {static_cast<uint32_t>(user), 7, id_buffer});
  const uint64_t id = Load64(base, id_buffer);
  // An id whose top 16 bits are 0x0049 passes the test: bits 48..51 hold 9 and bit 54 is set. With
  // 0x0009 on top it fails, as bits 54..55 are both 0.
  const uint32_t kind = through_rename_hook(ctx, base, hook_word, IdKindTest(id) ? 1 : 0);
  rex::FillBytes(base, name, 0, kNameSize);
  CallGuest(ctx, base, slots::__imp__XamUserGetName, {static_cast<uint32_t>(user), name, kNameSize});
  // The temporary string is released on both ways out of this routine; a new early return would
  // have to do the same.
  slots::StringConstructNarrow.Call(ctx, base, temp, name);

  bool set_up_anew = slot == 0;
  if (slot != 0) {
    if (slots::StringsEqual.Call(ctx, base, name_string(slot), temp) != 0) {
      result = 0;
    } else {
      // The stored kind goes through the same hook as the new one, so the host can force both and
      // turn a changed name into a rename.
      const uint32_t had_kind = through_rename_hook(ctx, base, hook_word, SlotAt(base, slot).id_kind);
      if (had_kind == 0 || kind == 0) {
        // The keep flag is dropped before the slot is looked up again below, where the slot is
        // cleared and refilled.
        slots::SetPlayerSlotKeepsProfile.Call(ctx, base, slot, uint8_t{0});
        set_up_anew = true;
      } else {
        result = 0;
        rename_in_place(ctx, base, slot, name, iterator);
      }
    }
    if (!set_up_anew) {
      SlotAt(base, slot).user_index = user;
      // The setter is called only when the flag is off, so an unchanged player does not trigger it
      // on every update.
      if (SlotAt(base, slot).keeps_profile == 0) slots::SetPlayerSlotKeepsProfile.Call(ctx, base, slot, uint8_t{1});
    }
  }
  if (set_up_anew) {
    // Looked up afresh for both cases, no slot before or one just given up. The result can be 0,
    // so each use below is guarded.
    slot = slots::FindPlayerSlot.Call(ctx, base, static_cast<int32_t>(user));
    if (slot != 0) {
      // Clearing has to come before the fields are filled, starting with the in-use mark.
      slots::ClearPlayerSlot.Call(ctx, base, slot);
      SlotAt(base, slot).in_use = 1;
      slots::BoundedNarrowCopy.Call(ctx, base, slot + static_cast<uint32_t>(offsetof(PlayerSlot, save_file_name)),
                                    kSaveFileName, static_cast<int32_t>(kSaveFileNameSize));
      slots::StringAssignNarrow.Call(ctx, base, name_string(slot), name);
      SlotAt(base, slot).user_index = user;
      slots::SetPlayerSlotKeepsProfile.Call(ctx, base, slot, uint8_t{1});
    }
    // Depends on the user index alone, so the contexts are marked even when no slot was found.
    // User 2, for example, owns records 18 to 26.
    if (static_cast<uint32_t>(user) < kLocalUserCount)
      for (uint32_t k = 0; k < kContextsPerUser; ++k)
        Store8(base, kUserContexts + kUserContextSize * (kContextsPerUser * static_cast<uint32_t>(user) + k) + 5, 1);
    // The kind is written only when nonzero; otherwise it stays as ClearPlayerSlot left it.
    if (slot != 0 && kind != 0) {
      SlotAt(base, slot).id_kind = 1;
      SlotAt(base, slot).device_chosen = 0;
    }
  }
  // Every slot is taken: nothing to update, and nothing was set up.
  if (slot == 0) {
    slots::StringRelease.Call(ctx, base, temp);
    ctx.r3.u64 = 0;
    return;
  }
  // Runs for kept, renamed and new slots alike, so a slot whose name did not change still receives
  // the current online id.
  slots::StringAssignNarrow.Call(ctx, base, name_string(slot), name);
  SlotAt(base, slot).user_index = user;
  SlotAt(base, slot).online_id = id;
  slots::StringRelease.Call(ctx, base, temp);
  ctx.r3.u64 = result;
}

TB_GUEST_SIGNED_FUNCTION(IsPlayerSlotOnline, uint32_t slot) {
  return online_user(base, SlotAt(base, slot).user_index) ? 1 : 0;
}

// Asks for user 0 only; the other local users are not searched.
TB_GUEST_SIGNED_FUNCTION(FindOnlinePlayerSlot) {
  const uint32_t slot = slots::FindPlayerSlot.Call(ctx, base, 0);
  return slot != 0 && online_user(base, SlotAt(base, slot).user_index) ? slot : 0;
}

TB_GUEST_SIGNED_FUNCTION(PlayerSlotOnlineFlag) {
  const uint32_t slot = slots::FindOnlinePlayerSlot.Call(ctx, base);
  // The slot test guards the read of the privilege entry, and an entry of 0 is the one that yields
  // 1.
  return slot != 0 && SlotAt(base, slot).privileges[kPresencePrivilege] == 0 ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(PlayerSlotUserId, uint32_t slot) { return SlotAt(base, slot).online_id; }

// The copy is made even when the name is too long; the result only reports the cut. Size 5 holds a
// length of 4 and gives 1, while a length of 5 is truncated and gives 0.
TB_GUEST_SIGNED_FUNCTION(NarrowNameCopy, uint32_t string, uint32_t dest, uint32_t size) {
  if (size == 0) return 0;
  const auto& s = View<SlotString>(base, string);
  // Widened to 64 bits so that adding 1 for the terminator cannot overflow.
  const int64_t length = s.length;
  slots::NarrowNameChars.Call(ctx, base, dest, static_cast<uint32_t>(s.chars), size);
  return static_cast<int64_t>(size) >= length + 1 ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(NarrowNameChars, uint32_t dest, uint32_t src, uint32_t size) {
  if (size == 0) return;
  for (uint32_t i = 0; i < size; ++i) {
    const uint16_t c = Load16(base, src + 2 * i);
    const uint8_t b = c <= 0x255 ? static_cast<uint8_t>(c & 0xFF) : '?';
    Store8(base, dest + i, b);
    if (b == 0) break;
  }
  // Ends the text when the loop filled the whole destination without meeting a terminator. For a
  // shorter name it only zeroes the last byte; the bytes between are not touched.
  Store8(base, dest + size - 1, 0);
}

// Makes an empty message for the receiving side, with a placeholder object id that
// ReadPlayerNameMessage replaces. Returns 0 when the pool has no memory.
TB_GUEST_SIGNED_FUNCTION(CreatePlayerNameMessage) {
  const uint32_t memory = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(PlayerNameMessage)));
  if (memory != 0) {
    auto& m = View<PlayerNameMessage>(base, memory);
    message_header(m);
    m.object_id = ImageWord(base, kReceivedObjectIdWord);
    m.name[0] = 0;
  }
  return memory;
}

TB_GUEST_SIGNED_FUNCTION(PlayerNameMessageClassId) { return kPlayerNameClassId; }

// Prepares already allocated memory for sending: the object id and the name both come from the
// network object, whose name starts at +768.
TB_GUEST_SIGNED_FUNCTION(InitPlayerNameMessage, uint32_t message, uint32_t object) {
  auto& m = View<PlayerNameMessage>(base, message);
  message_header(m);
  m.object_id = View<NetRecord>(base, object).object_id.get();
  // At most 15 characters, always terminated.
  rex::FillBytes(base, message + offsetof(PlayerNameMessage, name), 0, kNameSize);
  crt::Strncpy(base, message + offsetof(PlayerNameMessage, name), object + 768, kNameSize - 1);
  Store8(base, message + 59, 0);
  return message;
}

TB_GUEST_SIGNED_FUNCTION(WritePlayerNameMessage, uint32_t message, uint32_t stream) {
  // The class id comes from the second entry of the message's method table, so the methods word
  // must be set before writing.
  const uint32_t class_id = CallGuestAddress(ctx, base, Load32(base, Load32(base, message) + 4), {message});
  slots::BitStreamWrite.Call(ctx, base, stream, class_id, 8u);
  // Field order and widths must match ReadPlayerNameMessage: 8 bits of class id, 7 of object id, 4
  // of length, then the name bytes without a terminator.
  slots::BitStreamWrite.Call(ctx, base, stream,
                             static_cast<uint32_t>(View<PlayerNameMessage>(base, message).object_id), 7u);
  const uint32_t name = message + offsetof(PlayerNameMessage, name);
  uint32_t n = 0;
  while (n < kNameSize - 1 && Load8(base, name + n) != 0) ++n;
  slots::BitStreamWrite.Call(ctx, base, stream, n, 4u);
  slots::BitStreamWriteBytes.Call(ctx, base, stream, name, n);
}

TB_GUEST_SIGNED_FUNCTION(ReadPlayerNameMessage, uint32_t message, uint32_t stream) {
  // The class id is read and dropped, only to bring the stream to the object id.
  slots::BitStreamRead.Call(ctx, base, stream, 8u);
  const uint32_t object_id = slots::BitStreamRead.Call(ctx, base, stream, 7u);
  View<PlayerNameMessage>(base, message).object_id = object_id;
  // The mask keeps the length at 15 or less, so the name fits its 16 bytes with room for the
  // terminator.
  const uint32_t n = slots::BitStreamRead.Call(ctx, base, stream, 4u) & 0xF;
  const uint32_t name = message + offsetof(PlayerNameMessage, name);
  slots::BitStreamReadBytes.Call(ctx, base, stream, name, n);
  // A peer's name is shown as text: control characters are dropped.
  uint32_t kept = 0;
  // Compacts in place: kept never passes i, so no unread byte is overwritten. Three bytes 'A',
  // 0x07, 'B' end as "AB" with kept at 2.
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t c = Load8(base, name + i);
    if (c < 0x20 || c == 0x7F) continue;
    Store8(base, name + kept++, c);
  }
  // At least one byte is always cleared, which terminates the name and wipes what the compaction
  // left behind.
  rex::FillBytes(base, name + kept, 0, kNameSize - kept);
}

TB_GUEST_SIGNED_FUNCTION(ApplyPlayerNameMessage, uint32_t message) {
  const auto& m = View<PlayerNameMessage>(base, message);
  const uint32_t object = PlayersCallsUp().net_object_map_find.Call(ctx, base, static_cast<uint32_t>(m.object_id));
  if (object != 0) {
    const uint32_t record = View<NetRecord>(base, object).owner;
    // The name is applied only if the message came over the connection of the object's owner, so
    // one peer cannot rename another's player. A message that fails this, or names an unknown
    // object, is dropped and the result is still 1.
    if (record != 0 && static_cast<uint32_t>(View<PeerRecord>(base, record).connection.get()) == static_cast<uint32_t>(m.connection.get()))
      PlayersCallsUp().net_name_copy.Call(ctx, base, object, message + static_cast<uint32_t>(offsetof(PlayerNameMessage, name)));
  }
  return 1;
}
