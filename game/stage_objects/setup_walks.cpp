// Walks of the stage's packed set-up record list. The list comes from the
// player's files: every walk stops at the end marker or at the end of the
// list's section, whichever comes first, and never hands out a record that
// runs past the section.
#include "stage_objects/active_object_calls.h"
#include "character_models/character_models.h"
#include "rex/logging.h"
#include "stage_objects/setup_records.h"
#include "record_reads.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/upper_calls.h"

using namespace tb;

namespace {

constexpr uint8_t kSizeWords[48] = {
    0,  63, 2, 32, 33, 32, 59, 33, 35, 7,  64, 149, 32, 54, 3, 0, 0,  32, 3, 4, 45, 34, 4, 4,
    1,  2,  2, 2,  2,  2,  4,  1,  4,  5,  1,  4,   32, 10, 4, 59, 45, 0,  32, 32, 5, 56, 7, 37};

uint32_t known_size(uint8_t kind) { return kind <= kSetupLastKind ? kSizeWords[kind] : 0; }

uint32_t size_words(uint8_t kind) {
  if (known_size(kind) == 0) {
    rex::GetLogger("stage")->warn("Stage set-up: record kind {} has no size", kind);
    return 1;
  }
  return known_size(kind);
}

// Calls `visit(record, index)` for each record before the end marker that
// lies wholly in the section; `visit` returns false to stop.
template <typename Visit>
void walk(const uint8_t* base, Visit&& visit) {
  const SetupListExtent list = SetupList(base);
  int32_t index = 0;
  uint32_t unsized = 0;
  for (uint32_t at = list.start; at != 0 && at + 4 <= list.end;) {
    const uint8_t kind = View<SetupRecordHead>(base, at).kind;
    if (kind == kSetupEnd) break;
    if (index >= kSetupRecordLimit) {
      rex::GetLogger("stage")->warn("Stage set-up: the list holds more than {} records; the rest is left out",
                                    kSetupRecordLimit);
      break;
    }
    uint32_t words = known_size(kind);
    if (words == 0) {
      // One word at a time, as the size routine answers; told once per walk.
      words = 1;
      ++unsized;
    }
    if (!RecordFits(list, at, words)) {
      rex::GetLogger("stage")->warn("Stage set-up: record {} runs past the end of the list", index + 1);
      break;
    }
    if (!visit(at, index)) break;
    at += 4 * words;
    ++index;
  }
  if (unsized != 0) rex::GetLogger("stage")->warn("Stage set-up: {} records of kinds without a size", unsized);
}

uint32_t record_by_index(const uint8_t* base, int32_t n) {
  uint32_t found = 0;
  if (n < 0) return 0;
  walk(base, [&](uint32_t record, int32_t index) {
    if (index != n) return true;
    found = record;
    return false;
  });
  return found;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(SetupRecordSizeWords,
                         uint32_t arg1) { return size_words(View<SetupRecordHead>(base, arg1).kind); }

TB_GUEST_SIGNED_FUNCTION(SetupRecordByIndex, int32_t arg1) { return record_by_index(base, arg1); }

TB_GUEST_SIGNED_FUNCTION(FindSetupRecordIndex, uint32_t wanted) {
  int32_t found = -1;
  walk(base, [&](uint32_t record, int32_t index) {
    if (record != wanted) return true;
    found = index;
    return false;
  });
  return found;
}

TB_GUEST_SIGNED_FUNCTION(FindSetupRecordIndexB, uint32_t position) {
  int32_t found = -1;
  const SetupListExtent list = SetupList(base);
  walk(base, [&](uint32_t record, int32_t index) {
    // Records shorter than 20 bytes share this word with the next record;
    // at the section's very end there is none to read.
    if (record + 20 > list.end || View<ObjectRecord>(base, record).position.get() != position) return true;
    found = index;
    return false;
  });
  return found;
}

TB_GUEST_SIGNED_FUNCTION(ObjectRecordByIndex, int32_t arg1) {
  const uint32_t record = record_by_index(base, arg1);
  // A record of an object kind with no size of its own (kind 41) is only an
  // object when a plain object's fields fit in the list after it.
  return record != 0 && IsObjectKind(View<SetupRecordHead>(base, record).kind) &&
                 RecordFits(SetupList(base), record, kPlainObjectWords)
             ? record
             : 0;
}

TB_GUEST_SIGNED_FUNCTION(CountSetupRecordsOfKind, uint8_t kind) {
  uint32_t count = 0;
  walk(base, [&](uint32_t record, int32_t) {
    count += View<SetupRecordHead>(base, record).kind == kind;
    return true;
  });
  return count;
}

TB_GUEST_SIGNED_FUNCTION(WalkSetupRecordsForObject, uint32_t kind, uint32_t out_a, uint32_t out_b, uint32_t new_test,
                         uint32_t fit_test, uint32_t fit_argument) {
  uint32_t a = 0, b = 0, fresh = 0;
  walk(base, [&](uint32_t record, int32_t) {
    if (View<SetupRecordHead>(base, record).kind != static_cast<uint8_t>(kind)) return true;
    // The set-up data's word may name any address: the record is read bytewise.
    const uint32_t position = View<ObjectRecord>(base, record).position.get();
    if (position == 0) {
      if (new_test == 0 && fit_test == 0) {
        fresh = record;
        return false;
      }
      return true;
    }
    const auto pr = ReadRecord<PositionRecord>(base, position);
    bool eligible = kind != 8 && (View<ObjectRecord>(base, record).state.get() & 0x80000000u) == 0 &&
                    (View<ObjectRecord>(base, record).flag_byte & kObjByteMultiplayer) == 0 &&
                    pr.parent == 0;
    if (eligible && fit_test != 0)
      eligible = slots::ModelRecordFits.Call(ctx, base, View<ObjectRecord>(base, record).model.get(),
                                             fit_argument) != 0;
    if (eligible) {
      if (a == 0 && (pr.flags & 0x02) == 0) a = record;
      if (b == 0) b = record;
    }
    return true;
  });
  if (fresh != 0) return fresh;
  Store32(base, out_a, a);
  Store32(base, out_b, b);
  return 0u;
}

TB_GUEST_SIGNED_FUNCTION(RemoveSetupObjects) {
  std::vector<uint32_t> records;
  walk(base, [&](uint32_t record, int32_t) {
    const uint8_t kind = View<SetupRecordHead>(base, record).kind;
    if (kind >= 1 && kind <= 47 && ((kKeptAtUnloadMask64 >> (kind - 1)) & 1) == 0) records.push_back(record);
    return true;
  });
  for (uint32_t record : records) StageObjectsCallsUp().remove_object_plain.Call(ctx, base, record, 1u);
}
