// Mission objectives and the lists of set-up records that other code walks:
// tags, conditions, briefing texts and the three door link lists. Lists are
// chains through a field of the records themselves, newest first.
#include <string>

#include "stage_objects/active_object_calls.h"
#include "world_geometry/placed_thing_routines.h"
#include "world_records/world_records.h"
#include "stage_words/stage_words.h"
#include "players/item_lists.h"
#include "players/item_tables.h"
#include "render_text/text_bank.h"
#include "rex/logging.h"
#include "stage_objects/setup_records.h"
#include "world_geometry/collision_tiles.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/objectives.h"
#include "stage_objects/player_items.h"
#include "stage_objects/upper_calls.h"
#include "unplaced_zero.h"

using namespace tb;

namespace {

constexpr int32_t kSummaryStage = 90;
constexpr uint32_t kArrivalListWord = kArrivalConditionListWord;
// Objective walks stop after this many records: an objective without its
// end record must not run on through the rest of the stage's memory.
constexpr uint32_t kObjectiveRecordLimit = 4096;

// Puts a record at the head of a list, with link as the byte offset of its chain field. The old
// head must be saved in the record before the head is overwritten, or the rest of the list is
// lost. A record already at the head would end up linked to itself.
void push(uint8_t* base, uint32_t head, uint32_t record, uint32_t link) {
  Store32(base, record + link, Load32(base, head));
  Store32(base, head, record);
}

// Only the low 16 bits of id count, so 0x10005 finds tag 5. Where two records share an id, the one
// pushed last is found.
uint32_t find_tag(const uint8_t* base, uint32_t id) {
  for (uint32_t r = Load32(base, kTagListWord), n = 0; r != 0 && n < kObjectiveRecordLimit;
       r = View<TagRecord>(base, r).next, ++n)
    if (View<TagRecord>(base, r).id == static_cast<uint16_t>(id)) return r;
  return 0;
}

// Gives 0 alike for an unknown tag, a tag without an object and an object whose tagged bit is not
// set, so callers have one case to test.
uint32_t tagged_object(const uint8_t* base, uint32_t id) {
  const uint32_t tag = find_tag(base, id);
  const uint32_t object = tag != 0 ? View<TagRecord>(base, tag).object.get() : 0;
  return object != 0 && (View<ObjectRecord>(base, object).state & kObjStateTagged) != 0 ? object : 0;
}

// Judges one record of an objective: 0 is still open, 1 is met and 2 is failed. Records that make
// no demand also answer 1, which leaves the combined status unchanged.
int32_t condition(PPCContext& ctx, uint8_t* base, uint32_t record) {
  // The order of the tests matters: the object must be non-zero before its record is read, and it
  // needs a position before its state is asked for.
  const auto intact = [&](uint32_t object) {
    return object != 0 && View<ObjectRecord>(base, object).position != 0 &&
           slots::ObjectStateTest.Call(ctx, base, object) != 0;
  };
  // The player's list holds PositionRecord addresses, so the object's position is looked up, not
  // the object. Callers rule out a zero object first.
  const auto carried = [&](uint32_t object) {
    return slots::PlayerListHasValue.Call(ctx, base,
                                          static_cast<uint32_t>(View<ObjectRecord>(base, object).position)) != 0;
  };
  const auto& c = View<ConditionRecord>(base, record);
  const uint32_t w4 = c.value;
  switch (c.head.kind) {
    case 23: case 24: case 31:
      return 1;
    case 25:
      // Met once the tagged object is no longer intact, which includes a tag that leads to no
      // object.
      return intact(tagged_object(base, w4)) ? 0 : 1;
    case 26: return StageObjectsCallsUp().ai_global_flags_test.Call(ctx, base, w4) != 0 ? 1 : 0;
    // The same flag test as kind 26 turned into a prohibition: a set flag fails the objective,
    // where there it meets it.
    case 27: return StageObjectsCallsUp().ai_global_flags_test.Call(ctx, base, w4) != 0 ? 2 : 1;
    case 28: {
      const uint32_t o = tagged_object(base, w4);
      // Losing the object fails this one, and having it intact but not carried only leaves it
      // open.
      if (!intact(o)) return 2;
      return carried(o) ? 1 : 0;
    }
    case 29: {
      const uint32_t o = tagged_object(base, w4);
      // The reverse of carrying: open while the player has the object and met otherwise, also when
      // the object is gone.
      return o != 0 && View<ObjectRecord>(base, o).position != 0 && carried(o) ? 0 : 1;
    }
    case 30:
      // The done mark is looked at first, so once it is set, losing the object later can no longer
      // fail the objective.
      if (c.done != 0) return 1;
      return intact(tagged_object(base, w4)) ? 0 : 2;
    case 32:
      return c.done != 0 ? 1 : 0;
    case 33:
      return View<ArrivalConditionRecord>(base, record).done != 0 ? 1 : 0;
    case 34:
      return slots::GetCurrentPlayerWord4376.Call(ctx, base) != 0 ? 1 : 0;
    default:
      rex::GetLogger("stage")->warn("Objectives: record kind {} inside an objective", c.head.kind);
      return 1;
  }
}

// Walks the records from the objective's start to its end record and keeps the worst result. A
// number outside the table answers 1, so it never holds up a mission.
int32_t objective_status(PPCContext& ctx, uint8_t* base, int32_t n) {
  if (n >= static_cast<int32_t>(kObjectiveCount) || n < 0) return 1;
  const uint32_t start = Load32(base, kObjectiveStarts + 4 * n);
  // Without a start record there is nothing to judge, and the last stored status is returned
  // instead.
  if (start == 0) return static_cast<int32_t>(Load32(base, kObjectiveDefaultStatus + 4 * n));
  const SetupListExtent list = SetupList(base);
  int32_t status = 1;
  uint32_t at = start;
  for (uint32_t seen = 0; seen < kObjectiveRecordLimit; ++seen) {
    const uint32_t words = slots::SetupRecordSizeWords.Call(ctx, base, at);
    // The start record lies in the list; its conditions must too.
    if (list.start != 0 && !RecordFits(list, at, words)) break;
    const uint8_t kind = View<SetupRecordHead>(base, at).kind;
    if (kind == 24) break;
    // The end of the whole set-up list also ends the walk, for an objective that has no end record
    // of its own.
    if (kind == kSetupEnd) break;
    const int32_t r = condition(ctx, base, at);
    // Status can only go from 1 to 0 or 2, and from 0 to 2. Results 1, 0, 1 give 0, results 0, 2,
    // 0 give 2, and an objective without conditions stays at 1.
    if (status == 1 && r != 1) status = r;
    else if (status == 0 && r == 2) status = 2;
    // Sizes are in words and addresses in bytes: a record of 4 words moves the walk on by 16.
    at += 4 * words;
  }
  return status;
}

}  // namespace

