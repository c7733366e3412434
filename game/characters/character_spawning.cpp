// Spawning characters while a stage runs: at a pad, at another character,
// copies of a character and moves to a pad. Every new or moved character
// needs free ground found by one spot search of at most eight candidates.
#include <cmath>

#include "active_objects/active_objects.h"
#include "ai_commands/ai_commands.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/collision_calls.h"
#include "consolelib/crt.h"
#include "core_matrix/matrix.h"
#include "core_view/view.h"
#include "players/modifier_records.h"
#include "players/player_record.h"
#include "stage_objects/object_records.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "stage_objects/object_motion.h"
#include "image_constants.h"

using namespace tb;

namespace {

constexpr uint32_t kSearchStep = kUnplacedBase + 0x980C;     // float, angle between candidates
constexpr uint32_t kClearanceSize = kUnplacedBase + 0x9820;  // float
constexpr uint32_t kClearanceLow = kUnplacedBase + 0x9824;   // float
constexpr uint32_t kClearanceHigh = kUnplacedBase + 0x9828;  // float
constexpr uint32_t kRoomStateSize = 156;
constexpr uint32_t kSpotMask = 31;
constexpr uint32_t kSearchLineMask = 19;
constexpr int kSpotCandidates = 8;
constexpr int16_t kCloneIdOffset = 10000;
constexpr uint32_t kSecondHandFlag = 0x10000000;

uint32_t pad_record(const uint8_t* base, int32_t pad) {
  if (pad < kBoundPadBase) return Load32(base, kSetupPadsWord) + kPadRecordSize * static_cast<uint32_t>(pad);
  return Load32(base, kSetupBoundPadsWord) + 68u * static_cast<uint32_t>(pad - kBoundPadBase);
}

double pad_heading(PPCContext& ctx, uint8_t* base, uint32_t pad) {
  const auto& p = View<StagePad>(base, pad);
  ctx.f1.f64 = p.facing[0];
  ctx.f2.f64 = p.facing[2];
  CallGuest(ctx, base, slots::AngleOfVector2, {});
  return ctx.f1.f64;
}

// Negative when nothing stands within the clearance of (x, z).
int32_t spot_test(PPCContext& ctx, uint8_t* base, uint32_t word, float x, float z) {
  ctx.f1.f64 = x;
  ctx.f2.f64 = z;
  ctx.f3.f64 = ImageFloat(base, kClearanceSize);
  ctx.f4.f64 = ImageFloat(base, kClearanceLow);
  ctx.f5.f64 = ImageFloat(base, kClearanceHigh);
  return static_cast<int32_t>(CallGuest(ctx, base, slots::CollisionDiscTest, {word, 0, 0, 0, 0, 0, kSpotMask}));
}

uint32_t spawn_at(PPCContext& ctx, uint8_t* base, uint32_t body, uint32_t head, uint32_t point, uint32_t triangle,
                  double heading, uint32_t list, uint32_t flags) {
  ctx.f1.f64 = heading;
  return CallGuest(ctx, base, slots::SpawnCharacterAt, {body, head, point, triangle, 0, list, flags});
}

}  // namespace

TB_GUEST_FUNCTION(SpawnPointHidden) {
  const uint32_t point = ctx.r3.u32, triangle = ctx.r4.u32;
  const uint32_t room = View<CollisionTile>(base, triangle).room;
  if (Load8(base, kRoomStateTable + kRoomStateSize * room) == 0) {
    ctx.r3.u64 = 1;
    return;
  }
  ctx.f1.f64 = ImageFloat(base, kConstA80);
  if (CallGuest(ctx, base, slots::WithinViewCutoff, {point}) == 0) {
    ctx.r3.u64 = 1;
    return;
  }
  GuestFrame frame(ctx, 16);
  const uint32_t entry = frame.locals();
  const uint32_t found = CallGuest(ctx, base, slots::GetVisibleRoomRect, {room, entry});
  ctx.f1.f64 = ImageFloat(base, kConstB7C);
  const uint32_t seen = found == 0 ? CallGuest(ctx, base, slots::PlaneSideTest, {point})
                                   : CallGuest(ctx, base, slots::ClosestPointsBetweenSegments, {point, 0, entry});
  ctx.r3.u64 = seen == 0 ? 1 : 0;
}

