// Hits on the current player: the damage scaled and taken by the armour
// first, knockback, rumble, the hurt sound, the facing and kill statistics,
// the kill notices of games of two or more players and the hit's message to
// the other consoles; hits another console reported; and the death step
// they share.
#include <cmath>

#include "active_objects/active_objects.h"
#include "core_matrix/matrix.h"
#include "game_setup/game_setup.h"
#include "game_items/hands.h"
#include "stage_words/stage_words.h"
#include "active_objects/upper_calls.h"
#include "tb_pch/slot_named.h"
#include "players/present_players.h"
#include "game_pads/pads.h"
#include "net_records/properties.h"
#include "net_records/net_player_table.h"
#include "net_transport/net_transport.h"
#include "net_transport/property_core.h"
#include "net_transport/net_objects.h"
#include "player_control/pad_control.h"
#include "player_control/player_control.h"
#include "player_control/player_frame.h"
#include "player_control/player_life.h"
#include "players/player_record.h"
#include "players/record_accessors.h"
#include "players/record_words.h"
#include "player_control/player_support_calls.h"
#include "rex/logging.h"
#include "game_audio/game_audio.h"
#include "player_control/player_view.h"
#include "player_control/kill_notices.h"
#include "image_constants.h"
#include "stage_objects/setup_records.h"
#include "player_control/upper_calls.h"
#include "player_control/inventory.h"
#include "player_control/player_hits.h"
#include "stage_objects/upper_calls.h"

