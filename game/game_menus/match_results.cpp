// The end of a match: every player into the results page, the seventeen
// awards from the players' statistics with their two texts, and each
// player's score for the game type.
#include <cmath>

#include "core_random/core_random.h"
#include "game_menus/front_end_lobby_calls.h"
#include "game_setup/game_setup.h"
#include "game_audio/game_audio.h"
#include "stage_words/stage_words.h"
#include "game_menus/game_menus.h"
#include "game_menus/pause_menu.h"
#include "stage_objects/player_items.h"
#include "players/item_lists.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "game_pads/pads.h"
#include "player_control/player_life.h"
#include "players/player_record.h"
#include "player_control/player_view.h"
#include "player_control/player_hud.h"
#include "player_support/player_support.h"
#include "render_text/render_text.h"
#include "image_constants.h"
#include "tb_pch/signed_words.h"

using namespace tb;

namespace {

// Closes a match. GameStateTransition starts the results music, sets the pause words, opens the
// results row for the players and fills one summary each on the guest stack; the award table is
// then run across those summaries, placement awards are added, and each player's award bits become
// at most two texts. The index routines that pick winners take their values in guest registers and
// draw random numbers on ties, so changing the order of rows or calls changes later draws.
// PlayerScore is separate and computes its result from the statistics records.
constexpr uint32_t kSummarySize = 56;
constexpr uint32_t kAwardCount = 17, kPlacementAwardFirst = 14;
constexpr uint32_t kResultsMusic = 44;
constexpr uint32_t kResultsCountdownStart = 90;
constexpr uint32_t kStatKills = 36, kStatPlacement = 88, kStatTicks = 96, kStatPlace = 104, kStatTeam = 105;

// One player's summary on the guest stack.
struct MatchSummary {
  // The award table reads these fields by byte offset, for example self_kills at 16, rate at 36
  // and word80 at 52. Swapping two fields of equal size passes the assertion below yet gives
  // awards for the wrong statistic.
  be<int32_t> counter0, counter1, kills, times_killed, self_kills;
  be<float> kills_per_counter, kills_per_death;
  be<int32_t> word60, word52;
  be<float> rate, float64;
  be<uint32_t> awards;
  be<int32_t> word76, word80;
};
static_assert(sizeof(MatchSummary) == kSummarySize && offsetof(MatchSummary, awards) == 44);

// The counts form one row per killer with four bytes per victim, so victim 2 is at 36 + 8 = 44.
// Both indices must stay below 4: victim 4 would land on offset 52, which fill_summary reads as
// another statistic. Equal indices give the player's kills of themselves.
int32_t kills_of(const uint8_t* base, uint32_t killer, uint32_t victim) {
  return LoadS32(base, PlayerStatsRecordAt(killer) + kStatKills + 4 * victim);
}
// Sums of counts wrap at 32 bits, as the guest's adds do.
uint32_t wrapped(int32_t v) { return static_cast<uint32_t>(v); }

// The match's player count, asked again at every step as the game does;
// the sums never pass the four statistics records.
template <typename Body>
void over_match_players(PPCContext& ctx, uint8_t* base, Body body) {
  // The count is compared as signed, so zero or a negative count runs the body not even once.
  for (uint32_t j = 0; j < kMaxLocalPlayers; ++j) {
    if (static_cast<int32_t>(static_cast<uint32_t>(slots::GetMatchPlayerCount.Call(ctx,
                                                                                   base))) <= static_cast<int32_t>(j)) break;
    body(j);
  }
}

void fill_summary(PPCContext& ctx, uint8_t* base, MatchSummary& s, uint32_t i, int32_t stamp) {
  const uint32_t st = PlayerStatsRecordAt(i);
  // GetStatisticCounter is given no player index; the caller selects player i as the current
  // player before coming here.
  s.counter0 = static_cast<int32_t>(slots::GetStatisticCounter.Call(ctx, base, 0u));
  s.counter1 = static_cast<int32_t>(slots::GetStatisticCounter.Call(ctx, base, 1u));
  uint32_t kill_sum = 0, killed_sum = 0;
  // Self kills are left out of kills but stay in the deaths, because the second sum does not skip
  // j == i. Five kills of others, four deaths to others and one self kill give kills 5 and
  // times_killed 5.
  over_match_players(ctx, base, [&](uint32_t j) {
    if (j != i) kill_sum += wrapped(kills_of(base, i, j));
  });
  over_match_players(ctx, base, [&](uint32_t j) { killed_sum += wrapped(kills_of(base, j, i)); });
  const int32_t kills = static_cast<int32_t>(kill_sum), killed = static_cast<int32_t>(killed_sum);
  s.kills = kills;
  s.times_killed = killed;
  s.self_kills = kills_of(base, i, i);
  const float k0 = ImageFloat(base, kConstAD8), k1 = ImageFloat(base, kConstB80);
  const float scaled = static_cast<float>(kills) * k1;
  // k0 is added to both divisors so that a counter or death count of zero does not by itself make
  // the divisor zero.
  s.kills_per_counter = scaled / (static_cast<float>(s.counter0) + k0);
  s.kills_per_death = scaled / (static_cast<float>(killed) + k0);
  s.word60 = LoadS32(base, st + 60);
  s.word52 = LoadS32(base, st + 52);
  // The added 1 keeps the time from being zero when the stamp is 0.
  const float time = static_cast<float>(stamp + 1) * ImageFloat(base, kMatchTimeScale);
  const auto& stats = View<PlayerStatsRecord>(base, st);
  s.rate = (stats.float_56 * ImageFloat(base, kConst16114)) / time;
  s.float64 = stats.float_64;
  s.awards = 0;
  s.word76 = LoadS32(base, st + 76);
  s.word80 = LoadS32(base, st + 80);
}

enum class Pick { kLargestInt, kSmallestInt, kLargestFloat, kSmallestFloat };
enum class Test { kAboveZero, kAtMost99, kNotAbove, kAbove, kAlways, kAboveZeroWithout10 };
// constant holds the guest address of an image float, not the value itself; it is 0 in the rows
// whose test does not use it.
struct AwardRow {
  uint32_t field;  // offset in the summary
  Pick pick;
  Test test;
  uint32_t constant;  // the float compared with, for kNotAbove and kAbove
};
// A row's index is its award bit and also selects its text, so rows cannot be reordered. These
// rows fill bits 0 to 13 and the placements take 14 to 16. Row 11 must come after row 10, since
// its test looks at whether bit 10 was already given.
constexpr AwardRow kAwardRows[] = {
    {16, Pick::kLargestInt, Test::kAboveZero, 0},          {0, Pick::kSmallestInt, Test::kAtMost99, 0},
    {40, Pick::kSmallestFloat, Test::kNotAbove, kImageTwo}, {40, Pick::kLargestFloat, Test::kAbove, kImageBoxPadWidth},
    {4, Pick::kLargestInt, Test::kAboveZero, 0},           {20, Pick::kLargestFloat, Test::kAbove, kConstA80},
    {24, Pick::kLargestFloat, Test::kAbove, kConstAD8},     {24, Pick::kSmallestFloat, Test::kAlways, 0},
    {32, Pick::kSmallestInt, Test::kAlways, 0},            {36, Pick::kLargestFloat, Test::kAbove, kConstB88},
    {28, Pick::kSmallestInt, Test::kAlways, 0},            {28, Pick::kLargestInt, Test::kAboveZeroWithout10, 0},
    {52, Pick::kSmallestInt, Test::kAboveZero, 0},         {48, Pick::kLargestInt, Test::kAboveZero, 0},
};

uint32_t winner(PPCContext& ctx, uint8_t* base, const AwardRow& row, uint32_t summaries, uint32_t n) {
  const bool floats = row.pick == Pick::kLargestFloat || row.pick == Pick::kSmallestFloat;
  // Slots past the player count stay 0. The index routines compare the second value even for one
  // player, so a smallest pick over 7 and an unused 0 returns index 1; the caller drops that
  // because it is not below the player count.
  uint32_t v[4] = {};
  for (uint32_t i = 0; i < n && i < 4; ++i) v[i] = Load32(base, summaries + kSummarySize * i + row.field);
  if (floats) {
    // The float routines take their values in f1 to f4, so the raw words are reinterpreted as
    // floats and widened; the integer routines get theirs in registers after the count.
    for (uint32_t i = 0; i < 4; ++i) {
      float f;
      std::memcpy(&f, &v[i], sizeof f);
      ctx.fpr(1 + i).f64 = f;
    }
    return CallGuest(ctx, base, row.pick == Pick::kLargestFloat ? slots::IndexOfLargestFloat : slots::IndexOfSmallestFloat,
                     {n});
  }
  return CallGuest(ctx, base, row.pick == Pick::kLargestInt ? slots::PickHighestOfFour : slots::IndexOfSmallestInt,
                   {n, v[0], v[1], v[2], v[3]});
}

// raw is the winner's field as stored, read as an integer or as float bits depending on the test.
// If the test fails nobody gets the award, as no runner-up is tried.
bool award_holds(const uint8_t* base, const AwardRow& row, const MatchSummary& s, uint32_t raw) {
  const int32_t iv = static_cast<int32_t>(raw);
  float fv;
  std::memcpy(&fv, &raw, sizeof fv);
  switch (row.test) {
    case Test::kAboveZero: return iv > 0;
    case Test::kAtMost99: return iv <= 99;
    // Written as a negated comparison, so a value that is not a number passes here, while it fails
    // kAbove.
    case Test::kNotAbove: return !(fv > ImageFloat(base, row.constant));
    case Test::kAbove: return fv > ImageFloat(base, row.constant);
    case Test::kAlways: return true;
    // Rows 10 and 11 pick the smallest and the largest of the same field. When equal values let
    // one player win both, only bit 10 is given.
    case Test::kAboveZeroWithout10: return iv > 0 && (s.awards & (1u << 10)) == 0;
  }
  return false;
}

uint32_t award_draw(PPCContext& ctx, uint8_t* base) { return RandomWord32(ctx, base) % kAwardCount; }

uint32_t award_text(PPCContext& ctx, uint8_t* base, uint32_t bit) {
  return slots::TextById.Call(ctx, base, Load16(base, kAwardTextTable + 2 * bit));
}

// Bit 16 is tried first without a draw; after that, random bits are tried until one is set. With
// bits 3 and 16 set, the first text is award 16, one draw is dropped, and draws then repeat until
// 3 comes up as the second text. Further awards keep their bits but get no text.
void give_texts(PPCContext& ctx, uint8_t* base, MatchSummary& s, PauseMenuFields& p) {
  uint32_t flags = s.awards;
  uint32_t b = kAwardCount - 1;
  for (;;) {
    if (flags & (1u << b)) {
      flags &= ~(1u << b);
      p.award_text[0] = award_text(ctx, base, b);
      break;
    }
    // Ends the search for a player with no awards. Draws reach only bits 0 to 16, so a set bit
    // above those would keep this loop running forever.
    if (flags == 0) break;
    b = award_draw(ctx, base);
  }
  award_draw(ctx, base);  // a draw the game makes and drops
  // The first award's bit is already cleared here, so the second text cannot come from the same
  // award.
  s.awards = flags;
  while (s.awards != 0) {
    b = award_draw(ctx, base);
    if (s.awards & (1u << b)) {
      s.awards = s.awards & ~(1u << b);
      p.award_text[1] = award_text(ctx, base, b);
      break;
    }
  }
}

// The tie rule of the four index routines: player 0 first, a later player
// takes the place when better, or on a tie when the second draw is odd.
template <typename T, typename Better>
uint32_t index_of_best(PPCContext& ctx, uint8_t* base, int32_t n, const T (&v)[4], Better better) {
  uint32_t best = 0;
  for (uint32_t i = 1; i < 4; ++i) {
    if (i >= 2 && n <= static_cast<int32_t>(i)) break;
    // A float that is not a number fails both comparisons: it never takes the place, and when
    // player 0 holds it, nobody displaces it.
    if (better(v[i], v[best])) {
      best = i;
    } else if (v[i] == v[best]) {
      slots::RandomInt.Call(ctx, base);
      if (slots::RandomInt.Call(ctx, base) & 1) best = i;
    }
  }
  return best;
}

template <typename Better>
void float_index(PPCContext& ctx, uint8_t* base, Better better) {
  // The values are copied out before any draw, since the calls to RandomInt may change the
  // argument registers. Narrowing to float makes ties count at single precision.
  const float v[4] = {static_cast<float>(ctx.f1.f64), static_cast<float>(ctx.f2.f64), static_cast<float>(ctx.f3.f64),
                      static_cast<float>(ctx.f4.f64)};
  ctx.r3.u64 = index_of_best(ctx, base, ctx.r3.s32, v, better);
}

}  // namespace