// The last argument must be the offset of the chain field that the list's walkers follow. It
// differs by record type: 8 for tags, 12 for most and 16 for kind 33 and door link C.
TB_GUEST_SIGNED_FUNCTION(PushKind22Tag, uint32_t record) { push(base, kTagListWord, record, 8); }
TB_GUEST_SIGNED_FUNCTION(PushKind30Condition, uint32_t record) { push(base, kUseConditionListWord, record, 12); }
TB_GUEST_SIGNED_FUNCTION(PushKind32Condition, uint32_t record) { push(base, kReachConditionListWord, record, 12); }
TB_GUEST_SIGNED_FUNCTION(PushKind33Condition, uint32_t record) { push(base, kArrivalListWord, record, 16); }
TB_GUEST_SIGNED_FUNCTION(PushKind35Record, uint32_t record) { push(base, kBriefingTextListWord, record, 12); }
TB_GUEST_SIGNED_FUNCTION(PushDoorLinkA, uint32_t record) { push(base, kDoorLinkListA, record, 12); }
TB_GUEST_SIGNED_FUNCTION(PushDoorLinkB, uint32_t record) { push(base, kDoorLinkListB, record, 12); }
// DoorLinkOpenTest walks this list to find the doors that hold an interlocked object shut.
TB_GUEST_SIGNED_FUNCTION(PushDoorLinkC, uint32_t arg1) { push(base, kDoorLinkListC, arg1, 16); }

TB_GUEST_SIGNED_FUNCTION(FindTagRecord, uint32_t id) { return find_tag(base, id); }
TB_GUEST_SIGNED_FUNCTION(TaggedObject, uint32_t arg1) { return tagged_object(base, arg1); }

