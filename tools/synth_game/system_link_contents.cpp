// What a system-link match reads from the image beside the start-up's
// tables: the word naming the session record in use and the records' class
// table, and what its set-up screens name.
#include "game_resource_startup/resource_startup.h"
#include "front_end_lobby/match_setup.h"
#include "front_end_menus/front_end_state.h"
#include "guest_image.h"
#include "port_block_writer.h"
#include "support/synthetic_stage.h"
#include "image_constants.h"
#include "net_records/properties.h"
#include "core_heap/heap.h"
#include "net_records/session_record.h"
#include "net_core/peer_status_messages.h"
#include "net_core/send_scheduler.h"
#include "net_transport/control_messages.h"
#include "net_transport/message_pacing.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_messages.h"
#include "net_transport/net_state.h"
#include "net_transport/transport_state.h"
#include "net_replication/shared_objects.h"
#include "render_text/render_text.h"
#include "front_end_setup/front_end_words.h"
#include "game_setup/game_setup.h"
#include "players/present_players.h"
#include "support/lobby_tables.h"
#include "support/shared_object_tables.h"

namespace tb::synth {

void WriteSystemLinkImage(GuestImage& image) {
  test::WriteSyntheticMessageClasses(image.base());
  // The join's time limit in seconds of the network clock (the image's
  // general float the join timer adds); with 0 a join has run out before the
  // host's answer can come.
  image.PutF32(kConstADC, 10.0f);
  // Peer turns a second while a system-link game runs (the send step's
  // pending rate): with 0 no peer ever gets a turn, so no property reaches
  // it and the host never admits a joiner. The image's view ranges read the
  // same float, but the synthetic stage has none.
  image.PutF32(kNetSendRatePending, 60.0f);
  // The network clock's microsecond-to-second factor and time scale: with 0
  // every frame's step is 0 s, so the send step's budgets never grow. The
  // factor is also the image's smallest-value threshold of the collision
  // and fitting code, which a millionth suits as well.
  image.PutF32(kConst4074, 0.000001f);
  image.PutF32(kNetClockTimeScale, 1.0f);
  // Both sockets start closed: with 0 the transport takes them for open and
  // never opens them.
  image.Put32(kDatagramSocket, 0xFFFFFFFF);
  image.Put32(kBroadcastSocket, 0xFFFFFFFF);
  // Hosting and joining work on the record this word names; with 0 the host's
  // session never comes up and the host start is tried again every frame.
  image.Put32(kCurrentSessionRecordPtr, kSessionRecordA);
  // The records' operations at routines of their own, bound when a record
  // is made; the slots nothing binds (4 and 9) answer at the shared empty
  // routine. With the end (6) there, a game's teardown left its session in
  // use and a console that had joined could never host.
  const uint32_t bound[] = {kSlotDelete,       kSlotFrameStep,    kSlotCreate,          kSlotJoin,
                            kSlotModify,       kSlotEnd,          kSlotUserProperty,    kSlotUserContext,
                            kSlotSettingsChanging, kSlotSettingsDone};
  for (uint32_t slot = 0; slot <= kSlotSettingsDone; ++slot)
    image.Put32(kSessionRecordClass + 4 * slot, slots::SharedEmptyRoutine.guest_address());
  for (uint32_t slot : bound) image.Put32(kSessionRecordClass + 4 * slot, test::FreeCodeAddress(image.base()));
  // The timed message's box of style 1, in which the front end tells of a
  // network event, in the 320 x 240 plane the full-screen overlays are
  // drawn in (its text goes through the text matrix as every text does):
  // centred across it with its foot at y 207 (620 of 720), the text 10
  // units high, a dark box of 5 more units than the text. With 0 the text
  // is drawn at no size.
  const float style[5] = {160.0f, 207.0f, -0.5f, -1.0f, 300.0f};
  for (uint32_t i = 0; i < 5; ++i) image.PutF32(kImageMessageBoxStyles + 20 + 4 * i, style[i]);
  image.Put32(kImageMessageTextSize, 10);
  image.PutF32(kImageMessageBoxAlpha, 0.75f);
  image.PutF32(kImageBoxPadWidth, 5.0f);
  // The match set-up's names (text_banks.cpp): the match limits' rows (a
  // row's 16-bit name first), the limit of the default row 2 none, and the
  // mode table's entries, entry 0 the random one.
  const auto put16 = [&](uint32_t at, uint16_t id) {
    image.PutBytes(at, {static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)});
  };
  constexpr uint16_t kLimitNames[8] = {kFiveKillsText, kTenKillsText,  kNoLimitText,  kFiveKillsText,
                                       kTenKillsText,  kFiveKillsText, kTenKillsText, kFiveKillsText};
  for (uint32_t r = 0; r < 8; ++r) put16(kSetupRows + 12 * r, kLimitNames[r]);
  for (uint32_t e = 0; e < 16; ++e) put16(kModeTable + kModeEntrySize * e, e == 0 ? kRandomModeText : kStandardModeText);
  // The split-screen choice's label, above its icons, below the lobby's
  // summary and above its note (at 0 the label stood on the window's top
  // edge, cut).
  image.PutF32(kViewLabelY, 262.0f);
}

void WriteSystemLinkBlock(PortBlockWriter& block) {
  // The match set-up's first game type takes two to four players; with no
  // row the lobby never has enough players to start.
  block.Put8(fe::kGameTypeTable + offsetof(mp::GameTypeRow, minimum), 2);
  block.Put8(fe::kGameTypeTable + offsetof(mp::GameTypeRow, maximum), 4);
  block.Put8(fe::kGameTypeTable + offsetof(mp::GameTypeRow, name), kGameTypeNameText >> 8);
  block.Put8(fe::kGameTypeTable + offsetof(mp::GameTypeRow, name) + 1, kGameTypeNameText & 0xFF);
  // Every row of the match stages (0, the random choice, and the 14 the
  // lobby draws from while the set-up's random stage is on, as it is by
  // default): the synthetic stage, open to four players without a
  // completion to wait for.
  for (uint32_t r = 0; r <= static_cast<uint32_t>(mp::kLastStageRow); ++r) {
    const uint32_t row = fe::kMultiplayerStageTable + r * uint32_t{sizeof(mp::MultiplayerStageRow)};
    block.Put32(row + offsetof(mp::MultiplayerStageRow, stage), static_cast<uint32_t>(test::kSyntheticStage));
    block.Put32(row + offsetof(mp::MultiplayerStageRow, completion), 0xFFFFFFFF);
    block.Put32(row + offsetof(mp::MultiplayerStageRow, present), 1);
    block.Put32(row + offsetof(mp::MultiplayerStageRow, max_players), 4);
    // Row 0 is the random choice; the others name the synthetic stage.
    const uint16_t name = r == 0 ? kRandomStageText : test::kSyntheticStageNameText;
    block.Put8(row + offsetof(mp::MultiplayerStageRow, name), static_cast<uint8_t>(name >> 8));
    block.Put8(row + offsetof(mp::MultiplayerStageRow, name) + 1, static_cast<uint8_t>(name));
  }
}

}  // namespace tb::synth