namespace tb {
namespace {

using namespace life;

// Applies damage to whichever player is currently selected, on the console where the hit lands and
// on those that are told of it. PlayerTakeHit scales the damage, splits it into an armour loss and
// a health loss, and in a running network game sends those two losses on; PlayerTakeNetworkHit
// subtracts them as received. Both end a life through PlayerDeath, which refuses a player already
// dead. The routines share the current-player selection, so code that selects another player must
// restore the old one before going on. The hit tint timer links successive hits: negative means
// ready for a hit, zero means one was just taken.
struct HitCalls {
  PPCContext& ctx;
  uint8_t* base;
  bool running_net_game() {
    return slots::IsNetworkGame.Call(ctx, base) != 0 && slots::NetModeGet.Call(ctx, base) == kNetModeRunning;
  }
  uint32_t player() const { return CurrentPlayerAddress(base); }
  PlayerStatsRecord& stats() const { return View<PlayerStatsRecord>(base, Load32(base, kMissionStats)); }
  PlayerStatsRecord& stats_of(uint32_t index) const {
    return View<PlayerStatsRecord>(base, PlayerStatsRecordAt(index));
  }
};

// An index the attacker bookkeeping may act on: a present player. The stage
// tick passes -1 and an explosion a byte of its effect record, neither of
// which names one.
bool IsPresentPlayer(const uint8_t* base, int32_t index) {
  // The record address is asked for only after the range test, so -1 never reaches
  // PlayerRecordAddress as a huge unsigned index.
  return index >= 0 && index < static_cast<int32_t>(kMaxLocalPlayers) &&
         PlayerRecordAddress(base, static_cast<uint32_t>(index)) != 0;
}

// The death bookkeeping of a game of two or more players: notices, the kill
// matrix and its replicated copy.
void KillBookkeeping(HitCalls& c, int32_t attacker) {
  // The victim is the current player on entry. This index is kept because the attacker is selected
  // further down and the victim must be selected again afterwards.
  const uint32_t v = slots::GetCurrentPlayerIndex.Call(c.ctx, c.base);
  bool carrier = false;
  // Whether the victim was a carrier matters only in game type 3. Both ways of asking concern the
  // current player, so this has to run before the attacker is selected.
  if (slots::GetGameTypeIndex.Call(c.ctx, c.base) == 3) {
    if (slots::NetMultiplayerFlagGet.Call(c.ctx, c.base) == 0) {
      carrier = slots::PlayerHasItem19.Call(c.ctx, c.base) != 0;
    } else if (const uint32_t state = slots::FindNetPlayerStateForCurrentPlayer.Call(c.ctx, c.base); state != 0) {
      carrier = slots::PropertyValueByteEquals.Call(c.ctx, c.base, state + kNetStateCarrier, 1u) == 1;
    }
  }
  slots::PlayerObjectNetEvent.Call(c.ctx, c.base);
  // A self-inflicted death skips this notice. An attacker of -1 differs from every player index,
  // so a death without a killer still gets it.
  if (static_cast<int32_t>(v) != attacker) slots::DeathCountNotice.Call(c.ctx, c.base);
  if (!IsPresentPlayer(c.base, attacker)) return;

  const uint32_t a = static_cast<uint32_t>(attacker);
  // The notices below take no player argument and act on the current player, so the attacker is
  // selected for them.
  slots::SelectCurrentPlayer.Call(c.ctx, c.base, a);
  if (v == a) {
    slots::SelfKillNotice.Call(c.ctx, c.base);
  } else {
    slots::AnnouncePlayerEvent.Call(c.ctx, c.base);
    if (carrier) slots::CarrierKillCount.Call(c.ctx, c.base);
  }
  slots::SelectCurrentPlayer.Call(c.ctx, c.base, v);

  // Row is the attacker, column the victim: player 2 killing player 0 raises kills[0] in the
  // record of player 2. A self kill lands on the diagonal.
  be<int32_t>& kills = c.stats_of(a).kills[v];
  // In a network game the count rises here only for an attacker whose net value is non-zero. The
  // sum is done unsigned so that it wraps instead of overflowing a signed value.
  if (slots::NetMultiplayerFlagGet.Call(c.ctx, c.base) == 0 || slots::PlayerNetValue.Call(c.ctx, c.base, a) != 0)
    kills = static_cast<int32_t>(static_cast<uint32_t>(kills.get()) + 1);

  if (!c.running_net_game()) return;
  GuestFrame frame(c.ctx, kNetQueryRecordBytes);
  const uint32_t query = frame.locals();
  // The query record is cleared first, then its first word names the class to search for. The
  // object found is read back at offset 12, where zero ends the loop.
  for (uint32_t k = 0; k < kNetQueryRecordBytes; k += 4) Store32(c.base, query + k, 0);
  Store32(c.base, query, Load32(c.base, kPlayerStateClass));
  slots::NetObjectQueryFirst.Call(c.ctx, c.base, query, 0u, 0u, 2u);
  uint32_t found = 0;
  for (uint32_t object = Load32(c.base, query + 12); object != 0; object = Load32(c.base, query + 12)) {
    // The walk goes on after a match, so the last matching object would win if there were several.
    if (PlayerControlCallsUp().net_player_setting_get.Call(c.ctx, c.base, object) == a) found = object;
    slots::NetObjectQueryNext.Call(c.ctx, c.base, query);
  }
  // Only a local object is written. The victim selects the property, 52 bytes apart: victim 2 lies
  // 104 bytes past the first. The count is re-read from the matrix, so the replicated value equals
  // the stored one.
  if (found != 0 && slots::NetObjectIsLocal.Call(c.ctx, c.base, found) != 0)
    slots::PropertySetInt32.Call(c.ctx, c.base, found + kNetStateKillsOf + 52 * v, kills.get());
}

// Adds to the x and z components only; the middle component keeps its value.
void Knockback(PlayerRecord& pl, uint8_t* base, float x, float z) {
  const float k = ImageFloat(base, kImageTwo);
  pl.alternate_a[0] = pl.alternate_a[0] + x * k;
  pl.alternate_a[2] = pl.alternate_a[2] + z * k;
}

}  // namespace
}  // namespace tb

using namespace tb;
using namespace tb::life;