TB_GUEST_SIGNED_FUNCTION(RegisterObjectiveStart, uint32_t record) {
  // The number is read as signed and checked on both sides before it indexes the table of starts.
  const int32_t n = View<ObjectiveStartRecord>(base, record).number;
  if (n < 0 || n >= static_cast<int32_t>(kObjectiveCount)) {
    // Ten objectives at most: a number past them has no entry to take it.
    rex::GetLogger("stage")->warn("Objectives: objective number {} is not 0 to 9; left out", n);
    return;
  }
  // A second record with the same number replaces the first.
  Store32(base, kObjectiveStarts + 4 * n, record);
  // This keeps the highest number seen, not how many were registered: objectives 0 and 3 alone
  // leave 3, and ObjectiveCount then reports 4.
  if (n > static_cast<int32_t>(Load32(base, kLastObjectiveIndex))) Store32(base, kLastObjectiveIndex, n);
}

// Clears the objective state. The summary stage keeps the last index and the stored statuses, and
// as the starts are cleared there too, ObjectiveStatus goes on reporting the stored results.
TB_GUEST_SIGNED_FUNCTION(ResetObjectives) {
  if (static_cast<int32_t>(slots::CurrentStage.Call(ctx, base)) != kSummaryStage) {
    // The value reads as -1 when signed, so objective 0 still counts as higher and ObjectiveCount
    // gives 0 until one is registered.
    Store32(base, kLastObjectiveIndex, 0xFFFFFFFF);
    for (uint32_t i = 0; i < kObjectiveCount; ++i) Store32(base, kObjectiveDefaultStatus + 4 * i, 0);
  }
  Store32(base, kObjectiveStatusFrozen, 0);
  for (uint32_t i = 0; i < kObjectiveCount; ++i) Store32(base, kObjectiveStarts + 4 * i, 0);
  // push links each new record to the old head, so a head left standing would chain new records to
  // old ones. The three door link heads are not among those cleared here.
  for (uint32_t head : {kTagListWord, kBriefingTextListWord, kReachConditionListWord, kArrivalListWord,
                        kUseConditionListWord})
    Store32(base, head, 0);
}

TB_GUEST_SIGNED_FUNCTION(ObjectiveStatus, int32_t arg1) { return objective_status(ctx, base, arg1); }

// Marks the objective list changed for the pages that show it.
TB_GUEST_SIGNED_FUNCTION(SetObjectivesChanged) { Store32(base, kObjectivesChangedWord, 1); }

TB_GUEST_SIGNED_FUNCTION(ObjectiveCount) { return static_cast<int32_t>(Load32(base, kLastObjectiveIndex)) + 1; }

// Objectives whose lowest difficulty is above the current one are passed over: at difficulty 1,
// one that asks for 2 cannot hold up the result. With no objectives registered the answer is 1.
TB_GUEST_SIGNED_FUNCTION(AllObjectivesComplete) {
  for (int32_t i = 0; i < static_cast<int32_t>(Load32(base, kLastObjectiveIndex)) + 1; ++i) {
    // The bound keeps the index inside the ten-entry table; an objective without a start record
    // counts at every difficulty from 0 up.
    const uint32_t start = i <= 9 ? Load32(base, kObjectiveStarts + 4 * i) : 0;
    const int32_t minimum = start != 0 ? View<ObjectiveStartRecord>(base, start).difficulty : 0;
    if (static_cast<int32_t>(slots::CurrentDifficulty.Call(ctx, base)) >= minimum &&
        objective_status(ctx, base, i) != 1) {
      return 0;
    }
  }
  return 1;
}

// Stores status 1 for objectives whose flag bit 0 is set, unless they are stored as failed. While
// the start record stands, ObjectiveStatus still judges the conditions; the stored value is what
// ObjectiveStatusText compares with and what remains once the starts are cleared.
TB_GUEST_SIGNED_FUNCTION(ObjectiveDefaultStatusUpdate) {
  for (uint32_t i = 0; i < kObjectiveCount; ++i) {
    const uint32_t start = Load32(base, kObjectiveStarts + 4 * i);
    if (start != 0 && (View<ObjectiveStartRecord>(base, start).flags & 1) != 0 && Load32(base, kObjectiveDefaultStatus + 4 * i) != 2)
      Store32(base, kObjectiveDefaultStatus + 4 * i, 1);
  }
}

// Silences ObjectiveStatusText until ResetObjectives clears the word again.
TB_GUEST_SIGNED_FUNCTION(FreezeObjectiveMessages) { Store32(base, kObjectiveStatusFrozen, 1); }

