// The stage's pools of model records and animated models. While a stage is
// set up, records may grow past the pools; once it runs only pool entries
// with buffers large enough are handed out.
#include "character_models/character_models.h"
#include "tb_pch/math_types.h"
#include "game_pools/pools.h"
#include "rex/logging.h"
#include "image_constants.h"
#include "character_models/animated_model.h"

namespace {

using namespace tb;

// Hands out model records and animated models from two arrays in guest memory. build_pool lays an
// array out, take_record picks an entry for a header, and alloc_record runs the matching init on
// it; PoolRules carries what differs between the two pools. An entry is free while its header word
// is 0, so the init claims it and ModelRecordClearHeader gives it back. The setup phase word
// decides whether a request may fall back on a fresh stage allocation.
constexpr uint32_t kStagePool = 1;

uint32_t stage_alloc(PPCContext& ctx, uint8_t* base, uint32_t size) {
  return slots::PoolAllocRaw.Call(ctx, base, size, kStagePool);
}

// pool_word and count_word are guest addresses where the pool's address and entry count are kept.
// Entries lie stride bytes apart, while record_size is what gets allocated for each. reserve
// counts the extra entries at the tail, and reserve_words is the size of each one's state buffer
// in 32-bit words.
struct PoolRules {
  uint32_t pool_word, count_word, stride, record_size, reserve, reserve_words;
  const char* what;
};

constexpr PoolRules kRecords{kModelRecordPool, kModelRecordPoolCount, kModelRecordStride,
                             kModelRecordStride, kModelRecordReserve, 20, "model record"};
constexpr PoolRules kAnimated{kAnimatedModelPool, kAnimatedModelPoolCount, kAnimatedModelStride,
                              kAnimatedModelSize, kAnimatedModelReserve, 140, "animated model"};

// The reserve comes on top of the requested count: asking for 10 with a reserve of 2 makes 12
// entries, of which 10 and 11 get a buffer at once.
void build_pool(PPCContext& ctx, uint8_t* base, const PoolRules& rules, uint32_t count) {
  const uint32_t n = count + rules.reserve;
  rex::Store32(base, rules.count_word, n);
  const uint32_t pool = stage_alloc(ctx, base, rules.record_size * n);
  rex::Store32(base, rules.pool_word, pool);
  for (uint32_t i = 0; i < n; ++i) {
    auto& entry = View<ModelRecord>(base, pool + rules.stride * i);
    entry.header = 0;
    if (i < count) {
      // The capacity may stay unwritten here, because the fit test looks at it only once the
      // buffer address is non-zero.
      entry.states = 0;
    } else {
      entry.states = stage_alloc(ctx, base, rules.reserve_words * 4);
      entry.capacity = static_cast<uint16_t>(rules.reserve_words);
    }
  }
}

// A record of 0 means nothing was found. The default capacity 0xFFFF reads as -1 when taken as
// signed, so it is too small for any header that needs state words.
struct Taken {
  uint32_t record = 0, buffer = 0;
  uint16_t capacity = 0xFFFF;
};

// The record selection shared by both allocators.
Taken take_record(PPCContext& ctx, uint8_t* base, const PoolRules& rules, uint32_t header) {
  Taken t;
  const int32_t words = View<ModelHeader>(base, header).state_words;
  const uint32_t pool = rex::Load32(base, rules.pool_word);
  const int32_t n = static_cast<int32_t>(rex::Load32(base, rules.count_word));
  if (rex::Load32(base, kModelSetupPhase) != 0) {
    // The scan stops short of the reserved tail, which keeps those buffers for requests made after
    // setup.
    for (int32_t i = 0; i < n - int32_t(rules.reserve); ++i) {
      const uint32_t entry = pool + rules.stride * uint32_t(i);
      if (View<ModelRecord>(base, entry).header == 0) {
        t.record = entry;
        break;
      }
    }
    // A record allocated here lies outside the array, so clearing its header later does not make
    // it available to the scans.
    if (t.record == 0) t.record = stage_alloc(ctx, base, rules.record_size);
    if (t.record != 0 && words > 0) {
      // Rounds the byte size up to a multiple of 16: 5 words are 20 bytes and take 32.
      t.buffer = stage_alloc(ctx, base, (4 * uint32_t(words) + 15) & 0x3FFF0);
      t.capacity = static_cast<uint16_t>(words);
    }
    return t;
  }
  // The search goes on after the warning, since an entry that was given a larger buffer during
  // setup can still match.
  if (words > int32_t(rules.reserve_words))
    rex::GetLogger("models")->warn("Models: a {} needs {} state words; only reserved entries may hold it",
                                   rules.what, words);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t entry = pool + rules.stride * uint32_t(i);
    const auto& record = View<ModelRecord>(base, entry);
    if (record.header != 0) continue;
    const uint32_t buffer = record.states;
    // First fit, not best fit. A header without state words takes the first free entry, with or
    // without a buffer.
    if (words <= 0 || (buffer != 0 && static_cast<int16_t>(record.capacity.get()) >= words)) {
      t.record = entry;
      t.buffer = buffer;
      t.capacity = record.capacity;
      return t;
    }
  }
  return t;
}

