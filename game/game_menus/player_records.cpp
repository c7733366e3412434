// A player's record at stage start: its allocation, start values and
// display name, and the network flag on each player's character.
#include <array>
#include <string_view>

#include "game_setup/game_setup.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "players/player_slots.h"
#include "net_records/net_player_table.h"
#include "net_transport/net_transport.h"
#include "players/player_record.h"
#include "rex/logging.h"
#include "image_constants.h"
#include "world_records/world_records.h"
#include "characters/characters.h"
#include "game_menus/player_records.h"
#include "matchmaking/net_player_objects.h"

using namespace tb;

namespace {

constexpr uint32_t kPlayerSlotName = 1276;  // first word: the profile's wide name
constexpr int32_t kOnlineMode = 4;

// One run of start values: a value repeated `count` times from `offset` on,
// one 32-bit field each. A float value names the image constant it copies.
struct Fill {
  // The offset is in bytes from the start of the record and the fields are 4 bytes apart: offset
  // 132 with count 5 fills 132, 136, 140, 144 and 148.
  uint32_t offset;
  // The kind decides how value is read. Marking an address as kInt would store the address itself
  // in the field.
  enum Kind : uint8_t { kInt, kFloat } kind;
  uint32_t value;  // the integer, or the image constant's address
  uint32_t count;
};

constexpr Fill I(uint32_t off, uint32_t v, uint32_t n = 1) { return {off, Fill::kInt, v, n}; }
constexpr Fill F(uint32_t off, uint32_t a, uint32_t n = 1) { return {off, Fill::kFloat, a, n}; }
constexpr uint32_t Ka = kConstA80, Kb = kConstAD8, M1 = 0xFFFFFFFFu;

// Written as runs; every run's offset follows the previous run's last field.
constexpr auto kStartValues = std::to_array<Fill>({
    I(128, 0), F(132, Ka, 5), F(152, Kb), F(156, Ka), F(160, Kb), F(164, Ka, 4), I(180, 0), F(184, Ka, 9),
    F(368, Ka, 8), I(400, 0), F(404, Ka), I(408, 0), F(412, Ka), I(416, 2), F(420, Ka, 2), I(428, 0), I(432, 1),
    I(468, 0, 4), F(484, Kb), F(488, Ka), F(492, Kb), F(496, Ka), F(500, Kb), F(504, Ka), F(508, kImageMinusOne, 2),
    I(524, 0, 4), I(540, 1, 2), I(548, 0), I(552, 1), I(556, 0, 2), I(564, 1), F(568, Ka), I(572, 0), I(576, M1),
    I(580, 1), F(584, Ka), I(588, 0), I(592, M1), F(596, Ka, 2), F(604, Kb), F(608, Ka), F(612, 0x82003AF0),
    F(616, 0x82003EC4), F(620, Ka), F(624, Kb), F(628, Ka, 4), F(644, Kb),
    F(652, Ka, 8), F(684, kImageMinusOne, 2), F(692, Ka, 3), I(704, 0),
    I(736, 0, 3), I(748, 1), I(752, 0), F(756, Ka, 2), F(764, 0x82003EC0), F(768, Ka), F(772, Kb), F(776, Ka, 3),
    F(788, Kb),
    I(800, 0, 2), F(808, Ka, 5), I(828, 0), I(832, 1), I(836, 0), F(840, Ka),
    I(1240, 0, 2), F(1248, Ka, 2), F(1256, kConst3CFC), F(1260, Ka, 2), F(1268, Kb), I(1272, 255, 3), F(1284, Ka),
    F(1288, kImageMinusOne, 2), I(1296, 255, 6), F(1320, Ka, 2),
    I(1348, 0), I(1352, 1), I(1356, 0, 2), I(1364, 2), I(1368, 0),
    I(1540, 1, 3), I(1552, 0), F(1556, 0x82003884), I(1560, 0), F(1564, Kb, 2), F(1572, Ka, 5), F(1592, Kb),
    F(1596, Ka), F(1600, Kb), F(1604, Ka, 6), F(1628, 0x82003888), F(1632, Ka), F(1636, 0x82003888),
    F(1640, Ka, 11), F(1684, Kb), F(1688, Ka, 2), F(1696, Kb), F(1700, Ka), F(1704, Kb), F(1708, Ka, 2),
    F(1716, Kb), F(1720, Ka), I(1724, 0),
    I(2312, 0, 6),
    F(4216, Kb, 2), I(4224, 0, 5),
    I(4248, 1), I(4252, 0), F(4256, Ka, 4), F(4272, kConst36F0), F(4276, Ka, 4), F(4292, kConst36F0),
    F(4296, Ka), F(4300, kConst386C), F(4304, Ka),
    I(4372, 0, 3),
    F(4388, Ka, 3), I(4400, 0), F(4404, Ka, 2), F(4412, kConst3688, 2), I(4420, M1), F(4424, 0x82003728),
    F(4428, 0x82003DE4), F(4432, Ka, 2), F(4440, kConstB88), F(4444, 0x82003EBC), F(4448, Kb),
    F(4452, 0x820030AC), F(4456, kConst30B0), F(4460, Kb, 4), I(4476, 0, 10), F(4516, Kb, 3), I(4528, 0x10000),
    F(4556, Ka, 2), F(4564, 0x82003728), F(4568, 0x82003DE4), I(4572, 0),
    I(4700, 0, 2), F(4708, Ka, 2), F(4716, kConst3688, 4), F(4732, 0x8200372C), I(4736, 0), I(4740, M1),
    I(4744, 0, 6),
    F(4892, Ka, 4), I(4908, 0), F(4912, Ka),
    I(8248, 7), F(8252, Kb), F(8256, Ka), I(8260, 0),
    I(8276, 7), I(8280, 0),
    I(8292, M1, 4),
    I(8316, 2), I(8320, 0),
    I(8368, 0, 2), I(8376, 1), F(8380, Kb, 2), I(8388, M1, 2), F(8396, Ka), I(8400, 0, 2),
    I(8412, 0), F(8416, Ka), I(8420, 0), I(8424, 1), I(8428, 0, 2),
    F(8512, Ka, 2),
});

// Units of a wide text up to its end, at most `limit` + 1 read.
uint32_t wide_length(const uint8_t* base, uint32_t text, uint32_t limit) {
  uint32_t n = 0;
  while (n <= limit && Load16(base, text + 2 * n) != 0) ++n;
  // A result of limit + 1 means that no end was found in the units read, so callers must compare
  // the length before copying.
  return n;
}

// The name fits the field (16 units with the end) or stays empty: the
// console library's bounded copies would trap on a name that does not fit,
// so its length is checked first.
void copy_wide_name(uint8_t* base, uint32_t record, uint32_t source) {
  const uint32_t field = record + kPlayerName;
  // A name that is too long is dropped, not shortened: 15 units and the end fill the field, while
  // 16 units leave it empty. A zero source is caught before anything is read from it.
  if (source == 0 || wide_length(base, source, kPlayerNameUnits) >= kPlayerNameUnits) {
    Store16(base, field, 0);
    return;
  }
  const uint32_t n = wide_length(base, source, kPlayerNameUnits);
  // The pass with i = n writes the end, at index 15 at the latest.
  for (uint32_t i = 0; i <= n; ++i) Store16(base, field + 2 * i, i < n ? Load16(base, source + 2 * i) : 0);
}

// At most 16 bytes of an 8-bit name, each byte one character.
void convert_narrow_name(uint8_t* base, uint32_t record, uint32_t source) {
  // There is no test for a zero source here, so the caller must have a real object before it adds
  // the name's offset.
  const uint32_t field = record + kPlayerName;
  uint32_t n = 0;
  while (n < kPlayerNameUnits && Load8(base, source + n) != 0) ++n;
  // Sixteen bytes without an end leave no unit for one, so the name becomes empty.
  if (n >= kPlayerNameUnits) {
    Store16(base, field, 0);
    return;
  }
  // Bytes are widened, not decoded: a character that takes two bytes in UTF-8 becomes two units.
  for (uint32_t i = 0; i <= n; ++i) Store16(base, field + 2 * i, i < n ? Load8(base, source + i) : 0);
}

// The source depends on the game: no name outside a network game, the net player's object in
// online mode, and the player's slot in the other modes.
void set_name(PPCContext& ctx, uint8_t* base, uint32_t index, uint32_t record) {
  if (slots::IsNetworkGame.Call(ctx, base) == 0) {
    Store16(base, record + kPlayerName, 0);
    return;
  }
  if (static_cast<int32_t>(static_cast<uint32_t>(slots::NetModeGet.Call(ctx, base))) == kOnlineMode) {
    const uint32_t object = slots::NetPlayerTeamQuery.Call(ctx, base, index);
    if (object != 0) {
      // The narrow name lies inside the object itself, so its address is the object plus an
      // offset.
      convert_narrow_name(base, record, object + kNetPlayerName);
      return;
    }
  } else {
    const uint32_t slot = slots::PlayerSlotByPlayer.Call(ctx, base, index);
    if (slot != 0) {
      // The slot holds the address of its name, so that word is loaded first. If it is 0, the name
      // is left empty.
      copy_wide_name(base, record, Load32(base, slot + kPlayerSlotName));
      return;
    }
  }
  // The default name is used only when the object or slot was not found. A name that was found but
  // did not fit has already returned with an empty field.
  copy_wide_name(base, record, kDefaultPlayerName);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(CreatePlayerRecord, uint32_t index) {
  // The index is unsigned, so a negative number passed in is refused here too, before it can reach
  // past the table.
  if (index >= kMaxLocalPlayers) {
    rex::GetLogger("game")->error("TBPLAYERS player record {} asked for, the table holds 4", index);
    return;
  }
  const uint32_t record = slots::PoolAllocRaw.Call(ctx, base, kPlayerRecordSize, static_cast<uint32_t>(1));
  // The word is stored before the test for failure. A failed allocation therefore leaves 0 in the
  // table, which loops such as the one in SetPlayerCharacterNetFlag skip.
  Store32(base, kPlayerRecords + 4 * index, record);
  if (record == 0) {
    rex::GetLogger("game")->error("TBPLAYERS no room in pool 1 for player record {}", index);
    return;
  }
  // Only the listed fields are written. The run at 184 ends with the field at 216 and the next
  // begins at 368, so the loop leaves 220 to 367 alone. The run at 4744 zeroes the inventory's
  // head, storage and capacity, so the list is empty until AllocPlayerInventory has run.
  for (const Fill& f : kStartValues) {
    // A float constant is copied as its raw 32 bits with no conversion, and is loaded once for the
    // whole run.
    const uint32_t v = f.kind == Fill::kInt ? f.value : Load32(base, f.value);
    for (uint32_t i = 0; i < f.count; ++i) Store32(base, record + f.offset + 4 * i, v);
  }
  // The fields below are set by name through the typed view, as the runs above write whole 32-bit
  // words only.
  auto& player = View<PlayerRecord>(base, record);
  player.start_bytes[0] = 255;
  player.start_bytes[1] = 255;
  player.start_bytes[2] = 255;
  player.start_bytes[3] = 0;
  player.start_byte4998 = 0;
  player.stance_lock = 0;
  player.view_width = 100;
  player.view_height = 100;
  player.view_left = 0;
  player.view_top = 0;
  // These 64 bytes fill 8448 to 8511, just before the last run of start values at 8512.
  for (uint32_t i = 0; i < 8; ++i) Store64(base, record + 8448 + 8 * i, Load64(base, kConst62EB0 + 8 * i));
  // The serial is taken only once the record exists, so a refused index or a failed allocation
  // uses up no number.
  const uint32_t serial = Load32(base, kNextPlayerSerial);
  Store32(base, record + kPlayerSerial, serial);
  Store32(base, kNextPlayerSerial, serial + 1);
  // The name comes last, after the fills, so none of them can write over it.
  set_name(ctx, base, index, record);
}

// The routine does not ask whether a network game is running; it marks the character of every
// player it can reach, so that choice is the caller's.
TB_GUEST_SIGNED_FUNCTION(SetPlayerCharacterNetFlag) {
  for (uint32_t n = 0; n < kMaxLocalPlayers; ++n) {
    const uint32_t player = PlayerRecordWord(base, n);
    if (player == 0) continue;
    // The path runs from record to body to owning character. Each link may be 0, which skips that
    // player and goes on to the next.
    const uint32_t position = View<PlayerRecord>(base, player).body_object.get();
    if (position == 0) continue;
    const uint32_t owner = View<PositionRecord>(base, position).owner;
    if (owner == 0) continue;
    // The OR keeps the character's other flags, and calling the routine again changes nothing
    // more.
    View<CharacterRecord>(base, owner).flags20 |= 0x20000000u;
  }
}