// Marks the conditions whose pad stands in the given room. The mark is not taken back here, so
// entering once is enough.
TB_GUEST_SIGNED_FUNCTION(CheckReachConditions, uint32_t room) {
  for (uint32_t r = Load32(base, kReachConditionListWord), n = 0; r != 0 && n < kObjectiveRecordLimit;
       r = View<ConditionRecord>(base, r).next, ++n) {
    auto& reach = View<ConditionRecord>(base, r);
    if (reach.done != 0) continue;
    const uint32_t pad = PadAddress(base, static_cast<int32_t>(reach.value.get()));
    auto& pad_rec = View<StagePad>(base, pad);
    // An unknown pad yields address 0 and then counts as having no floor, which leaves its
    // condition unmet.
    const uint32_t floor = pad != 0 ? pad_rec.floor : 0;
    // Rooms are compared as bytes, so only the low 8 bits of the argument take part.
    if (floor != 0 && View<CollisionTile>(base, floor).room == static_cast<uint8_t>(room)) reach.done = 1;
  }
}

namespace {

constexpr uint32_t kObjectiveText = 45100;
constexpr uint32_t kStatusTexts[3] = {45102, 45101, 45103};  // by status 0, 1, 2
constexpr uint32_t kPartUnits = 50;  // each half of the line
// 97 is the character code of a lower-case a. The shift turns the letters into numbers from 26 up
// for the game variant, so the third line passes 99 or 28 to its format.
constexpr int32_t kFirstLetter = 97, kVariantLetterShift = 71;

// Appends up to `limit` units of a 16-bit text; returns the new length.
uint32_t append_text(uint8_t* base, uint32_t buffer, uint32_t length, uint32_t text, uint32_t limit) {
  // A zero text address adds nothing. The length counts 16-bit units, and no closing zero is
  // written, so the caller must add one.
  for (uint32_t n = 0; text != 0 && n < limit; ++n, ++length) {
    const uint16_t unit = Load16(base, text + 2 * n);
    if (unit == 0) break;
    Store16(base, buffer + 2 * length, unit);
  }
  return length;
}

// The image's number format, with only the conversions a number needs: a
// format from the player's files never reads arguments that are not there.
uint32_t append_number(uint8_t* base, uint32_t buffer, uint32_t length, uint32_t format, int32_t value,
                       uint32_t limit) {
  // Every unit goes through here, so the limit also holds in the middle of a number: the digits
  // that no longer fit are dropped.
  const auto put = [&](uint16_t unit) {
    if (limit == 0) return;
    Store16(base, buffer + 2 * length++, unit);
    --limit;
  };
  for (uint32_t i = 0; format != 0 && i < 64 && limit != 0; ++i) {
    const uint8_t ch = Load8(base, format + i);
    if (ch == 0) break;
    if (ch != '%') {
      put(ch);
      continue;
    }
    // The character after the percent sign is consumed whatever it is, and an unknown one prints
    // nothing. Widths are therefore not understood: "%5d" loses its "%5" and prints a plain d.
    // Each conversion prints the same value.
    const uint8_t conversion = Load8(base, format + ++i);
    if (conversion == 'c') {
      put(static_cast<uint16_t>(value & 0xFF));
    } else if (conversion == 'd') {
      const std::string digits = std::to_string(value);
      for (char d : digits) put(static_cast<uint16_t>(d));
    } else if (conversion == '%') {
      put('%');
    } else if (conversion == 0) {
      break;
    }
  }
  return length;
}

}  // namespace