// The order of the tests matters: the menu arcs and the rumble come before most of the refusals,
// so a hit that costs nothing can still cause them. Past the refusals the steps are facing
// statistic, armour, health, death, knockback, timers, sound and message.
TB_GUEST_SIGNED_FUNCTION(PlayerTakeHit, float damage, float dir_x, float dir_z, int32_t attacker,
                         uint32_t armour_word) {
  const bool armour_first = armour_word != 0;
  HitCalls c{ctx, base};
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  const uint32_t player = c.player();
  auto& pl = View<PlayerRecord>(base, player);

  float d = damage * c.stats().damage_scale;
  // The arcs are rebuilt from the armour and health held before this hit, since the losses are
  // taken further down.
  if (pl.menu_state != 0) {
    // The watch menu's drawing stands with the menus, above the player's control.
    static const rex::GuestFunctionSlot& bar_mesh = SlotNamed("BuildMenuBarMesh");
    CallWithFloats(ctx, base, bar_mesh, {player + kMenuArmourArc, kMenuArcVertices, 1}, {pl.armour});
    CallWithFloats(ctx, base, bar_mesh,
                   {player + kMenuHealthArc, kMenuArcVertices, static_cast<uint32_t>(-1)}, {pl.health});
  }
  const bool several = slots::CountPlayers.Call(c.ctx, c.base) >= 2;
  // With two or more players, a pending game state change cancels the hit before rumble and
  // damage.
  if (several && (Load32(base, kGameStateChangeA) != 0 || Load32(base, kGameStateChangeB) != 0)) return;
  if (Load32(base, kAltControlMode) == 1) d = d * ImageFloat(base, kConst3264);
  const bool invulnerable = pl.start_byte4998 != 0;
  if (pl.death_state == 0 && !invulnerable) {
    const uint32_t user = slots::UserIndexForPlayer.Call(
        ctx, base, static_cast<uint32_t>(slots::GetCurrentPlayerIndex.Call(c.ctx, c.base)));
    slots::PadRumble.Call(ctx, base, static_cast<int32_t>(user), ImageFloat(base, kConst3264));
  }
  // Game type 4 replaces the damage by health and armour, each times its divisor. Health 1 with
  // divisor 8 and armour 0.5 with divisor 4 give 8 + 2 = 10, whatever damage came in.
  if (several && slots::GetGameTypeIndex.Call(c.ctx, c.base) == 4)
    d = pl.health_divisor * pl.health + pl.armour_divisor * pl.armour;

  if (invulnerable || pl.death_state != 0 || Load32(base, kAiLatchWordA) != 0) return;
  const float timer = pl.hit_tint_timer;
  // Hits of the same frame all count with two or more players; after that
  // the shown hit shields the player until its timer runs out.
  if (timer >= zero && (!several || timer != zero)) return;
  if (pl.menu_state == 5 || pl.menu_state == 12) return;

  // Stored only once the hit has been accepted, so a refused hit leaves the pair of the previous
  // one in place.
  pl.health_before = pl.health;
  pl.armour_before = pl.armour;
  const uint32_t v = slots::GetCurrentPlayerIndex.Call(c.ctx, c.base);
  if (several && IsPresentPlayer(base, attacker)) {
    slots::AngleOfVector2.Call(ctx, base, dir_x, dir_z);
    const float angle = FloatResult(ctx);
    // The hit direction is turned into degrees counted the other way round, to be comparable with
    // the yaw at offset 596 of the victim's record.
    const float r = ImageFloat(base, kFullTurnDegrees) - angle * ImageFloat(base, kRadiansToDegrees);
    const float yaw = LoadF32(base, PlayerRecordAddress(base, v) + 596);
    const float t = std::fabs(yaw - r);
    // Two thresholds are needed because angles wrap: a yaw of 359 and a direction of 1 are 2
    // degrees apart but differ by 358. The hit is counted for the attacker even if the armour then
    // absorbs it.
    if (t < ImageFloat(base, kConst30A0) || t > ImageFloat(base, kFacingHigh)) {
      auto& s = c.stats_of(static_cast<uint32_t>(attacker));
      s.facing_hits = s.facing_hits + 1;
    }
  }

  float armour_loss = zero, health_loss = zero;
  bool armour_took_all = false;
  if (armour_first) {
    const float armour = pl.armour, divisor = pl.armour_divisor;
    // The armour covers the whole hit if armour times divisor reaches the damage. With armour 0.8,
    // divisor 4 and damage 2, 3.2 is enough: the loss is 2 / 4 = 0.5 and 0.3 remains. An exact
    // match also counts, leaving armour at zero and health untouched.
    if (divisor * armour >= d) {
      armour_loss = d / divisor;
      pl.armour = armour - armour_loss;
      armour_took_all = true;
    } else {
      armour_loss = armour;
      pl.armour = zero;
      // Spent armour also loses its divisor, which goes back to one.
      pl.armour_divisor = one;
      d = d - armour / divisor;
    }
  }
  if (!armour_took_all) {
    // The divisor turns damage into health units: damage 2 with divisor 8 costs 0.25.
    health_loss = d / pl.health_divisor;
    pl.health = pl.health - health_loss;
    // Written as a negated comparison so that a health that is not a number also counts as dead.
    if (!(pl.health > zero)) {
      // The bookkeeping selects the attacker for a while but ends with the victim selected, which
      // PlayerDeath relies on.
      if (several) KillBookkeeping(c, attacker);
      TB_CALL(PlayerDeath);
    }
  }

  // The push happens only if no hit was showing. Further hits accepted in the same frame find the
  // timer at zero and add damage without another push, so this test must precede the reset below.
  if (pl.hit_tint_timer < zero) {
    // In a network game a player whose net value is zero is not pushed here; PlayerTakeNetworkHit
    // pushes where that value is non-zero.
    const bool remote = slots::CurrentPlayerNetValue.Call(c.ctx, c.base) == 0 &&
                        slots::IsNetworkGame.Call(c.ctx, c.base) != 0 && slots::NetModeGet.Call(c.ctx, c.base) != 0;
    if (!remote) Knockback(pl, base, dir_x, dir_z);
  }
  pl.hit_tint_timer = zero;
  pl.hit_display_timer = zero;

  if (slots::PauseWord.Call(c.ctx, c.base) == 0) {
    ActiveObjectsCallsUp().sound_at_current_player.Call(ctx, base, Load32(base, kAudioEngineRecordWord), kHurtSound, 0u,
                                                        Load32(base, kEffectsBankWord), kHitSourceName, kHurtSoundLine);
  }

  if (c.running_net_game()) {
    // A hit without a present attacker, such as -1 from the stage tick, is sent with zero as its
    // attacker.
    const uint32_t from = IsPresentPlayer(base, attacker)
                              ? slots::FindNetPlayerStateForPlayer.Call(c.ctx, c.base, static_cast<uint32_t>(attacker))
                              : 0;
    const uint32_t to = slots::FindNetPlayerStateForCurrentPlayer.Call(c.ctx, c.base);
    const uint32_t died = pl.health > zero ? 0 : 1;
    // The message carries the losses in health and armour units, not the raw damage, so the
    // receiver needs neither the divisors nor the damage scale.
    PlayerControlCallsUp().player_hit_send.Call(
        ctx, base, {.attacker = from, .victim = to, .final_hit = died, .health_loss = health_loss, .armour_loss = armour_loss});
  }
}