TB_GUEST_FUNCTION(FindSpawnSpot) {
  const uint32_t point = ctx.r3.u32, word = ctx.r4.u32, any_spot = ctx.r6.u32;
  auto& point_v = View<Vec3>(base, point);
  float angle = static_cast<float>(ctx.f1.f64);
  const float x = point_v.x, y = point_v.y, z = point_v.z;
  GuestFrame frame(ctx, 32, characters_detail::kLineTestLastPosition);
  const uint32_t work = frame.locals(), candidate = work + 4;
  auto accepted = [&](uint32_t at, uint32_t tri) {
    return any_spot != 0 || CallGuest(ctx, base, slots::SpawnPointHidden, {at, tri}) != 0;
  };
  if (spot_test(ctx, base, word, x, z) < 0 && accepted(point, Load32(base, word))) {
    ctx.r3.u64 = 1;
    return;
  }
  const float radius = ImageFloat(base, kConst4184), step = ImageFloat(base, kSearchStep);
  const float full = ImageFloat(base, kFullTurnRadians);
  for (int i = 0; i < kSpotCandidates; ++i) {
    ctx.f1.f64 = angle;
    CallGuest(ctx, base, slots::CrtSin, {});
    const float cx = std::fma(static_cast<float>(ctx.f1.f64), radius, x);
    ctx.f1.f64 = angle;
    CallGuest(ctx, base, slots::CrtCos, {});
    const float cz = std::fma(static_cast<float>(ctx.f1.f64), radius, z);
    Store32(base, work, Load32(base, word));
    const characters_detail::HeightBand band{ImageFloat(base, kClearanceLow), ImageFloat(base, kClearanceHigh)};
    if (characters_detail::LineTest(ctx, base, work, x, z, cx, cz, band, kSearchLineMask) != 0 &&
        spot_test(ctx, base, work, cx, cz) < 0) {
      auto& c = View<Vec3>(base, candidate);
      c.x = cx;
      c.y = y;
      c.z = cz;
      if (accepted(candidate, Load32(base, work))) {
        point_v.x = cx;
        point_v.z = cz;
        Store32(base, word, Load32(base, work));
        ctx.r3.u64 = 1;
        return;
      }
    }
    angle += step;
    if (!(angle < full)) angle -= full;
  }
  ctx.r3.u64 = 0;
}

