// Character bodies and heads: the body table, loading a model's files, a
// character's animated model with its head hung below the body, the head
// and body choices of a stage, and the guards of the stage's set-up.
#include <string_view>

#include "active_objects/active_objects.h"
#include "active_objects/world_list.h"
#include "characters/ai_routine_calls.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/character_bodies.h"
#include "consolelib/crt.h"
#include "core_matrix/matrix.h"
#include "core_random/core_random.h"
#include "players/modifier_records.h"
#include "game_pools/pools.h"
#include "game_resource_startup/resource_startup.h"
#include "render_models/render_models.h"
#include "rex/filesystem.h"
#include "rex/logging.h"
#include "scene/scene.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "stage_objects/setup_records.h"
#include "image_constants.h"
#include "render_models/upper_calls.h"
#include "stage_objects/upper_calls.h"
#include "game_items/upper_calls.h"
#include "unplaced_zero.h"

using namespace tb;

namespace {

// Loads body and head models on demand, joins them into animated characters and places a stage's
// guards. The body table is the common key: its entries name the files, point at a shared
// ModelHeader and say whether a body takes a separate head. CountHeadLists has to run before
// PreloadStageBodies, which loads the listed heads and draws the picks that the head picker and
// the guard spawner later read. A spawn then goes from the set-up record through
// CreateCharacterModelEx and CreateCharacterModel to a placed character. Failures along the way
// show up as 0 or, for head numbers, as -1.
constexpr uint32_t kNameBufferSize = 200;
constexpr uint32_t kResourceBlockSize = 272;
constexpr uint32_t kInstanceBlockSize = 16;
constexpr uint32_t kFileFormatA = 0x82006EB0;
constexpr uint32_t kFileFormatB = 0x82006E7C;
constexpr uint32_t kFileFormatC = 0x82006E50;
constexpr uint32_t kFileFormatD = 0x82006E20;
constexpr uint32_t kNoAttachPointFormat = 0x8200730C;
constexpr uint32_t kManyStatesFormat = 0x82006DD8;
constexpr int32_t kStateWordWarning = 140;
constexpr uint32_t kBigHeadsModifier = 12;

void debug_print(rex::PPCContext& ctx, uint8_t* base, uint32_t format, uint32_t value) {
  CallGuest(ctx, base, slots::CrtDebugPrint, {format, value});
}

// There is no range check, so a negative number such as the -1 used for no head must be filtered
// out by the caller first.
uint32_t body_entry(int32_t n) { return kBodyModelTable + kBodyModelEntrySize * static_cast<uint32_t>(n); }

// Counts words up to the first negative one, so a list has to end with a negative word.
uint32_t list_length(const uint8_t* base, uint32_t list) {
  uint32_t n = 0;
  while (static_cast<int32_t>(Load32(base, list + 4 * n)) >= 0) ++n;
  return n;
}

// v = (first draw AND 1) + 2 x second draw, the game's pair of draws.
uint32_t draw_pair(rex::PPCContext& ctx, uint8_t* base) {
  // Two statements fix which draw comes first; in a single expression C++ would leave the order
  // open. Draws of 1 and 5 give 2 * 5 + 1 = 11.
  const uint32_t a = slots::RandomInt.Call(ctx, base) & 1;
  const uint32_t c = slots::RandomInt.Call(ctx, base);
  return 2 * c + a;
}

// Builds one file name into `buffer`; false when the name was cut short by
// the buffer or would leave the game data mount, and then it is not opened.
bool build_file_name(rex::PPCContext& ctx, uint8_t* base, uint32_t buffer, uint32_t format, uint32_t prefix,
                     uint32_t name) {
  // A negative length is taken as a name that did not fit. It must be handled before the length
  // becomes an unsigned size for the text view.
  const int32_t length =
      static_cast<int32_t>(CallGuest(ctx, base, slots::CrtSnprintf, {buffer, kNameBufferSize, format, prefix, name}));
  auto log = rex::GetLogger("game");
  if (length < 0) {
    log->warn("Characters: model file name cut short at {} bytes; not opened", kNameBufferSize);
    return false;
  }
  const std::string_view text(reinterpret_cast<const char*>(rex::GuestToHost(base, buffer)),
                              static_cast<size_t>(length));
  // The check runs on the finished text, because format, prefix and name together decide the path.
  if (!rex::filesystem::GuestPathStaysInRoot(text)) {
    log->warn("Characters: model file name '{}' leaves the game data; not opened", text.substr(0, text.find('\0')));
    return false;
  }
  return true;
}

// The model's mesh file gave a loaded model, or says why not.
void report_mesh(const uint8_t* base, uint32_t record, uint32_t file) {
  const std::string_view name(reinterpret_cast<const char*>(rex::GuestToHost(base, file)));
  auto log = rex::GetLogger("game");
  if (record != 0 && View<NamedResourceRecord>(base, record).scene != 0)
    log->info("Characters: model '{}' loaded", name);
  else if (record != 0)
    log->warn("Characters: model file '{}' gave no model; the model has no mesh", name);
}

// The mount's state names the head only when the attachment took it.
bool head_attached(PPCContext& ctx, uint8_t* base, uint32_t r, uint32_t attach, uint32_t hh) {
  return Load32(base, slots::ModelNodeState.Call(ctx, base, r, attach)) == hh;
}

// The head's node-state words counted into the body's while it is made (sign 1) or taken out again (-1).
void add_state_words(uint8_t* base, uint32_t bh, uint32_t hh, int sign) {
  auto& body = View<ModelHeader>(base, bh);
  const uint16_t head = static_cast<uint16_t>(View<ModelHeader>(base, hh).state_words);
  body.state_words = static_cast<int16_t>(static_cast<uint16_t>(body.state_words) + (sign > 0 ? head : -head));
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(BodyModelOf, int32_t body) { return View<BodyModelEntry>(base, body_entry(body)).header; }

// A non-zero first word in the header marks the model as loaded, so repeated calls are cheap and
// return 0. The second argument becomes the prefix of the file names.
TB_GUEST_SIGNED_FUNCTION(EnsureBodyModelLoaded, int32_t arg1, uint32_t arg2) {
  const uint32_t entry = body_entry(arg1), kind = arg2;
  const auto& body = View<BodyModelEntry>(base, entry);
  const uint32_t header = body.header;
  // An entry without a model header has nothing to load into (the load
  // would write the header's words at address 0).
  if (header == 0 || Load32(base, header) != 0) {
    return 0;
  }
  slots::LoadCharacterModelFiles.Call(ctx, base, header, static_cast<uint32_t>(body.name), kind,
                                      static_cast<uint32_t>(body.header8), static_cast<uint32_t>(body.header0));
  return 1;
}

// Builds four file names and opens what it can into the header. A failure costs just the file
// concerned: its field becomes 0 and the remaining files are still tried. Afterwards the model's
// extra parts are attached by name.
TB_GUEST_SIGNED_FUNCTION(LoadCharacterModelFiles, uint32_t h, uint32_t name, uint32_t prefix, uint32_t arg4,
                         uint32_t arg5) {
  auto& header = View<ModelHeader>(base, h);
  header.special_nodes = arg4;
  header.first_node = arg5;
  // Without the head-swap hook file A is built from the names as passed in.
  GuestFrame frame(ctx, 4 * kNameBufferSize);
  // One frame holds four 200-byte names side by side, with file i at 200 * i. The open calls
  // receive these addresses, so the frame must outlive them.
  const uint32_t names = frame.locals();
  const uint32_t formats[4] = {kFileFormatA, kFileFormatB, kFileFormatC, kFileFormatD};
  bool usable[4];
  for (unsigned i = 0; i < 4; ++i)
    usable[i] = build_file_name(ctx, base, names + i * kNameBufferSize, formats[i], prefix, name);
  // A refused name and a failed allocation both give 0. The block size varies because resources
  // and instances differ in size.
  auto open_file = [&](unsigned i, uint32_t size, auto&& open) -> uint32_t {
    if (!usable[i]) return 0;
    const uint32_t block = slots::GameAlloc.Call(ctx, base, size);
    return block == 0 ? 0 : open(block, names + i * kNameBufferSize);
  };
  header.resource_a = open_file(0, kResourceBlockSize, [&](uint32_t block, uint32_t file) {
    return slots::OpenNamedResource.Call(ctx, base, block, file, 0u);
  });
  if (usable[0]) report_mesh(base, header.resource_a, names);
  header.instance_b = open_file(1, kInstanceBlockSize, [&](uint32_t block, uint32_t file) {
    return slots::ModelInstanceCreate.Call(ctx, base, block, file);
  });
  // File C is opened with resource A as its last argument, so A has to be opened and stored before
  // it.
  header.resource_c = open_file(2, kResourceBlockSize, [&](uint32_t block, uint32_t file) {
    return slots::OpenNamedResource.Call(ctx, base, block, file, static_cast<uint32_t>(header.resource_a));
  });
  header.instance_d = open_file(3, kInstanceBlockSize, [&](uint32_t block, uint32_t file) {
    return slots::ModelInstanceCreate.Call(ctx, base, block, file);
  });

  const uint32_t parts_record = header.joints;
  if (parts_record == 0) return;
  const uint32_t list = View<ModelJoints>(base, parts_record).extra_part_names;
  // Extra parts are set up once: a filled first array means an earlier load already did it, and a
  // second pass would allocate both arrays again.
  if (list == 0 || header.extra_parts[0] != 0) return;
  uint32_t count = 0;
  while (Load32(base, list + 4 * count) != 0) ++count;
  header.extra_part_count = count;
  // Each array has one word per name, so three names take 12 bytes. The name list ends at a zero
  // word.
  header.extra_parts[0] = slots::PoolAllocRaw.Call(ctx, base, 4 * count, static_cast<uint32_t>(0));
  header.extra_parts[1] = slots::PoolAllocRaw.Call(ctx, base, 4 * count, static_cast<uint32_t>(0));
  for (uint32_t pass = 0; pass < 2; ++pass) {
    // The same names are attached twice, first in resource A and then in resource C, with one
    // result array for each.
    const uint32_t array = header.extra_parts[pass], resource = pass == 0 ? header.resource_a : header.resource_c;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t part = slots::AttachModelByName.Call(ctx, base, resource, Load32(base, list + 4 * i));
      // Without an array the part is still attached; its address is just not kept.
      if (array != 0) Store32(base, array + 4 * i, part);
    }
  }
}

// Passing r as 0 allocates a new animated model; any other value is reused. bh and hh must be the
// headers of bodies b and h, since loading goes by number and the later steps by header.
TB_GUEST_SIGNED_FUNCTION(CreateCharacterModel, int32_t b, int32_t h, uint32_t bh, uint32_t hh, uint32_t keep,
                         uint32_t r) {
  const auto& body = View<BodyModelEntry>(base, body_entry(b));
  float scale = body.scale * ImageFloat(base, kConst3760);
  const float root = body.root_scale;
  if (slots::IsModifierActiveForCurrentPlayer.Call(ctx, base, kBigHeadsModifier) != 0 &&
      slots::CharacterModifierScaleAllowed.Call(ctx, base, static_cast<int32_t>(b), static_cast<int32_t>(h)) != 0)
    scale *= ImageFloat(base, kConst3720);
  // The files are loaded before the states are prepared, because preparing works on the header
  // that loading fills.
  slots::EnsureBodyModelLoaded.Call(ctx, base, static_cast<int32_t>(b), kConst3680);
  slots::ModelPrepareStates.Call(ctx, base, bh);

  uint32_t attach = 0;
  bool head_prepared = false;
  if (body.no_head == 0 && h >= 0) {
    attach = View<ModelSpecialNodes>(base, View<ModelHeader>(base, bh).special_nodes).head_attachment;
    if (attach == 0) {
      debug_print(ctx, base, kNoAttachPointFormat, static_cast<uint32_t>(b + 1));
    } else {
      slots::EnsureBodyModelLoaded.Call(ctx, base, static_cast<int32_t>(h), kConst3BD0);
      slots::ModelPrepareStates.Call(ctx, base, hh);
      // The allocator is given the body's header alone, so the head's words are added there while
      // the model is made; this is how room for the head gets counted.
      add_state_words(base, bh, hh, 1);
      head_prepared = true;
    }
  }
  if (r == 0) {
    r = slots::AllocAnimatedModel.Call(ctx, base, bh);
    if (r == 0) {
      // The failure path must undo the addition too, or the header would keep the larger count.
      if (head_prepared) add_state_words(base, bh, hh, -1);
      return 0;
    }
  }
  slots::StoreFloatAt20.Call(ctx, base, r, scale);
  slots::AnimSetRootScale.Call(ctx, base, r, root);
  const bool attached = hh != 0 && head_prepared;
  // The header belongs to the table entry, not to this character. Left raised, the count would
  // grow with each further character made from the same body.
  if (head_prepared) add_state_words(base, bh, hh, -1);
  if (attached) slots::CharacterModelAttachPart.Call(ctx, base, r, attach, hh);
  // Zeroing the optional part's state word takes it off this model. It is done after a confirmed
  // attachment, since the head's node states do not exist before that.
  if (attached && keep == 0 && head_attached(ctx, base, r, attach, hh)) {
    const auto& head = View<ModelHeader>(base, hh);
    const uint32_t optional = View<ModelSpecialNodes>(base, head.special_nodes).optional_part;
    if (head.optional_parts > 0 && optional != 0)
      Store32(base, slots::ModelNodeState.Call(ctx, base, r, optional), 0);
  }
  return r;
}

// Attaches the head, confirms it by reading the mount's state back, and then fills the new node
// states from the head's first header word.
TB_GUEST_SIGNED_FUNCTION(CharacterModelAttachPart, uint32_t r, uint32_t attach, uint32_t hh) {
  const uint32_t header = View<ModelRecord>(base, r).header;
  slots::ModelAttachSubModel.Call(ctx, base, r, header, attach, hh);
  // A head refused for lack of room has no states to fill.
  if (!head_attached(ctx, base, r, attach, hh)) return;
  const int32_t states = View<ModelHeader>(base, header).state_words;
  // This affects debug output alone: 140 words print nothing, 141 do, and a non-zero set-up phase
  // silences it. The head is attached either way.
  if (Load32(base, kModelSetupPhase) == 0 && states > kStateWordWarning)
    debug_print(ctx, base, kManyStatesFormat, static_cast<uint32_t>(states));
  slots::ModelInitNodeStates.Call(ctx, base, r, Load32(base, hh));
}

// Takes the body number in r3 and leaves the head number there, with -1 for none. Bodies marked as
// cycling walk through their list in order; the others share one head that stays the same until
// the pick word is changed.
TB_GUEST_FUNCTION(PickHeadForBody) {
  if (View<BodyModelEntry>(base, body_entry(ctx.r3.s32)).cycling_heads != 0) {
    // These two draws are thrown away. They still advance the shared generator, so dropping them
    // would shift later random results.
    slots::RandomInt.Call(ctx, base);
    slots::RandomInt.Call(ctx, base);
    const uint32_t count = Load32(base, kCyclingHeadCountWord);
    const uint32_t p = Load32(base, kCyclingHeadNextWord);
    // An empty list hands out no head (and divides by nothing).
    if (count == 0 || p >= count) {
      ctx.r3.s64 = -1;
      return;
    }
    ctx.r3.s64 = static_cast<int32_t>(Load32(base, kCyclingHeadList + 4 * p));
    // The index wraps at the end of the list: with three heads, 2 is followed by 0.
    Store32(base, kCyclingHeadNextWord, (p + 1) % count);
    return;
  }
  const uint32_t q = Load32(base, kFixedHeadPickWord);
  // This also catches an empty list, whose pick is 0 with a count of 0.
  if (q >= Load32(base, kFixedHeadCountWord)) {
    ctx.r3.s64 = -1;
    return;
  }
  ctx.r3.s64 = static_cast<int32_t>(Load32(base, kFixedHeadList + 4 * q));
}

// Draws a fresh head on each call and leaves the stage's pick words alone. The draws come before
// the empty test, so the generator moves the same whether a head is found or -1 is returned.
TB_GUEST_SIGNED_FUNCTION(RandomHeadForBody, int32_t arg1) {
  const bool cycling = View<BodyModelEntry>(base, body_entry(arg1)).cycling_heads != 0;
  const uint32_t list = cycling ? kCyclingHeadList : kFixedHeadList;
  const uint32_t count = Load32(base, cycling ? kCyclingHeadCountWord : kFixedHeadCountWord);
  const uint32_t v = draw_pair(ctx, base);
  return count == 0 ? -1 : static_cast<int32_t>(Load32(base, list + 4 * (v % count)));
}

TB_GUEST_SIGNED_FUNCTION(CountHeadLists) {
  Store32(base, kRandomBodyCountWord, list_length(base, kRandomBodyList));
  Store32(base, kCyclingHeadCountWord, list_length(base, kCyclingHeadList));
  Store32(base, kFixedHeadCountWord, list_length(base, kFixedHeadList));
}

// Stores the scale for later readers, then ramps the models that exist now. A slot whose model
// word is 0 is skipped.
TB_GUEST_SIGNED_FUNCTION(SetCharacterAnimTimeScale, float s) {
  StoreF32(base, kCharacterTimeScaleWord, s);
  const int32_t count = static_cast<int32_t>(Load32(base, kChrSlotCountWord));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t model = Load32(base, CharacterSlotAddress(base, i) + 28);
    if (model == 0) continue;
    slots::AnimRampTimeRate.Call(ctx, base, model, LoadF32(base, kCharacterTimeScaleWord),
                                 ImageFloat(base, kConst3B30));
  }
}