// Acts on the current player and works once per life: a second call finds death_state set and
// returns before touching statistics or saved positions.
TB_GUEST_SIGNED_FUNCTION(PlayerDeath) {
  HitCalls c{ctx, base};
  const uint32_t player = c.player();
  auto& pl = View<PlayerRecord>(base, player);
  if (pl.start_byte4998 != 0 || pl.death_state != 0) return;
  if (pl.menu_state != 0) slots::MenuStateStep.Call(c.ctx, c.base, 1u, 0u);
  Store32(base, kPlayerDiedFlag, 1);
  pl.death_state = 1;
  // Copies a run of bytes that begins at floor_triangle, not that one field. The fields behind it
  // in PlayerRecord must keep their order and sizes for the copy to stay right.
  std::memmove(pl.saved_position_block, &pl.floor_triangle, kPlayerPositionBlockBytes);
  pl.death_yaw = pl.yaw;
  pl.death_pitch = pl.pitch;
  if (Load32(base, kAltControlRecord) != 0) Store32(base, kAltDeathWord, 1);
  slots::HandStartAction.Call(c.ctx, c.base, 1u, 0u);
  slots::HandStartAction.Call(c.ctx, c.base, 0u, 0u);

  PlayerStatsRecord& s = c.stats();
  const int32_t stamp = static_cast<int32_t>(Load32(base, tb::kFrameStamp));
  // Subtracting unsigned keeps the length right when the stamp wraps: from 0x7FFFFFF0 to
  // 0x80000010 gives 32.
  const int32_t life = static_cast<int32_t>(static_cast<uint32_t>(stamp) - static_cast<uint32_t>(pl.life_start.get()));
  if (life < s.shortest_life) s.shortest_life = life;
  pl.life_start = stamp;

  if (!c.running_net_game()) return;
  const uint32_t state = slots::FindNetPlayerStateForCurrentPlayer.Call(c.ctx, c.base);
  if (state == 0) return;
  Store8(base, state + kNetStateDead, 1);
  const uint32_t type = slots::GetGameTypeIndex.Call(c.ctx, c.base);
  if (slots::NetSessionActiveGet.Call(c.ctx, c.base) != 0 && (type == 2 || type == 3)) {
    // For types 2 and 3 in an active session, the local statistic and the replicated byte are
    // cleared together so that they agree.
    s.holds_item = 0;
    slots::PropertySetInt8.Call(c.ctx, c.base, Load32(base, state + kNetStateRecord) + 120, 0u);
  }
}