TB_GUEST_FUNCTION(SpawnCharacterAt) {
  const uint32_t body = ctx.r3.u32, point = ctx.r5.u32, triangle = ctx.r6.u32, list = ctx.r8.u32, flags = ctx.r9.u32;
  int32_t head = ctx.r4.s32;
  const double heading = ctx.f1.f64;
  if (CallGuest(ctx, base, slots::CountFreeCharacterSlots, {}) <= kSpawnReserveSlots) {
    ctx.r3.u64 = 0;
    return;
  }
  if (head < 0 && Load8(base, kBodyModelTable + kBodyModelEntrySize * body + 25) == 0)
    head = static_cast<int32_t>(CallGuest(ctx, base, slots::PickHeadForBody, {body}));
  GuestFrame frame(ctx, 16);
  const uint32_t spot = frame.locals(), spot_triangle = spot + 12;
  for (uint32_t i = 0; i < 12; i += 4) Store32(base, spot + i, Load32(base, point + i));
  Store32(base, spot_triangle, triangle);
  ctx.f1.f64 = heading;
  if (CallGuest(ctx, base, slots::FindSpawnSpot, {spot, spot_triangle, 0, (flags & kSpawnAnySpot) ? 1u : 0u}) ==
      0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t model =
      CallGuest(ctx, base, slots::CreateCharacterModelEx, {body, static_cast<uint32_t>(head), flags});
  if (model == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  // A placement that fails gives the model back itself.
  ctx.f1.f64 = heading;
  const uint32_t pos =
      CallGuest(ctx, base, slots::CharacterSpawnPlacement, {model, spot, 0, Load32(base, spot_triangle), list});
  if (pos == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  CallGuest(ctx, base, slots::ActiveListPrepend, {pos});
  CallGuest(ctx, base, slots::SetPositionFlag4, {pos});
  const uint32_t c = View<PositionRecord>(base, pos).owner;
  auto& ch = View<CharacterRecord>(base, c);
  ch.head = static_cast<uint8_t>(head);
  ch.body = static_cast<uint8_t>(body);
  ctx.r3.u64 = pos;
}

TB_GUEST_FUNCTION(AiSpawnCharacterAtPad) {
  const uint32_t owner = ctx.r3.u32, body = ctx.r4.u32, head = ctx.r5.u32, list = ctx.r7.u32, flags = ctx.r8.u32;
  const int32_t n = static_cast<int32_t>(CallGuest(ctx, base, slots::AiPadNumber, {owner, ctx.r6.u32}));
  const uint32_t pad = pad_record(base, n);
  auto& pad_rec = View<StagePad>(base, pad);
  const double heading = pad_heading(ctx, base, pad);
  ctx.r3.u64 = spawn_at(ctx, base, body, head, pad, pad_rec.floor, heading, list, flags);
}

TB_GUEST_FUNCTION(SpawnCharacterAtCharacter) {
  const uint32_t running = ctx.r3.u32, body = ctx.r4.u32, head = ctx.r5.u32, id = ctx.r6.u32;
  const uint32_t list = ctx.r7.u32, flags = ctx.r8.u32;
  const uint32_t c = CallGuest(ctx, base, slots::FindCharacterById, {running, id});
  auto& ch = View<CharacterRecord>(base, c);
  if (c == 0 || (ch.flags20 & kCharNoSpawnHere) != 0) {
    ctx.r3.u64 = 0;
    return;
  }
  CallGuest(ctx, base, slots::ModelRootStateValue, {ch.model});
  const double angle = ctx.f1.f64;
  const uint32_t p = ch.position;
  auto& pr = View<PositionRecord>(base, p);
  ctx.r3.u64 = spawn_at(ctx, base, body, head, p + 12, pr.triangle, angle, list, flags);
}

namespace {

uint32_t signed_head(uint8_t byte) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(byte))); }

AiNext spawn_at_pad(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t list = CallGuest(ctx, base, slots::FindAiList, {AiOperand16(base, run, 5)});
  const uint32_t pos = CallGuest(ctx, base, slots::AiSpawnCharacterAtPad,
                                 {run.character, AiOperand8(base, run, 1), signed_head(AiOperand8(base, run, 2)),
                                  AiOperand16(base, run, 3), list, AiOperand32(base, run, 7)});
  return AiCondition(run, ctx, base, pos != 0);
}

AiNext spawn_at_character(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t list = CallGuest(ctx, base, slots::FindAiList, {AiOperand16(base, run, 4)});
  const uint32_t pos = CallGuest(ctx, base, slots::SpawnCharacterAtCharacter,
                                 {run.character, AiOperand8(base, run, 1), signed_head(AiOperand8(base, run, 2)),
                                  AiOperand8(base, run, 3), list, AiOperand32(base, run, 6)});
  return AiCondition(run, ctx, base, pos != 0);
}

constexpr uint32_t kExtraObjectModifier = 28;
constexpr uint32_t kExtraObjectModel = 211;
constexpr uint32_t kExtraObjectItem = 25;

bool character_with_model(const uint8_t* base, const AiRun& run) {
  if (run.character == 0) return false;
  const auto& c = View<CharacterRecord>(base, run.character);
  return c.position != 0 && c.model != 0;
}

AiNext give_held_object(AiRun& run, PPCContext& ctx, uint8_t* base) {
  if (!character_with_model(base, run)) return AiAdvance(run, 9);
  const uint32_t model = AiOperand16(base, run, 1), item = AiOperand8(base, run, 3), flags = AiOperand32(base, run, 4);
  if (CallGuest(ctx, base, slots::IsModifierActiveForCurrentPlayer, {kExtraObjectModifier}) != 0) {
    const uint8_t v = static_cast<uint8_t>(item - 2);
    if (v <= 21 || (v >= 27 && v <= 29))
      CallGuest(ctx, base, slots::SpawnObjectForOwnerForward, {run.character, kExtraObjectModel, kExtraObjectItem, flags});
  }
  const uint32_t made = CallGuest(ctx, base, slots::SpawnObjectForOwnerForward, {run.character, model, item, flags});
  return AiCondition(run, ctx, base, made != 0);
}

AiNext give_attached_object(AiRun& run, PPCContext& ctx, uint8_t* base) {
  if (!character_with_model(base, run)) return AiAdvance(run, 8);
  const uint32_t made = CallGuest(ctx, base, slots::SpawnObjectAi,
                                  {run.character, AiOperand16(base, run, 1), AiOperand32(base, run, 3)});
  return AiCondition(run, ctx, base, made != 0);
}

AiNext clone_character(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t list = CallGuest(ctx, base, slots::FindAiList, {AiOperand16(base, run, 2)});
  const uint32_t t = CallGuest(ctx, base, slots::FindCharacterById, {run.character, AiOperand8(base, run, 1)});
  auto& target = View<CharacterRecord>(base, t);
  if (t == 0 || (target.flags20 & kCharMayBeCloned) == 0) return AiAdvance(run, 5);
  const int16_t id = static_cast<int16_t>(Load16(base, t));
  const uint32_t p = CallGuest(ctx, base, slots::SpawnCharacterAtCharacter,
                               {run.character, target.body, static_cast<uint32_t>(-1),
                                static_cast<uint32_t>(static_cast<int32_t>(id)), list, 0});
  auto& pr = View<PositionRecord>(base, p);
  if (p == 0) return AiAdvance(run, 5);
  const uint32_t n = pr.owner;
  const int32_t clone_id = static_cast<int16_t>(static_cast<uint16_t>(id + kCloneIdOffset));
  if (CallGuest(ctx, base, slots::FindCharacterById, {run.character, static_cast<uint32_t>(clone_id)}) == 0)
    Store16(base, n, static_cast<uint16_t>(clone_id));
  uint32_t copies[2] = {0, 0}, originals[2] = {0, 0};
  for (uint32_t hand = 0; hand < 2; ++hand) {
    const uint32_t held = CallGuest(ctx, base, slots::CharacterHeldItem, {t, hand});
    if (held == 0) continue;
    const uint32_t o = View<PositionRecord>(base, held).owner;
    originals[hand] = o;
    const auto& item = View<ItemObjectRecord>(base, o);
    const uint32_t made = CallGuest(ctx, base, slots::SpawnObjectForOwnerForward,
                                    {n, static_cast<uint16_t>(item.object.model_number), static_cast<uint8_t>(item.code),
                                     hand == 0 ? 0 : kSecondHandFlag});
    copies[hand] = made == 0 ? 0 : View<PositionRecord>(base, made).owner.get();
  }
  if (originals[0] != 0 && originals[1] != 0 && Load32(base, originals[1] + 132) == originals[0] &&
      Load32(base, originals[0] + 132) == originals[1] && copies[0] != 0 && copies[1] != 0)
    CallGuest(ctx, base, slots::LinkObjectPair, {copies[1], copies[0]});
  const uint32_t worn = target.attached;
  if (worn != 0) {
    const auto& object = View<ObjectRecord>(base, View<PositionRecord>(base, worn).owner);
    CallGuest(ctx, base, slots::SpawnObjectAi, {n, static_cast<uint16_t>(object.model_number), 0});
  }
  return AiCondition(run, ctx, base, true);
}

AiNext teleport_character(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t t = CallGuest(ctx, base, slots::FindCharacterById, {run.character, AiOperand8(base, run, 1)});
  auto& target = View<CharacterRecord>(base, t);
  if (t == 0) return AiAdvance(run, 5);
  const int32_t n = static_cast<int32_t>(CallGuest(ctx, base, slots::AiPadNumber, {run.character, AiOperand16(base, run, 2)}));
  const uint32_t pad = pad_record(base, n);
  auto& pad_rec = View<StagePad>(base, pad);
  const double angle = pad_heading(ctx, base, pad);
  GuestFrame frame(ctx, 16);
  const uint32_t point = frame.locals(), word = point + 12;
  for (uint32_t i = 0; i < 12; i += 4) Store32(base, point + i, Load32(base, pad + i));
  Store32(base, word, pad_rec.floor);
  const uint32_t pos = target.position;
  auto& p = View<PositionRecord>(base, pos);
  CallGuest(ctx, base, slots::SetPositionEnabled, {pos, 0});
  ctx.f1.f64 = angle;
  const bool moved = CallGuest(ctx, base, slots::FindSpawnSpot, {point, word, 0, 1}) == 1;
  if (moved) {
    for (uint32_t i = 0; i < 12; i += 4) Store32(base, pos + 12 + i, Load32(base, point + i));
    p.triangle = Load32(base, word);
    target.flags20 |= kCharPutOnGround;
    const uint32_t model = target.model;
    ctx.f1.f64 = angle;
    CallGuest(ctx, base, slots::ModelSetRootAngle, {model});
    CallGuest(ctx, base, slots::ModelSetRootPosition, {model, point});
    CallGuest(ctx, base, slots::PositionRefreshAfterMove, {t});
    const uint32_t player = CurrentPlayerAddress(base);
    auto& pl = View<PlayerRecord>(base, player);
    if (player != 0 && pl.body_object.get() == pos) {
      for (uint32_t i = 0; i < 12; i += 4) Store32(base, player + 1460 + i, Load32(base, point + i));
      pl.floor_triangle = Load32(base, word);
    }
  }
  CallGuest(ctx, base, slots::SetPositionEnabled, {pos, 1});
  return moved ? AiCondition(run, ctx, base, true) : AiAdvance(run, 5);
}

}  // namespace

TB_AI_COMMAND(0xBD, spawn_at_pad)
TB_AI_COMMAND(0xBE, spawn_at_character)
TB_AI_COMMAND(0xBF, give_held_object)
TB_AI_COMMAND(0xC0, give_attached_object)
TB_AI_COMMAND(0xC1, clone_character)
TB_AI_COMMAND(0xD9, teleport_character)
