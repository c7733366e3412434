// The game-type item steps: one holder at a time, hold times counted on the
// host and published at most once a second, finishing places given once,
// a remote holder's death and the drop of its item once its player is gone.
#include <cmath>
#include <limits>

#include "active_objects/active_objects.h"
#include "active_objects/room_lists.h"
#include "active_objects/world_list.h"
#include "front_end_setup/front_end_setup.h"
#include "game/lobby_control/lobby_cycle_bench.h"
#include "game_items/hands.h"
#include "stage_words/stage_words.h"
#include "players/present_players.h"
#include "net_records/net_player_table.h"
#include "net_transport/net_transport.h"
#include "player_control/player_control.h"
#include "players/player_record.h"
#include "players/item_lists.h"
#include "player_control/inventory.h"
#include "player_control/inventory_sets.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/item_list_pages.h"
#include "matchmaking/net_player_objects.h"
#include "net_replication/thing_presence.h"
#include "net_session/object_events.h"
#include "stage_objects/object_records.h"

namespace tb::test {
namespace {

// Player j's record lies at this address plus 0x2000 * j, so player 1's is at 0x5F402000. SetUp
// writes these addresses into each console's record table for players 0 and 1 only; a test that
// needs a third player's record has to add its entry.
constexpr uint32_t kItemRecords = 0x5F400000;

// Runs the item steps on a host and a client with the player, sound, hand and network routines
// doubled. The doubles read the members below at each call, so a test can change the game type,
// the current player or who is present between two steps. The outcome is read from guest memory
// (stats records and properties) and from the recorders.
class GameTypeItemsTest : public LobbyCycleBench {
 protected:
  void SetUp() override {
    // Comes first because the stores further down need the consoles' memory to exist.
    StartCycle(2);
    Double(slots::CurrentStage, [](PPCContext& c, uint8_t*) { c.r3.u64 = 3; });
    Double(slots::GetGameTypeIndex, [this](PPCContext& c, uint8_t*) { c.r3.u64 = game_type_; });
    Double(slots::GetCurrentPlayerIndex, [this](PPCContext& c, uint8_t*) { c.r3.u64 = current_; });
    // Together with the double above, this keeps the current player in current_. A step that
    // selects another player and forgets to put the old one back leaves a changed current_ behind.
    Double(slots::SelectCurrentPlayer, [this](PPCContext& c, uint8_t*) { current_ = c.r3.u32; });
    Double(slots::CountPlayers, [](PPCContext& c, uint8_t*) { c.r3.u64 = 2; });
    // A zero in present_ is how a test says that the player is gone. The mask keeps the index
    // within the four entries.
    team_ = &Double(slots::NetPlayerTeamQuery, [this](PPCContext& c, uint8_t*) { c.r3.u64 = present_[c.r3.u32 & 3]; });
    drop_ = &Double(slots::ApplyRemoteObjectEvent);
    send_ = &Double(slots::NetEventSendA);
    death_ = &Double(slots::PlayerDeath);
    // By default nobody has either item, the hands read 0 and the active list is empty. Tests that
    // need another answer double the slot again.
    for (auto* s : SlotList{&slots::PlayerHasItem19, &slots::PlayerHasItem88Free, &slots::ActiveListTail, &slots::LookupEntryText,
                    &slots::GiveInventoryItem, &slots::PlayerHandWord})
      Double(*s, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    sound_ = &Double(slots::PlayItemSound);
    Double(slots::HandStartAction);
    for (int i : {kHost, kClient}) {
      // Powers of two keep the expected products exact: 1.5 seconds x 2 gives a hold value of 3,
      // and 3 x 0.5 x 1 gives 1.5, which is cut to 1.
      StoreF32(B(i), kHoldDisplayScale, 1.0f);
      StoreF32(B(i), kHoldRebuildScale, 0.5f);
      StoreF32(B(i), kHoldPublishScale, 2.0f);
      for (uint32_t j = 0; j < 2; ++j) Store32(B(i), kPlayerRecords + 4 * j, kItemRecords + 0x2000 * j);
    }
  }
  uint8_t Stat(int i, uint32_t player, uint32_t at) { return Load8(B(i), kPlayerStatsRecords + kPlayerStatsRecordSize * player + at); }
  void SetStat(int i, uint32_t player, uint32_t at, uint8_t v) {
    Store8(B(i), kPlayerStatsRecords + kPlayerStatsRecordSize * player + at, v);
  }
  // The holder flag is reached in two steps: the player object names its holder object, and the
  // property inside that one keeps its value in place.
  uint32_t Holder(int i, uint32_t o) { return FakeValue(B(i), Load32(B(i), o + kNetPlayerHolderObject) + kHolderProperty); }
  // Unlike the holder flag, this is one of the lobby's real properties, so it is read through its
  // class and shows what was really published.
  uint32_t HoldProperty(int i, uint32_t player) {
    return Value(i, Lobby(i) + kHoldTimeProperties + kLobbyPropertyStride * player);
  }
  uint32_t game_type_ = 3, current_ = 0;
  uint32_t present_[4] = {1, 1, 1, 1};
  CallRecorder *sound_ = nullptr, *team_ = nullptr, *drop_ = nullptr, *send_ = nullptr, *death_ = nullptr;
};

// Both players differ from their copies (5 against 0) in the same step, so only the one-holder
// rule can keep the second from getting the item. The later steps cover a holder that already has
// it and the client's side.
TEST_F(GameTypeItemsTest, GameType3HandsTheItemToTheFirstChangedPlayerOnly) {
  const uint32_t a = AddPlayer(kHost, 0, true), b = AddPlayer(kHost, 1, false);
  for (uint32_t o : {a, b}) SetFakeValue(B(kHost), o + kWatchedProperty, 5);
  M(kHost).Call(slots::GameType3ItemStep);
  EXPECT_EQ(Stat(kHost, 0, 105), 1);
  EXPECT_EQ(Holder(kHost, a), 1u);
  EXPECT_EQ(Stat(kHost, 1, 105), 0) << "a second holder in the same frame";
  EXPECT_EQ(Holder(kHost, b), 0u);
  // The copy is brought up to date for the player who got nothing too, so the same change can't
  // earn the item in a later step.
  for (uint32_t o : {a, b}) EXPECT_EQ(FakeValue(B(kHost), o + kWatchedCopyProperty), 5u);
  // While an object reads 1 at +1004, nobody is handed the item.
  SetFakeValue(B(kHost), a + kItem19Property, 1);
  // Player 1 has changed again, 6 against a copy of 5, and would qualify by these values alone.
  SetFakeValue(B(kHost), b + kWatchedProperty, 6);
  M(kHost).Call(slots::GameType3ItemStep);
  EXPECT_EQ(Stat(kHost, 1, 105), 0);
  // The local holder is equipped as its own player, and the current player is restored.
  current_ = 3;
  // The earlier steps may have played sounds as well, so only the difference counts.
  const size_t sounds = sound_->count();
  M(kHost).Call(slots::GameType3ItemStep);
  ASSERT_EQ(sound_->count(), sounds + 1);
  EXPECT_EQ(sound_->last().r[0], 19u);
  EXPECT_EQ(current_, 3u);
  // A client mirrors the holder property into the byte and hands out nothing.
  const uint32_t c = AddPlayer(kClient, 1, true);
  // Set by hand, as if the host's value had arrived.
  SetFakeValue(B(kClient), Load32(B(kClient), c + kNetPlayerHolderObject) + kHolderProperty, 1);
  SetFakeValue(B(kClient), c + kWatchedProperty, 9);
  M(kClient).Call(slots::GameType3ItemStep);
  EXPECT_EQ(Stat(kClient, 1, 105), 1);
  // The watched 9 is not copied on a client: handling the change is left to the host.
  EXPECT_EQ(FakeValue(B(kClient), c + kWatchedCopyProperty), 0u);
}

// The local holder's taking the item clears every pick-up of it from the
// world; the peers hear each by the id the record is known by: +60 where set
// (kind 1), else +56 (kind 0). Other items, other kinds and records unknown to
// the network are passed over.
TEST_F(GameTypeItemsTest, GameType3ClearsThePickupsOfTheItemByTheirNetIds) {
  constexpr uint32_t kPositions = 0x5F500000, kObjects = 0x5F510000;
  struct Pickup {
    uint8_t kind, item;
    int32_t net_id, net_a;
  };
  // In order: only net_id set, sent as 7 with kind 0; both set, where net_a wins, sent as 5 with
  // kind 1; neither set, skipped; another item; another object kind; only net_a set, sent as 6
  // with kind 1.
  const Pickup pickups[] = {{8, 19, 7, -1}, {8, 19, 9, 5}, {8, 19, -1, -1}, {8, 18, 4, -1}, {7, 19, 3, -1}, {8, 19, -1, 6}};
  constexpr uint32_t kCount = sizeof(pickups) / sizeof(pickups[0]);
  for (uint32_t i = 0; i < kCount; ++i) {
    const uint32_t r = kPositions + 80 * i, o = kObjects + 256 * i;
    // Fills the record with non-zero bytes, so a step that reads a field not set below gets an odd
    // value and not a harmless zero.
    std::memset(rex::GuestToHost(B(kHost), r), 0x5A, 80);
    auto& p = View<PositionRecord>(B(kHost), r);
    p.owner = o;
    // The walk starts at the tail and follows previous, so linking each record to the next one in
    // the table makes the visiting order the table order. Zero ends the list.
    p.previous = i + 1 < kCount ? r + 80 : 0;
    p.net_id = pickups[i].net_id;
    p.net_a = pickups[i].net_a;
    View<ObjectRecord>(B(kHost), o).kind = pickups[i].kind;
    Store8(B(kHost), o + 128, pickups[i].item);
  }
  Double(slots::ActiveListTail, [](PPCContext& c, uint8_t*) { c.r3.u64 = kPositions; });
  auto& sent = Double(slots::NetEventSendB);
  auto& removed = Double(slots::RemoveObject);
  auto& released = Double(slots::ReleasePosition);
  for (auto* s : SlotList{&slots::UpdatePositionRooms, &slots::ActiveListRemove, &slots::ClearPositionFlag4}) Double(*s);
  const uint32_t a = AddPlayer(kHost, 0, true);
  // PlayerHasItem19 still answers 0, so the step sees a local holder who has yet to receive the
  // item, and that is when the pick-ups are cleared.
  SetFakeValue(B(kHost), a + kItem19Property, 1);
  M(kHost).Call(slots::GameType3ItemStep);
  // Parallel arrays: entry k gives the table index of the k-th pick-up cleared, then the id and
  // kind sent for it. Index 1 expects 5, its net_a, and not its net_id 9.
  const uint32_t cleared[] = {0, 1, 5}, ids[] = {7, 5, 6}, kinds[] = {0, 1, 1};
  ASSERT_EQ(sent.count(), 3u);
  ASSERT_EQ(removed.count(), 3u);
  ASSERT_EQ(released.count(), 3u);
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(sent.calls[k].r[0], ids[k]) << k;
    EXPECT_EQ(sent.calls[k].r[1], kinds[k]) << k;
    EXPECT_EQ(removed.calls[k].r[0], kObjects + 256 * cleared[k]) << k;
    EXPECT_EQ(released.calls[k].r[0], kPositions + 80 * cleared[k]) << k;
  }
}

// The local holder's first hand is started on the item only while that hand
// holds something else; the second hand is never asked.
TEST_F(GameTypeItemsTest, GameType2StartsTheHoldersFirstHandOnlyWhenItHoldsSomethingElse) {
  game_type_ = 2;
  const uint32_t a = AddPlayer(kHost, 0, true);
  SetFakeValue(B(kHost), Load32(B(kHost), a + kNetPlayerHolderObject) + kHolderProperty, 1);
  uint32_t first_hand = kItemGameType2;
  // The second hand reads 0, which is not the item. A step that looked after that hand as well
  // would start it and break the count of 0 below.
  Double(slots::PlayerHandWord, [&first_hand](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 0 ? first_hand : 0; });
  auto& started = Double(slots::HandStartAction);
  M(kHost).ctx().f1.f64 = 0.5;
  M(kHost).Call(slots::GameType2ItemStep);
  EXPECT_EQ(started.count(), 0u);
  first_hand = 0;
  M(kHost).Call(slots::GameType2ItemStep);
  ASSERT_EQ(started.count(), 1u);
  EXPECT_EQ(started.last().r[0], 0u);
  EXPECT_EQ(started.last().r[1], kItemGameType2);
}

// The local holder is given the item only while it has a player record, is
// alive and does not hold the item already.
TEST_F(GameTypeItemsTest, GameType2GivesTheItemToALivingHolderWithoutIt) {
  game_type_ = 2;
  const uint32_t a = AddPlayer(kHost, 0, true);
  SetFakeValue(B(kHost), Load32(B(kHost), a + kNetPlayerHolderObject) + kHolderProperty, 1);
  uint32_t has_item = 0;
  Double(slots::PlayerHasItem88Free, [&has_item](PPCContext& c, uint8_t*) { c.r3.u64 = has_item; });
  struct Case {
    uint32_t record, death_state, has_item;  // record: the current player's, 0 for none
    size_t given;
  };
  // Only the first case gives the item. Each other case changes one condition: death state 1,
  // death state 2, item already held, no player record.
  for (const Case& k : {Case{kItemRecords, 0, 0, 1}, Case{kItemRecords, 1, 0, 0}, Case{kItemRecords, 2, 0, 0},
                        Case{kItemRecords, 0, 1, 0}, Case{0, 0, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << k.record << " " << k.death_state << " " << k.has_item);
    // The doubled SelectCurrentPlayer changes current_ alone, so the word that names the current
    // record has to be written here.
    Store32(B(kHost), kCurrentPlayerWord, k.record);
    View<PlayerRecord>(B(kHost), kItemRecords).death_state = k.death_state;
    has_item = k.has_item;
    // The sound stands for the giving, and clearing the calls makes the count belong to this case.
    sound_->calls.clear();
    M(kHost).ctx().f1.f64 = 0.5;
    M(kHost).Call(slots::GameType2ItemStep);
    ASSERT_EQ(sound_->count(), k.given);
    if (k.given != 0) {
      EXPECT_EQ(sound_->last().r[0], kItemGameType2);
    }
  }
}

TEST_F(GameTypeItemsTest, GameType2PublishesHoldTimeAtMostOnceASecond) {
  game_type_ = 2;
  const uint32_t a = AddPlayer(kHost, 0, true);
  SetStat(kHost, 0, 105, 1);
  SetFakeValue(B(kHost), Load32(B(kHost), a + kNetPlayerHolderObject) + kHolderProperty, 1);
  // Stamping player 0 with the present time means no second has passed when the first step runs.
  Store32(B(kHost), kHoldTimeStamps, M(kHost).Call(slots::NetTimeCachedGet).u32());
  auto step = [&](double dt) {
    M(kHost).ctx().f1.f64 = dt;
    M(kHost).Call(slots::GameType2ItemStep);
  };
  step(1.5);
  EXPECT_FLOAT_EQ(LoadF32(B(kHost), kHoldTimeAccums), 1.5f);
  EXPECT_EQ(Load32(B(kHost), kHoldTimeValues), 3u) << "trunc(1.5 x 2)";
  EXPECT_EQ(HoldProperty(kHost, 0), 0u) << "published less than a second ago";
  // A second later it goes out; in states 9 to 11 the time stands but is published.
  Store32(B(kHost), kHoldTimeStamps, M(kHost).Call(slots::NetTimeCachedGet).u32() - 1001);
  // State 10 stops the counting: the 4.0 seconds of the next step are not added, or the total
  // would be 5.5 and the value 11.
  Control(kHost).state = 10;
  step(4.0);
  EXPECT_FLOAT_EQ(LoadF32(B(kHost), kHoldTimeAccums), 1.5f);
  EXPECT_EQ(HoldProperty(kHost, 0), 3u);
  EXPECT_EQ(Load32(B(kHost), kPlayerStatsRecords + 96), 1u) << "trunc(3 x 0.5 x 1)";
  // A value past the integer range saturates instead of wrapping.
  StoreF32(B(kHost), kHoldTimeAccums, 3e9f);
  // The larger scale is what forces the overflow. With SetUp's 1.0 the stored word would give
  // 852516352, which still fits.
  StoreF32(B(kHost), kHoldDisplayScale, 4.0f);
  step(0);
  // The hold value keeps the low 32 bits: 3e9 x 2 is 6000000000, less 4294967296 leaves
  // 1705032704.
  EXPECT_EQ(Load32(B(kHost), kHoldTimeValues), 6000000000ull & 0xFFFFFFFFu);
  // Even that shortened word x 0.5 x 4 is 3410065408, above 2147483647, so the displayed number
  // stops at the signed limit.
  EXPECT_EQ(Load32(B(kHost), kPlayerStatsRecords + 96), static_cast<uint32_t>(std::numeric_limits<int32_t>::max()));
  M(kHost).Call(slots::HoldTimeTablesClear);
  // Checks each word from the first hold value to the fourth stamp, including whatever lies
  // between the two tables.
  for (uint32_t a2 = kHoldTimeValues; a2 <= kHoldTimeStamps + 12; a2 += 4) EXPECT_EQ(Load32(B(kHost), a2), 0u);
}

TEST_F(GameTypeItemsTest, GameType1GivesEachPlaceOnce) {
  game_type_ = 1;
  const uint32_t a = AddPlayer(kHost, 0, true), b = AddPlayer(kHost, 1, false);
  auto tally = [&](uint32_t row, uint32_t column, uint32_t v) {
    Store32(B(kHost), kPlayerStatsRecords + kPlayerStatsRecordSize * row + 36 + 4 * column, v);
  };
  // Columns 0 and 1 both add up to 2, one as 1 + 1 from two rows and the other as a single 2, and
  // both players get their place in the same step.
  tally(0, 0, 1);
  tally(1, 0, 1);
  tally(0, 1, 2);
  M(kHost).Call(slots::GameType1PlaceStep);
  EXPECT_EQ(Stat(kHost, 0, 104), 3) << "two alive: place 3";
  EXPECT_EQ(Stat(kHost, 1, 104), 3) << "same frame, same count";
  EXPECT_EQ(FakeValue(B(kHost), a + kPlaceProperty), 3u);
  EXPECT_EQ(FakeValue(B(kHost), b + kPlaceProperty), 3u);
  // With player 0 down the number alive is different, yet the place already given must stay as it
  // is.
  View<PlayerRecord>(B(kHost), kItemRecords).death_state = 1;
  M(kHost).Call(slots::GameType1PlaceStep);
  EXPECT_EQ(Stat(kHost, 0, 104), 3) << "given once";
  M(kClient).Call(slots::GameType1PlaceStep);
  EXPECT_EQ(Stat(kClient, 0, 104), 0) << "the host's alone";
}

TEST_F(GameTypeItemsTest, ARemoteHoldersDeathDropsTheItemOnceItsPlayerIsGone) {
  game_type_ = 2;
  const uint32_t remote = AddPlayer(kHost, 1, false);
  SetFakeValue(B(kHost), Load32(B(kHost), remote + kNetPlayerHolderObject) + kHolderProperty, 1);
  current_ = 0;
  M(kHost).Call(slots::RemotePlayerHitApply, {remote});
  EXPECT_EQ(death_->count(), 1u);
  EXPECT_EQ(current_, 0u);
  // The pending bytes are indexed by player, so this one is player 1's.
  EXPECT_EQ(Load8(B(kHost), kItemDropPending88 + 1), 1);
  // A player already down or a local object: nothing.
  View<PlayerRecord>(B(kHost), kItemRecords + 0x2000).death_state = 1;
  M(kHost).Call(slots::RemotePlayerHitApply, {remote});
  EXPECT_EQ(death_->count(), 1u);
  M(kHost).Call(slots::ItemDropRequestsStep);
  EXPECT_EQ(drop_->count(), 0u) << "its player still has an object";
  // Both consoles' doubles read this array, so the client is told that the player is gone as well.
  present_[1] = 0;
  M(kClient).Call(slots::ItemDropRequestsStep);
  EXPECT_EQ(drop_->count(), 0u) << "clients leave it set";
  M(kHost).Call(slots::ItemDropRequestsStep);
  ASSERT_EQ(drop_->count(), 1u);
  // The word is the player index with bit 4 set, here 5. The same word goes to the local apply and
  // to the network send, so both name the same player.
  EXPECT_EQ(drop_->last().r[0], 1u | 4);
  EXPECT_EQ(drop_->last().r[1], 88u);
  EXPECT_EQ(send_->last().r[0], 1u | 4);
  // Clearing the request keeps the next step from dropping the item a second time.
  EXPECT_EQ(Load8(B(kHost), kItemDropPending88 + 1), 0);
}

}  // namespace
}  // namespace tb::test