// A record of the pool for the header, set up by `init` with its buffer;
// 0 when none fits.
template <typename Signature>
uint32_t alloc_record(PPCContext& ctx, uint8_t* base, const PoolRules& rules, const SignedGuestSlot<Signature>& init,
                      uint32_t header) {
  const Taken t = take_record(ctx, base, rules, header);
  if (t.record != 0) {
    init.Call(ctx, base, t.record, header, t.buffer);
    // Has to follow the init, which sets the capacity to 0xFFFF. Without this the entry's buffer
    // would fail every later fit test for a positive word count.
    View<ModelRecord>(base, t.record).capacity = t.capacity;
  }
  return t.record;
}

}  // namespace

// With counts of 0 both scans run over nothing, so the old pool addresses can stay in place until
// the pools are built again.
TB_GUEST_SIGNED_FUNCTION(ResetModelPoolWords) {
  rex::Store32(base, kAnimatedModelPoolCount, 0);
  rex::Store32(base, kModelRecordPoolCount, 0);
}

TB_GUEST_SIGNED_FUNCTION(SetModelSetupPhase, uint32_t phase) { rex::Store32(base, kModelSetupPhase, phase); }

TB_GUEST_SIGNED_FUNCTION(AllocModelRecordPool, uint32_t count) { build_pool(ctx, base, kRecords, count); }

TB_GUEST_SIGNED_FUNCTION(AllocAnimatedModelPool, uint32_t count) { build_pool(ctx, base, kAnimated, count); }

// The buffer address and capacity stay in the entry, ready for the next header that fits.
TB_GUEST_SIGNED_FUNCTION(ModelRecordClearHeader, uint32_t record) { View<ModelRecord>(base, record).header = 0; }

TB_GUEST_SIGNED_FUNCTION(ModelRecordInit, uint32_t record, uint32_t header, uint32_t states) {
  auto& model = View<ModelRecord>(base, record);
  model.header = header;
  model.states = states;
  // The image's 1.0 word as it is.
  rex::Store32(base, record + offsetof(ModelRecord, scale), rex::Load32(base, kConstAD8));
  model.capacity = 0xFFFF;
  model.parent_model = 0;
  model.parent_node = 0;
  // Reads through the header just stored, so the caller must pass a real one.
  slots::ModelInitNodeStates.Call(ctx, base, record, model.header.at(base).first_node.get());
}

TB_GUEST_SIGNED_FUNCTION(AnimatedModelInit, uint32_t m, uint32_t header, uint32_t states) {
  slots::ModelRecordInit.Call(ctx, base, m, header, states);
  const uint32_t one = rex::Load32(base, kConstAD8);
  const uint32_t zero = rex::Load32(base, kConstA80);
  const uint32_t minus_one = rex::Load32(base, kImageMinusOne);
  for (uint32_t at : {64u, 112u, 164u, 184u}) rex::Store32(base, m + at, one);
  // 32 and 84 are the current and previous animation addresses; 0 means the slot plays nothing.
  for (uint32_t at : {32u, 84u, 152u, 156u, 160u}) rex::Store32(base, m + at, 0);
  auto& model = View<AnimatedModel>(base, m);
  model.loop = 0;
  for (uint32_t at : {44u, 76u, 92u, 124u, 132u, 136u, 176u}) rex::Store32(base, m + at, zero);
  rex::Store32(base, m + 60, minus_one);
  rex::Store32(base, m + 108, minus_one);
}

TB_GUEST_SIGNED_FUNCTION(AllocModelRecord, uint32_t header) {
  return alloc_record(ctx, base, kRecords, slots::ModelRecordInit, header);
}

TB_GUEST_SIGNED_FUNCTION(AllocAnimatedModel, uint32_t header) {
  return alloc_record(ctx, base, kAnimated, slots::AnimatedModelInit, header);
}

// The same test take_record applies: a header needing 30 words does not fit a 20-word buffer, and
// one needing none fits even without a buffer.
TB_GUEST_SIGNED_FUNCTION(ModelRecordFits, uint32_t record_address, uint32_t header) {
  const int32_t words = View<ModelHeader>(base, header).state_words;
  const auto& record = View<ModelRecord>(base, record_address);
  uint32_t fits = 1;
  if (words > 0) fits = record.states != 0 && static_cast<int16_t>(record.capacity.get()) >= words;
  return fits;
}

// Stores the count that take_record and ModelRecordFits compare with, so it must be in place
// before a record is taken for this header.
TB_GUEST_SIGNED_FUNCTION(ModelPrepareStates, uint32_t header) {
  const uint32_t words =
      slots::ModelLayoutNodeStates.Call(ctx, base, rex::Load32(base, header)) & 0xFFFF;
  View<ModelHeader>(base, header).state_words = static_cast<int16_t>(static_cast<uint16_t>(words));
  return words;
}