TB_GUEST_SIGNED_FUNCTION(CharacterAnimTimeScale) { return LoadF32(base, kCharacterTimeScaleWord); }

// Loads the heads of both lists; the random bodies are not loaded here but when a character is
// made from one. Then it draws the stage's starting picks.
TB_GUEST_SIGNED_FUNCTION(PreloadStageBodies) {
  for (uint32_t i = 0; i < Load32(base, kCyclingHeadCountWord); ++i)
    slots::EnsureBodyModelLoaded.Call(ctx, base, static_cast<int32_t>(Load32(base, kCyclingHeadList + 4 * i)),
                                      kConst3BD0);
  for (uint32_t i = 0; i < Load32(base, kFixedHeadCountWord); ++i)
    slots::EnsureBodyModelLoaded.Call(ctx, base, static_cast<int32_t>(Load32(base, kFixedHeadList + 4 * i)),
                                      kConst3BD0);
  // An empty list gives pick 0, which the pickers then refuse to use.
  const uint32_t picks[3][2] = {{kCyclingHeadNextWord, kCyclingHeadCountWord},
                                {kFixedHeadPickWord, kFixedHeadCountWord},
                                {kRandomBodyPickWord, kRandomBodyCountWord}};
  for (const auto& pick : picks) {
    // Each pick uses up its two draws even for an empty list, so the later picks do not depend on
    // the earlier counts. A combined draw of 11 with four entries gives pick 3.
    const uint32_t v = draw_pair(ctx, base);
    const uint32_t count = Load32(base, pick[1]);
    Store32(base, pick[0], count == 0 ? 0 : v % count);
  }
}