TB_GUEST_FUNCTION(IndexOfSmallestInt) {
  const int32_t v[4] = {ctx.r4.s32, ctx.r5.s32, ctx.r6.s32, ctx.r7.s32};
  ctx.r3.u64 = index_of_best(ctx, base, ctx.r3.s32, v, [](int32_t a, int32_t b) { return a < b; });
}
TB_GUEST_FUNCTION(IndexOfLargestFloat) {
  float_index(ctx, base, [](float a, float b) { return a > b; });
}
TB_GUEST_FUNCTION(IndexOfSmallestFloat) {
  float_index(ctx, base, [](float a, float b) { return a < b; });
}

TB_GUEST_SIGNED_FUNCTION(GameStateTransition) {
  const uint32_t n = slots::CountPlayers.Call(ctx, base);
  // Read once before the player loop, so all rates are divided by the same time.
  const int32_t stamp = static_cast<int32_t>(slots::GetFrameStamp.Call(ctx, base));
  slots::SetMusicState.Call(ctx, base, 0u);
  Store32(base, kMusicSlotWords, 0);
  slots::PlayMusicCue.Call(ctx, base, 0u, static_cast<int32_t>(kResultsMusic));
  slots::SetPauseWord.Call(ctx, base, 1u);
  Store32(base, kGamePausedWord, 1);
  Store32(base, life::kGameStateChangeB, kResultsCountdownStart);
  Store32(base, kBlinkSlow, 1);
  Store32(base, kBlinkSlowTicks, 20);
  Store32(base, kBlinkFast, 0);
  Store32(base, kBlinkFastTicks, 0);
  // The loop below changes the current player, so the index is kept here and selected again once
  // the summaries are filled.
  const uint32_t saved = slots::GetCurrentPlayerIndex.Call(ctx, base);
  const uint32_t players = std::min<uint32_t>(n, kMaxLocalPlayers);
  // Four summaries take 224 bytes; the two extra words at 224 and 228 are the output addresses for
  // MostUsedItemPair.
  GuestFrame frame(ctx, kSummarySize * kMaxLocalPlayers + 8);
  const uint32_t summaries = frame.locals(), pair = summaries + kSummarySize * kMaxLocalPlayers;
  for (uint32_t k = 0; k < kSummarySize * kMaxLocalPlayers; k += 4) Store32(base, summaries + k, 0);
  for (uint32_t i = 0; i < players; ++i) {
    slots::SelectCurrentPlayer.Call(ctx, base, i);
    auto& p = PauseFields(base, CurrentPlayerAddress(base));
    p.open = 1;
    p.cursor = 3;
    p.row = kResultsRow;
    p.award_text[0] = 0;
    p.award_text[1] = 0;
    slots::MostUsedItemPair.Call(ctx, base, pair, pair + 4);
    slots::RecordPlayerItemPair.Call(ctx, base, Load32(base, pair), Load32(base, pair + 4));
    fill_summary(ctx, base, View<MatchSummary>(base, summaries + kSummarySize * i), i, stamp);
  }
  slots::SelectCurrentPlayer.Call(ctx, base, saved);
  // All summaries must be filled before this loop, because each row compares one field across the
  // players.
  for (uint32_t bit = 0; bit < sizeof kAwardRows / sizeof kAwardRows[0]; ++bit) {
    const AwardRow& row = kAwardRows[bit];
    const uint32_t w = winner(ctx, base, row, summaries, n);
    if (w >= players) continue;
    auto& s = View<MatchSummary>(base, summaries + kSummarySize * w);
    if (award_holds(base, row, s, Load32(base, summaries + kSummarySize * w + row.field))) s.awards = s.awards | (1u << bit);
  }
  for (uint32_t i = 0; i < players; ++i) {
    auto& s = View<MatchSummary>(base, summaries + kSummarySize * i);
    const int32_t place = LoadS32(base, PlayerStatsRecordAt(i) + kStatPlacement);
    // Places 2, 3 and 4 set bits 14, 15 and 16, and first place sets none. As give_texts starts
    // from bit 16, fourth place always supplies that player's first text.
    if (place >= 2 && place <= 4) s.awards = s.awards | (1u << (kPlacementAwardFirst + place - 2));
  }
  for (uint32_t i = 0; i < players; ++i) {
    const uint32_t record = PlayerRecordAddress(base, i);
    // A player without a record gets no texts and uses up no random draws.
    if (record == 0) continue;
    give_texts(ctx, base, View<MatchSummary>(base, summaries + kSummarySize * i), PauseFields(base, record));
  }
}