// Compares every objective's fresh status with the stored one, stores the changes and shows a line
// for each. The buffer holds two halves of 50 units and a closing zero, 202 bytes in all.
TB_GUEST_SIGNED_FUNCTION(ObjectiveStatusText) {
  GuestFrame frame(ctx, 2 * (2 * kPartUnits + 1));
  const uint32_t buffer = frame.locals();
  rex::FillBytes(base, buffer, 0, 2 * (2 * kPartUnits + 1));
  // Returning before the loop also leaves the stored statuses untouched while messages are frozen.
  if (Load32(base, kObjectiveStatusFrozen) != 0) return;
  int32_t letter = kFirstLetter;
  for (int32_t i = 0; i <= static_cast<int32_t>(Load32(base, kLastObjectiveIndex)) && i < static_cast<int32_t>(kObjectiveCount);
       ++i) {
    const int32_t status = objective_status(ctx, base, i);
    const uint32_t start = Load32(base, kObjectiveStarts + 4 * i);
    const int32_t minimum = start != 0 ? View<ObjectiveStartRecord>(base, start).difficulty : 0;
    const bool applies = static_cast<int32_t>(slots::CurrentDifficulty.Call(ctx, base)) >= minimum;
    // The change is stored even if the objective does not apply at this difficulty; only the
    // message is held back.
    if (status != static_cast<int32_t>(Load32(base, kObjectiveDefaultStatus + 4 * i))) {
      Store32(base, kObjectiveDefaultStatus + 4 * i, static_cast<uint32_t>(status));
      if (applies) {
        rex::FillBytes(base, buffer, 0, 2 * (2 * kPartUnits + 1));
        uint32_t length = append_text(base, buffer, 0, slots::TextById.Call(ctx, base, kObjectiveText),
                                      kPartUnits);
        const bool variant = Load32(base, kGameVariantWord) != 0;
        UnplacedDataMissing(base, variant ? kObjectiveFormatB : kObjectiveFormatA, 4,
                            "kObjectiveFormatA, kObjectiveFormatB", "the objectives' lines show no letter");
        // Heading and letter share the first half: 30 units of heading leave 20 here. The length
        // cannot exceed 50, so the subtraction does not wrap, and the status text then ends at
        // unit 100 at the latest, where the closing zero still fits.
        length = append_number(base, buffer, length, variant ? kObjectiveFormatB : kObjectiveFormatA,
                               variant ? letter - kVariantLetterShift : letter, kPartUnits - length);
        // Keeps the index inside the three status texts, because a status may come straight from
        // the stored word.
        if (status >= 0 && status <= 2)
          length = append_text(base, buffer, length,
                               slots::TextById.Call(ctx, base, kStatusTexts[status]), kPartUnits);
        Store16(base, buffer + 2 * length, 0);
        StageObjectsCallsUp().show_on_screen_message.Call(ctx, base, buffer);
      }
    }
    // The letter advances for objectives that apply, changed or not, so the lettering has no gaps:
    // if the second of three does not apply, the third is shown as b.
    if (applies) ++letter;
  }
}

namespace {

constexpr uint32_t kBriefingFallback[3] = {45097, 45098, 45099};  // sections 0, 1, later

// Returns 0 for a number out of range as well as for an empty entry.
uint32_t objective_start(const uint8_t* base, int32_t n) {
  return n >= 0 && n < static_cast<int32_t>(kObjectiveCount) ? Load32(base, kObjectiveStarts + 4 * n) : 0;
}

}  // namespace

// Finds the text for a briefing section, with a fixed text per section when the stage supplies
// none.
TB_GUEST_SIGNED_FUNCTION(BriefingText, uint32_t section) {
  for (uint32_t r = Load32(base, kBriefingTextListWord), n = 0; r != 0 && n < kObjectiveRecordLimit;
       r = View<BriefingTextRecord>(base, r).next, ++n) {
    const auto& text = View<BriefingTextRecord>(base, r);
    if (text.section != section) continue;
    if (const uint16_t id = text.text; id != 0) {
      return slots::TextById.Call(ctx, base, id);
    }
    // The newest record for the section decides. If its text id is 0, older records are not tried
    // and the fallback is used.
    break;
  }
  // Sections from 2 up share the last fallback, so section 5 also reads entry 2.
  return slots::TextById.Call(ctx, base, kBriefingFallback[section < 2 ? section : 2]);
}

// The result is 0 when the objective has no start record, so callers must allow for having no
// text.
TB_GUEST_SIGNED_FUNCTION(ObjectiveDescription, int32_t arg1) {
  const uint32_t start = objective_start(base, arg1);
  return start != 0 ? slots::TextById.Call(ctx, base,
                                           static_cast<uint32_t>(View<ObjectiveStartRecord>(base, start).text)) : 0;
}

TB_GUEST_SIGNED_FUNCTION(ObjectiveStartField, int32_t arg1) {
  // A 0 from this method can mean either a lowest difficulty of 0 or no start record at all.
  const uint32_t start = objective_start(base, arg1);
  // A signed byte: the lowest difficulty at which the objective applies.
  return start != 0 ? static_cast<uint64_t>(static_cast<int64_t>(View<ObjectiveStartRecord>(base, start).difficulty)) : 0;
}