TB_GUEST_FUNCTION(CreateCharacterModelEx) {
  int32_t body = ctx.r3.s32, head = ctx.r4.s32;
  const uint32_t flags = ctx.r5.u32;
  const int32_t forced = static_cast<int32_t>(Load32(base, kForcedBodyNumber));
  // A word of -1 means no forced body. Otherwise the body is replaced and the head made to fit:
  // none for a body with its own head, the default where none was asked for, and the caller's
  // choice in other cases.
  if (forced != -1) {
    body = forced;
    if (View<BodyModelEntry>(base, body_entry(body)).no_head != 0) {
      head = -1;
    } else if (head == -1) {
      head = kForcedBodyDefaultHead;
    }
  }
  uint32_t keep = 0;
  // The fixed flag wins over the random one, and no draw is made for it. With the random flag, an
  // even second draw keeps the part; with neither flag it is removed.
  if (flags & kSetupHeadPartOn) {
    keep = 1;
  } else if (flags & kSetupHeadPartRandom) {
    slots::RandomInt.Call(ctx, base);
    keep = (slots::RandomInt.Call(ctx, base) & 1) == 0 ? 1 : 0;
  }
  // Read after the forced body has been applied, so that the flag and both headers belong to the
  // final numbers.
  const bool builtin = View<BodyModelEntry>(base, body_entry(body)).no_head != 0;
  const uint32_t body_model = View<BodyModelEntry>(base, body_entry(body)).header;
  // The sign test comes first because a negative head would address memory ahead of the table.
  const uint32_t head_model = head >= 0 && !builtin ? View<BodyModelEntry>(base, body_entry(head)).header : 0;
  // The model is this routine's result as well (left in r3).
  slots::CreateCharacterModel.Call(ctx, base, static_cast<int32_t>(body), static_cast<int32_t>(head), body_model,
                                   head_model, keep, 0u);
}