TB_GUEST_SIGNED_FUNCTION(PlayerScore, uint32_t p) {
  const uint32_t n = std::min<uint32_t>(slots::CountPlayers.Call(ctx, base), kMaxLocalPlayers);
  const uint32_t type = slots::GetGameTypeIndex.Call(ctx, base);
  uint32_t score = 0;
  if (p >= kMaxLocalPlayers) {
    return 0;
  }
  switch (type) {
    case 0: case 3: case 4:
      for (uint32_t j = 0; j < n; ++j)
        if (j != p) score += wrapped(kills_of(base, p, j));
      score -= wrapped(kills_of(base, p, p));
      // With three players, 4 and 1 kills of the others, 2 self kills and 3 in the word at 32, the
      // score is 5 - 2 + 1 * 3 = 6. With two players the last term vanishes; with one, n - 2 wraps
      // to -1 and the word is subtracted.
      score += (n - 2) * wrapped(LoadS32(base, PlayerStatsRecordAt(p) + 32));
      break;
    // Place byte 1 scores 3 and place byte 4 scores 0, so a lower place ranks higher.
    case 1: score = 4u - Load8(base, PlayerStatsRecordAt(p) + kStatPlace); break;
    case 2: score = Load32(base, PlayerStatsRecordAt(p) + kStatTicks); break;
    case 5: case 6: {
      const uint8_t team = Load8(base, PlayerStatsRecordAt(p) + kStatTeam);
      // Sums the whole team, so teammates get the same score. Kills of the own team, self kills
      // included, count against it: eight kills of opponents, one of a teammate and one self kill
      // give 8 - 2 = 6.
      for (uint32_t j = 0; j < n; ++j) {
        if (Load8(base, PlayerStatsRecordAt(j) + kStatTeam) != team) continue;
        for (uint32_t k = 0; k < n; ++k) {
          const uint32_t k_kills = wrapped(kills_of(base, j, k));
          score += Load8(base, PlayerStatsRecordAt(k) + kStatTeam) == team ? 0u - k_kills : k_kills;
        }
      }
      break;
    }
    default: break;
  }
  return score;
}