// The first four positions carry nothing the routine reads; the died flag is
// the low byte of its register.
TB_GUEST_SIGNED_FUNCTION(PlayerTakeNetworkHit, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t victim_word,
                         uint32_t died_word, float health_loss, float armour_loss, float dir_x, float dir_z) {
  const int32_t victim = static_cast<int32_t>(victim_word);
  // Only the low byte counts: 0x100 reads as not died, 0x101 as died.
  const bool died = (died_word & 0xFF) != 0;
  HitCalls c{ctx, base};
  if (!c.running_net_game()) return;
  // The message comes from another console: it may only name a present
  // player and lose it health and armour, never give them back or poison
  // them.
  if (!IsPresentPlayer(base, victim) || !std::isfinite(health_loss) || !std::isfinite(armour_loss) ||
      health_loss < 0.0f || armour_loss < 0.0f) {
    rex::GetLogger("player")->warn("Network hit refused: player {} with losses {} and {}", victim, health_loss,
                                   armour_loss);
    return;
  }
  const float zero = ImageFloat(base, kConstA80);
  // Taken after all refusals, so the early returns above need no restore. Every path from here on
  // reaches the final selection.
  const uint32_t saved = slots::GetCurrentPlayerIndex.Call(c.ctx, c.base);
  slots::SelectCurrentPlayer.Call(c.ctx, c.base, static_cast<uint32_t>(victim));
  const uint32_t player = c.player();
  auto& pl = View<PlayerRecord>(base, player);
  pl.armour_before = pl.armour;
  pl.health_before = pl.health;
  // The sender decides whether the player died. Without the flag the losses are just subtracted
  // and PlayerDeath is not called, whatever health results.
  if (!died) {
    pl.health = pl.health - health_loss;
    pl.armour = pl.armour - armour_loss;
  } else {
    // A final hit ignores the sent losses and sets both values to zero, so a difference between
    // the consoles' values cannot leave the player with health.
    pl.health = zero;
    pl.armour = zero;
    TB_CALL(PlayerDeath);
    slots::PlayerObjectNetEvent.Call(c.ctx, c.base);
  }
  // The direction is checked here and not with the losses above: a direction that is not finite
  // costs only the push, while the damage still counts.
  if (pl.hit_tint_timer < zero && slots::CurrentPlayerNetValue.Call(c.ctx, c.base) != 0 && std::isfinite(dir_x) &&
      std::isfinite(dir_z))
    Knockback(pl, base, dir_x, dir_z);
  pl.hit_tint_timer = zero;
  pl.hit_display_timer = zero;
  PlayerControlCallsUp().network_hit_sound.Call(ctx, base, Load32(base, kAudioEngineRecordWord), kHurtSound, 0u,
                                                Load32(base, kEffectsBankWord), kHitSourceName, kNetHurtSoundLine);
  slots::SelectCurrentPlayer.Call(c.ctx, c.base, saved);
}

// Calls the getter found at offset 24 of the table that the property's first word points to. The
// property address must be valid; KillBookkeeping checks its state for zero before adding the
// offset. Only low bytes are compared, so a value of 0x101 equals 1.
TB_GUEST_SIGNED_FUNCTION(PropertyValueByteEquals, uint32_t property, uint32_t value) {
  const uint32_t getter = Load32(base, Load32(base, property) + 24);
  const uint32_t result = CallGuestAddress(ctx, base, getter, {property});
  return (result & 0xFF) == (value & 0xFF) ? 1 : 0;
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_player_take_hit{tb::StageObjectsCallsUp().player_take_hit, tb::slots::PlayerTakeHit};
}  // namespace