TB_GUEST_SIGNED_FUNCTION(CreateCharacterModelPlain, int32_t b, int32_t h, uint32_t bh, uint32_t hh, uint32_t keep) {
  return slots::CreateCharacterModel.Call(ctx, base, b, h, bh, hh, keep, 0u);
}

// Called as every set-up handler is: (stage, record, index); the stage is not read.
TB_GUEST_FUNCTION(SpawnGuardFromSetup) {
  // Returns early when there is no ground, body, model or placement. In those cases the set-up
  // record's character field is not written.
  const uint32_t setup = ctx.r4.u32, index = ctx.r5.u32;
  auto& setup_rec = View<GuardSetup>(base, setup);
  const uint32_t pad = Load32(base, kSetupSections + 24) + kPadRecordSize * setup_rec.pad;
  auto& pad_rec = View<StagePad>(base, pad);
  GuestFrame frame(ctx, 16);
  // The frame holds the ground position in its first 12 bytes and the room found in the word after
  // it.
  const uint32_t ground = frame.locals(), room = ground + 12;
  const uint32_t pad_room = pad_rec.floor;
  if (Load32(base, kPlacementTolerance) == 0)
    NoteUnplacedZero(kPlacementTolerance, "kPlacementTolerance", "guards are placed on their pads without a clearance test");
  if (slots::PlacementGroundLookup.Call(ctx, base, pad, pad_room, 0u, ground, room,
                                       ImageFloat(base, kPlacementTolerance)) == 0) {
    const uint32_t report = slots::TileDebugLabel.Call(ctx, base, pad_room);
    CallGuest(ctx, base, slots::CrtDebugPrint,
              {kNoGroundFormat, index + 1, static_cast<uint32_t>(setup_rec.id) + 1, report});
    return;
  }
  int32_t body = setup_rec.body;
  // 0xFFFF asks for the stage's random body. The pick was drawn once for the stage, so guards that
  // ask for it share a body unless the pick word changes.
  if (body == 0xFFFF) {
    const uint32_t pick = Load32(base, kRandomBodyPickWord);
    if (pick >= Load32(base, kRandomBodyCountWord)) {
      rex::GetLogger("game")->warn("guard {} asks for a random body but the stage has none", index + 1);
      return;
    }
    body = static_cast<int32_t>(Load32(base, kRandomBodyList + 4 * pick));
  }
  int32_t head = -1;
  if (View<BodyModelEntry>(base, body_entry(body)).no_head == 0) {
    // The signed read turns 0xFFFF into -1, which asks for a picked head. The body must be settled
    // by now, because the picker chooses its list by body.
    head = static_cast<int16_t>(setup_rec.head);
    if (head < 0) head = CallGuest(ctx, base, slots::PickHeadForBody, {static_cast<uint32_t>(body)});
  }
  const uint32_t flags = setup_rec.flags;
  const uint32_t model = CallGuest(ctx, base, slots::CreateCharacterModelEx,
                                   {static_cast<uint32_t>(body), static_cast<uint32_t>(head), flags});
  if (model == 0) return;
  slots::AngleOfVector2.Call(ctx, base, static_cast<float>(pad_rec.facing[0]), static_cast<float>(pad_rec.facing[2]));
  // The angle is taken from f1 at once, as the list lookup that follows may overwrite the
  // register.
  const double angle = ctx.f1.f64;
  const uint32_t list = StageObjectsCallsUp().find_ai_list.Call(ctx, base, static_cast<uint32_t>(setup_rec.ai_list));
  const uint32_t position =
      slots::CharacterSpawnPlacement.Call(ctx, base, model, ground, 0u, Load32(base, room), list, angle);
  if (position == 0) return;
  slots::ActiveListAppend.Call(ctx, base, position);
  slots::SetPositionFlag4.Call(ctx, base, position);
  // Placement creates the link from position to character, so the record is reached through the
  // owner word and its set-up values are filled in afterwards.
  const uint32_t r = View<PositionRecord>(base, position).owner;
  auto& chr_rec = View<CharacterRecord>(base, r);
  chr_rec.id = setup_rec.id;
  chr_rec.hearing_range = static_cast<float>(setup_rec.hearing) * ImageFloat(base, kSetupHearingScale);
  chr_rec.sight_range = static_cast<float>(setup_rec.sight);
  chr_rec.own_pad = setup_rec.own_pad;
  chr_rec.target_id = setup_rec.target_id;
  // The number is cut to a byte, so a guard without a separate head stores 255.
  chr_rec.head = static_cast<uint8_t>(head);
  chr_rec.body = static_cast<uint8_t>(body);
  // The set-up bits are added to the flags already in the record, which keeps those set during
  // placement.
  uint32_t chr_flags = chr_rec.flags20;
  if (flags & kSetupMayBeCloned) chr_flags |= kCharMayBeCloned;
  if (flags & kSetupNoDamage) chr_flags |= kCharNoDamage;
  chr_rec.flags20 = chr_flags;
  setup_rec.character = r;
}

namespace {
// The character passes draw the body's model over the head's.
const tb::UpperRoutineFill fill_body_model_of{tb::ModelCallsUp().body_model_of, tb::slots::BodyModelOf};
}  // namespace

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_load_character_model_files{tb::ItemsCallsUp().load_character_model_files,
                                                           tb::slots::LoadCharacterModelFiles};
const tb::UpperRoutineFill fill_spawn_guard_from_setup{tb::StageObjectsCallsUp().spawn_guard_from_setup,
                                                       tb::slots::SpawnGuardFromSetup};
}  // namespace
