// The menu's tree of pages and items, built once at start-up from the
// game's general pool, and the binding of the kinds' operations.
#include <cstring>
#include <iterator>
#include <tuple>

#include "characters/characters.h"
#include "debug_menu/debug_menu.h"
#include "game_pools/pools.h"
#include "image_constants.h"
#include "rex/logging.h"
#include "stage_objects/setup_records.h"

namespace tb {
namespace {

// Builds the debug menu as pages of doubly linked items and fills in the host routines behind the
// items' operation tables. DebugMenuBuild binds the operations first, then runs build_tree, and
// last makes the root the current page. Builder allocates every page and item and remembers the
// first failed allocation, after which it hands out nothing more. Items join a page either at the
// bottom, in table order, or through DebugMenuPageInsertSorted, in label order. Both ways expect
// an item whose head is already written, and the sorted way also needs its final label.
constexpr uint32_t kBodyRowSize = 36;
constexpr uint32_t kAssetRowSize = 16;
// Both ends are included, so rows 212 to 223 give 12 items.
constexpr int32_t kFirstModelRow = 212;
constexpr int32_t kLastModelRow = 223;

// Rows of a page built by appending: a label and the kind's own field.
struct LabelledWord {
  uint32_t label;
  // Holds a modifier code in kModifierPageB and the address of a flag byte in kSwitchPage and
  // kRootToggles.
  uint32_t word;
};

constexpr uint32_t kModifierPageAFirstLabel = 0x82001914;  // code 80
// The position sets the code: entry 0 is code 35 and entry 19 is code 54. An entry inserted in the
// middle would shift the code of each label after it.
constexpr uint32_t kModifierPageALabels[] = {
    0x820018E8, 0x820018C4, 0x820018A4, 0x8200186C, 0x82001834, 0x82001810, 0x820017F0,
    0x820017CC, 0x82001798, 0x8200176C, 0x82001740, 0x82001714, 0x820016E8, 0x820016C4,
    0x82001694, 0x82001668, 0x82001648, 0x82001628, 0x82001608, 0x820015E8};  // codes 35..54

constexpr LabelledWord kModifierPageB[] = {
    {0x820015B8, 3},  {0x820015A4, 12}, {0x8200158C, 79}, {0x82001570, 11}, {0x8200155C, 10},
    {0x82001540, 2},  {0x82001518, 76}, {0x82001504, 23}, {0x820014E4, 15}, {0x820014CC, 27},
    {0x820014B0, 77}, {0x8200149C, 14}, {0x82001484, 24}, {0x82001460, 78}};

constexpr LabelledWord kSwitchPage[] = {
    {0x8200133C, 0x82420234}, {0x820012F8, 0x82420235}, {0x820012B8, 0x82420236},
    {0x82001270, 0x82420237}, {0x82001220, 0x82420238}, {0x820011F4, 0x82F0CB9A},
    {0x820011DC, 0x8242023A}, {0x820011BC, 0x82F0CB9B}, {0x82001198, 0x82F0CB99},
    {0x82001164, 0x8242023F}, {0x8200114C, 0x8242023B}, {0x82001134, 0x8242023C},
    {0x82001120, 0x82420242}, {0x8200110C, 0x8242023D}, {0x820010F0, 0x82F0CBA3},
    {0x820010D4, 0x82F0CBA2}, {0x820010B4, 0x82F0CBA0}, {0x8200109C, 0x8242023E},
    {0x8200107C, 0x82F0CBA4}, {0x82001068, 0x82420239}, {0x82001050, 0x82F0CBA1},
    {0x82001028, 0x82420241}, {0x82001000, 0x82420240}, {0x82000FE4, 0x82F0CBA5}};

struct CallbackRow {
  // Label address and two guest code addresses, copied into the item as they are.
  uint32_t label, on, off;
};
constexpr CallbackRow kRootCallbacks[] = {{0x820013DC, 0x82092188, 0x82092198},
                                          {0x820013BC, 0x820921A8, 0x820921B8},
                                          {0x82001398, 0x820921C8, 0x820921D8}};

// Tuning rows: float rows name the image floats copied as step and limits;
// byte and integer rows carry their numbers.
enum class Tuning { kFloat, kToggle, kByte, kInt };
struct TuningRow {
  Tuning kind;
  // For a float row, step, lower and upper are addresses of image floats; for byte and integer
  // rows they are the numbers themselves. A toggle row uses just label and variable, so its other
  // fields are 0.
  uint32_t label, variable, step, lower, upper, format;
};
constexpr TuningRow kTuningPage[] = {
    {Tuning::kFloat, 0x82000F24, 0x82420244, 0x82000F40, 0x82000A80, 0x82000F44, 0x82000F38},
    {Tuning::kFloat, 0x82000F10, 0x82420248, 0x82000F40, 0x82000A80, 0x82000F44, 0x82000F38},
    {Tuning::kFloat, 0x82000EEC, 0x8242024C, 0x82000F40, 0x82000A80, 0x82000B88, 0x82000F38},
    {Tuning::kFloat, 0x82000EC4, 0x82420250, 0x82000F40, 0x82000A80, 0x82000B88, 0x82000F38},
    {Tuning::kFloat, 0x82000E90, 0x82F73138, 0x82000AD8, 0x82000A80, 0x82000EB4, 0x82000EB8},
    {Tuning::kToggle, 0x82000E74, 0x82420243, 0, 0, 0, 0},
    {Tuning::kByte, 0x82000E5C, 0x828587FB, 1, 0, 255, 0x82000EB8},
    {Tuning::kByte, 0x82000E40, 0x828587FC, 1, 0, 255, 0x82000EB8},
    {Tuning::kByte, 0x82000E24, 0x828587FD, 1, 0, 255, 0x82000EB8},
    {Tuning::kFloat, 0x82000DF8, 0x82420254, 0x82000E18, 0x82000E1C, 0x82000E20, 0x82000F38},
    {Tuning::kFloat, 0x82000DD8, 0x82420258, 0x82000E18, 0x82000E1C, 0x82000E20, 0x82000F38},
    {Tuning::kFloat, 0x82000DC0, 0x8242025C, 0x82000E18, 0x82000A80, 0x82000AD8, 0x82000F38},
    {Tuning::kFloat, 0x82000DA0, 0x82858804, 0x82000F40, 0x82000A80, 0x82000B88, 0x82000F38},
    {Tuning::kInt, 0x82000D80, 0x82858800, 1, 0, 200000, 0x82000EB8},
    {Tuning::kFloat, 0x82000D64, 0x82858828, 0x82000AD8, 0x82000D7C, 0x82000A80, 0x82000EB8}};

// Titles and labels of the pages and their links.
constexpr uint32_t kRootTitle = 0x82001998;
// Serves as the page's title and as the label of its link in the root, as do the switch, tuning
// and sound titles. Pages with a separate link constant show a different text in the root.
constexpr uint32_t kModifierPageATitle = 0x82001980;
constexpr uint32_t kCompleteAllLabel = 0x8200195C;
constexpr uint32_t kCompleteNextLabel = 0x82001938;
constexpr uint32_t kModifierPageBTitle = 0x820015D0;
constexpr uint32_t kModifierPageBLink = 0x820013F0;
constexpr uint32_t kStageUpLabel = 0x82001448;
constexpr uint32_t kStageDownLabel = 0x82001430;
constexpr uint32_t kFreeCameraLabel = 0x82001400;
constexpr uint32_t kNetStatsToggleLabel = 0x8200137C;
constexpr uint32_t kSwitchPageTitle = 0x8200135C;
constexpr uint32_t kBodyPageTitle = 0x82000FC0;
constexpr uint32_t kBodyPageLink = 0x82000F9C;
constexpr uint32_t kModelPageTitle = 0x82000F84;
constexpr uint32_t kModelPageLink = 0x82000F6C;
constexpr uint32_t kTuningPageTitle = 0x82000F48;
constexpr uint32_t kSoundPageTitle = 0x82000D28;
constexpr uint32_t kSoundUpLabel = 0x82000D10;
constexpr uint32_t kSoundDownLabel = 0x82000CF8;
constexpr uint32_t kPlaySoundLabel = 0x82000CE0;
constexpr uint32_t kReturnPageTitle = kConstCDC;
constexpr uint32_t kReturnPageLink = 0x82000C90;
// The root's two last toggles: label and flag.
constexpr LabelledWord kRootToggles[] = {{0x82000C68, kSessionDebugSwitch}, {0x82000C44, 0x82F0CBA7}};
constexpr uint32_t kRestartAudioLabel = 0x82000C2C;

// Writes the four words that begin an item and clears both links. It has to run before the item is
// linked, because a later call would cut the item out of its page's chain.
void head(uint8_t* base, uint32_t item, uint32_t operations, uint32_t label) {
  auto& h = View<DebugMenuItem>(base, item);
  h.operations = operations;
  h.label = label;
  h.below = 0;
  h.above = 0;
}

// Sets only the upward link of the new item and relies on head having left below at 0, which marks
// the end of the page for the draw and navigation walks. The first item also becomes the top and
// the cursor.
void append(uint8_t* base, uint32_t page_address, uint32_t item) {
  auto& page = View<DebugMenuPage>(base, page_address);
  auto& i = View<DebugMenuItem>(base, item);
  i.above = page.bottom;
  if (page.bottom != 0) {
    View<DebugMenuItem>(base, page.bottom).below = item;
  } else {
    page.cursor = item;
    page.top = item;
  }
  page.bottom = item;
}

// The bounded 8-bit to 16-bit conversion of the console library: a text
// that does not fit with its terminator leaves the buffer empty.
void widen_bounded(uint8_t* base, uint32_t dst, uint32_t units, uint32_t src) {
  uint32_t n = 0;
  while (n < units && Load8(base, src + n) != 0) ++n;
  // With units of 8, a 7-character name fits with its terminator, while an 8-character one stops
  // the count at 8 and gives an empty label. At most units bytes of the source are read.
  if (n >= units) {
    Store16(base, dst, 0);
    rex::GetLogger("game")->warn("Debug menu: the name at 0x{:08X} has {} or more characters; its label is empty",
                                 src, units);
    return;
  }
  // Each byte is zero-extended to 16 bits, so 0xE9 becomes 0x00E9.
  for (uint32_t i = 0; i < n; ++i) Store16(base, dst + 2 * i, Load8(base, src + i));
  Store16(base, dst + 2 * n, 0);
}

// Label order: 16-bit units as unsigned numbers, a text that ends first
// sorts first.
int compare_labels(const uint8_t* base, uint32_t a, uint32_t b) {
  // The index counts bytes, hence the step of 2 for each 16-bit unit.
  for (uint32_t i = 0;; i += 2) {
    const uint16_t x = Load16(base, a + i), y = Load16(base, b + i);
    // The terminator takes part as 0: for "AB" against "ABC" the third units are 0 and 'C', so the
    // shorter text sorts first. Capitals sort before small letters.
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

// Allocation and linking in the order of the build; the first failure
// stops it and keeps what is linked.
class Builder {
 public:
  Builder(PPCContext& ctx, uint8_t* base) : ctx_(ctx), base_(base) {}

  bool failed() const { return failed_; }

  uint32_t alloc(uint32_t size) {
    // The failure sticks. Later requests return 0 even if a smaller block would still fit, so the
    // tree ends at one point instead of having gaps, and the error is logged once.
    if (failed_) return 0;
    const uint32_t block = slots::GameAlloc.Call(ctx_, base_, size);
    if (block == 0) {
      failed_ = true;
      rex::GetLogger("game")->error("Debug menu: the game pool has no {}-byte block; the menu keeps what is built",
                                    size);
    }
    return block;
  }

  uint32_t page(uint32_t title) {
    const uint32_t p = alloc(sizeof(DebugMenuPage));
    if (p == 0) return 0;
    auto& page = View<DebugMenuPage>(base_, p);
    // The page keeps the address of the title, not a copy, so the text has to outlive the page.
    // The message page relies on this to show a changing title.
    page.title = title;
    page.top = 0;
    page.bottom = 0;
    page.cursor = 0;
    // With 0 here DebugMenuInput ignores the back button on this page.
    page.back = 0;
    page.countdown = 0;
    return p;
  }

  // A 20-byte item of one word after the head.
  uint32_t word_item(uint32_t page, uint32_t operations, uint32_t label, uint32_t word) {
    const uint32_t item = alloc(20);
    // This return also covers a page of 0. Such a page comes only from a failed allocation, and
    // after that alloc returns 0, so append does not run on it.
    if (item == 0) return 0;
    head(base_, item, operations, label);
    // Offset 16 is the first byte after the head. The word is a target page for links, a code for
    // modifiers, a flag address for toggles and a signed step for the stage items.
    Store32(base_, item + 16, word);
    append(base_, page, item);
    return item;
  }

  // Makes an item with nothing after its head, for kinds whose operation needs no data of its own.
  uint32_t action(uint32_t page, uint32_t operations, uint32_t label) {
    const uint32_t item = alloc(sizeof(DebugMenuItem));
    if (item == 0) return 0;
    head(base_, item, operations, label);
    append(base_, page, item);
    return item;
  }

  // The item's label must be final before this call, since the insertion compares label texts to
  // find the place.
  void sorted(uint32_t page, uint32_t item) {
    slots::DebugMenuPageInsertSorted.Call(ctx_, base_, page, item);
  }

  void tuning(uint32_t page, const TuningRow& r) {
    if (r.kind == Tuning::kToggle) {
      word_item(page, kToggleItemOps, r.label, r.variable);
      return;
    }
    // Integer rows take the float item's size, and the last branch fills a DebugMenuIntItem in
    // that block. The integer item must therefore not grow beyond the float one.
    const uint32_t size = r.kind == Tuning::kByte ? sizeof(DebugMenuByteItem) : sizeof(DebugMenuFloatItem);
    const uint32_t item = alloc(size);
    if (item == 0) return;
    if (r.kind == Tuning::kFloat) {
      auto& f = View<DebugMenuFloatItem>(base_, item);
      head(base_, item, kFloatItemOps, r.label);
      f.variable = r.variable;
      // The float is read once, here, so a later change to the image constant does not reach the
      // item.
      f.step = ImageFloat(base_, r.step);
      f.lower = ImageFloat(base_, r.lower);
      f.upper = ImageFloat(base_, r.upper);
      f.format = r.format;
    } else if (r.kind == Tuning::kByte) {
      auto& b = View<DebugMenuByteItem>(base_, item);
      head(base_, item, kByteItemOps, r.label);
      b.variable = r.variable;
      // The row's numbers are narrowed to 8 bits, so a byte row has to stay within 0 to 255.
      b.step = static_cast<uint8_t>(r.step);
      b.lower = static_cast<uint8_t>(r.lower);
      b.upper = static_cast<uint8_t>(r.upper);
      b.format = r.format;
    } else {
      auto& n = View<DebugMenuIntItem>(base_, item);
      head(base_, item, kIntItemOps, r.label);
      n.variable = r.variable;
      n.step = static_cast<int32_t>(r.step);
      n.lower = static_cast<int32_t>(r.lower);
      n.upper = static_cast<int32_t>(r.upper);
      n.format = r.format;
    }
    // Linking comes last, so the page never holds an item with unfilled fields.
    append(base_, page, item);
  }

 private:
  PPCContext& ctx_;
  uint8_t* base_;
  bool failed_ = false;
};

void build_tree(PPCContext& ctx, uint8_t* base) {
  Builder b(ctx, base);
  const uint32_t root = b.page(kRootTitle);
  if (root == 0) return;
  // Stored before the pages are built, so that a build stopped halfway still leaves a root with
  // the items linked so far.
  Store32(base, kDebugMenuRoot, root);
  // Each page is filled before its link joins the root.
  auto link = [&](uint32_t from, uint32_t label, uint32_t target) {
    // Returns 0 after a failure, which keeps a page whose filling was cut short from being linked
    // into the root.
    return b.failed() ? 0 : b.word_item(from, kLinkItemOps, label, target);
  };

  const uint32_t page_a = b.page(kModifierPageATitle);
  if (b.failed()) return;
  b.action(page_a, kCompleteAllOps, kCompleteAllLabel);
  b.action(page_a, kCompleteNextOps, kCompleteNextLabel);
  b.word_item(page_a, kModifierItemOps, kModifierPageAFirstLabel, 80);
  for (uint32_t i = 0; i < std::size(kModifierPageALabels) && !b.failed(); ++i) {
    b.word_item(page_a, kModifierItemOps, kModifierPageALabels[i], 35 + i);
  }
  link(root, kModifierPageATitle, page_a);

  const uint32_t page_b = b.page(kModifierPageBTitle);
  if (b.failed()) return;
  for (const auto& row : kModifierPageB) b.word_item(page_b, kModifierItemOps, row.label, row.word);
  b.word_item(page_b, kStageStepOps, kStageUpLabel, 1);
  // Read as a signed number this is -1, the opposite of the step of 1 above.
  b.word_item(page_b, kStageStepOps, kStageDownLabel, 0xFFFFFFFFu);
  b.action(page_b, kFreeCameraOps, kFreeCameraLabel);
  link(root, kModifierPageBLink, page_b);

  for (const auto& row : kRootCallbacks) {
    // Callback items carry three words after the head, more than word_item writes, so they are
    // filled by hand.
    const uint32_t item = b.alloc(sizeof(DebugMenuCallbackItem));
    if (item == 0) return;
    head(base, item, kCallbackItemOps, row.label);
    auto& c = View<DebugMenuCallbackItem>(base, item);
    // 0 makes DebugMenuCallbackItemDraw show the box empty at first.
    c.state = 0;
    c.on = row.on;
    c.off = row.off;
    append(base, root, item);
  }
  b.word_item(root, kToggleItemOps, kNetStatsToggleLabel, kNetStatsFlag);

  const uint32_t switches = b.page(kSwitchPageTitle);
  if (b.failed()) return;
  for (const auto& row : kSwitchPage) b.word_item(switches, kToggleItemOps, row.label, row.word);
  link(root, kSwitchPageTitle, switches);

  const uint32_t bodies = b.page(kBodyPageTitle);
  if (b.failed()) return;
  // The table ends at the first row whose name address, 4 bytes into the row, is 0. For row 2 that
  // word lies at 36 * 2 + 4 = 76 bytes from the start.
  for (uint32_t row = 0; Load32(base, kBodyModelTable + kBodyRowSize * row + 4) != 0; ++row) {
    const uint32_t item = b.alloc(sizeof(DebugMenuRowItem));
    if (item == 0) return;
    // The init call writes the label and returns the item, so the label is ready when the
    // insertion compares it. The page ends up in name order, and the row kept in the item still
    // points back to the table.
    b.sorted(bodies, slots::DebugMenuBodyItemInit.Call(ctx, base, item, static_cast<int32_t>(row)));
  }
  link(root, kBodyPageLink, bodies);

  const uint32_t models = b.page(kModelPageTitle);
  if (b.failed()) return;
  for (int32_t row = kFirstModelRow; row <= kLastModelRow; ++row) {
    const uint32_t item = b.alloc(sizeof(DebugMenuRowItem));
    if (item == 0) return;
    auto& m = View<DebugMenuRowItem>(base, item);
    m.row = row;
    head(base, item, kModelItemOps, 0);
    // The name is widened into a buffer inside the item, right after the head. Row 212 takes its
    // name address from byte 16 * 212 + 4 = 3396 of the asset table.
    widen_bounded(base, item + 16, kDebugMenuLabelUnits,
                  Load32(base, kAssetTable + kAssetRowSize * static_cast<uint32_t>(row) + 4));
    // The label points into the item's own block, so the item cannot be copied elsewhere without
    // setting it again. It is set before the sorted insertion, which reads it.
    m.head.label = item + 16;
    b.sorted(models, item);
  }
  link(root, kModelPageLink, models);

  const uint32_t tuning = b.page(kTuningPageTitle);
  if (b.failed()) return;
  for (const auto& row : kTuningPage) b.tuning(tuning, row);
  link(root, kTuningPageTitle, tuning);

  // The message page's title is also its link's label: a bounded copy,
  // empty when the text does not fit.
  {
    uint32_t n = 0;
    while (n < kDebugMenuLabelUnits && Load16(base, kDebugMenuMessageTitleText + 2 * n) != 0) ++n;
    // The limit is reached only when no terminator was found within the buffer's size, and then
    // the title becomes empty instead of being cut.
    if (n >= kDebugMenuLabelUnits) n = 0;
    for (uint32_t i = 0; i < n; ++i) {
      Store16(base, kDebugMenuMessageTitle + 2 * i, Load16(base, kDebugMenuMessageTitleText + 2 * i));
    }
    Store16(base, kDebugMenuMessageTitle + 2 * n, 0);
  }
  const uint32_t messages = b.page(kDebugMenuMessageTitle);
  if (b.failed()) return;
  // DebugMenuAddMessage adds lines only once this address is set.
  Store32(base, kDebugMenuMessagePage, messages);
  Store32(base, kDebugMenuMessageLink, link(root, kDebugMenuMessageTitle, messages));

  const uint32_t sounds = b.page(kSoundPageTitle);
  if (b.failed()) return;
  for (const auto& [ops, label, step] : {std::tuple{kSoundStepOps, kSoundUpLabel, 1u},
                                         std::tuple{kSoundStepOps, kSoundDownLabel, 0xFFFFFFFFu},
                                         std::tuple{kPlaySoundOps, kPlaySoundLabel, 0u}}) {
    // The play item is a bare head, so it gets the smaller block, and the step must not be written
    // past its end. The 0 in its tuple goes unused.
    const uint32_t item = b.alloc(ops == kPlaySoundOps ? sizeof(DebugMenuItem) : sizeof(DebugMenuStepItem));
    if (item == 0) return;
    head(base, item, ops, label);
    if (ops != kPlaySoundOps) Store32(base, item + 16, step);
    // The order on the page follows the label texts, not the order of the tuples.
    b.sorted(sounds, item);
  }
  link(root, kSoundPageTitle, sounds);

  const uint32_t back = b.page(kReturnPageTitle);
  if (b.failed()) return;
  // This page holds one link, and it leads to the root, which in turn links here. The pages thus
  // form a loop, and code that visits them by following links needs a way to stop.
  link(back, kReturnPageTitle, root);
  link(root, kReturnPageLink, back);

  for (const auto& row : kRootToggles) b.word_item(root, kToggleItemOps, row.label, row.word);
  b.action(root, kRestartAudioOps, kRestartAudioLabel);
}

// Pairs the guest address of a kind's operation table with the host routines for activation and
// update. The draw entry has no field here and is not bound by this code.
struct KindOperations {
  uint32_t table;
  PPCFunc* activate;
  PPCFunc* update;
};

// Only the float, byte and integer kinds have an update routine of their own. Message items use
// the no-update routine for activation as well. A new kind with its own table needs a row here for
// these two entries to be bound.
const KindOperations kKinds[] = {
    {kLinkItemOps, &ThroughSlot<slots::DebugMenuLinkItemActivate>, &ThroughSlot<slots::DebugMenuItemNoUpdate>},
    {kModifierItemOps, &ThroughSlot<slots::DebugMenuModifierItemActivate>,
     &ThroughSlot<slots::DebugMenuItemNoUpdate>},
    {kToggleItemOps, &ThroughSlot<slots::DebugMenuToggleItemActivate>, &ThroughSlot<slots::DebugMenuItemNoUpdate>},
    {kStageStepOps, &ThroughSlot<slots::DebugMenuStageStep>, &ThroughSlot<slots::DebugMenuItemNoUpdate>},
    {kSoundStepOps, &ThroughSlot<slots::DebugMenuSoundStep>, &ThroughSlot<slots::DebugMenuItemNoUpdate>},
    {kCallbackItemOps, &ThroughSlot<slots::DebugMenuCallbackItemActivate>,
     &ThroughSlot<slots::DebugMenuItemNoUpdate>},
    {kFloatItemOps, &ThroughSlot<slots::DebugMenuFloatItemActivate>, &ThroughSlot<slots::DebugMenuFloatItemUpdate>},
    {kByteItemOps, &ThroughSlot<slots::DebugMenuByteItemActivate>, &ThroughSlot<slots::DebugMenuByteItemUpdate>},
    {kIntItemOps, &ThroughSlot<slots::DebugMenuIntItemActivate>, &ThroughSlot<slots::DebugMenuIntItemUpdate>},
    {kBodyItemOps, &ThroughSlot<slots::DebugMenuBodyItemActivate>, &ThroughSlot<slots::DebugMenuItemNoUpdate>},
    {kModelItemOps, &ThroughSlot<slots::DebugMenuModelItemActivate>, &ThroughSlot<slots::DebugMenuItemNoUpdate>},
    {kCompleteAllOps, &ThroughSlot<slots::DebugMenuCompleteAllStages>, &ThroughSlot<slots::DebugMenuItemNoUpdate>},
    {kCompleteNextOps, &ThroughSlot<slots::DebugMenuCompleteNextStage>,
     &ThroughSlot<slots::DebugMenuItemNoUpdate>},
    {kFreeCameraOps, &ThroughSlot<slots::DebugMenuToggleFreeCamera>, &ThroughSlot<slots::DebugMenuItemNoUpdate>},
    {kPlaySoundOps, &ThroughSlot<slots::DebugMenuPlaySelectedSound>, &ThroughSlot<slots::DebugMenuItemNoUpdate>},
    {kRestartAudioOps, &ThroughSlot<slots::DebugMenuRestartAudio>, &ThroughSlot<slots::DebugMenuItemNoUpdate>},
    {kMessageItemOps, &ThroughSlot<slots::DebugMenuItemNoUpdate>, &ThroughSlot<slots::DebugMenuItemNoUpdate>},
};

void bind_entry(uint8_t* base, uint32_t target, PPCFunc* fn) {
  // The subtraction is unsigned, so a target below the code base wraps to a large number and the
  // one upper test can catch it. An offset such as 6 is skipped because guest code addresses are
  // multiples of 4.
  const uint32_t offset = target - rex::kCodeBase;
  if (offset >= rex::kIndirectSpan || (offset & 3) != 0) return;
  PPCFunc* present;
  std::memcpy(&present, base + rex::IndirectEntryOffset(target), sizeof present);
  // A routine already present is kept. Where several tables name the same target, the first one
  // bound stays, and running the binding again changes nothing.
  if (present == nullptr) std::memcpy(base + rex::IndirectEntryOffset(target), &fn, sizeof fn);
}

}  // namespace

void BindDebugMenuOperations(uint8_t* base) {
  for (const auto& kind : kKinds) {
    // The targets are read from the tables in guest memory, so those tables must be loaded before
    // this runs.
    bind_entry(base, Load32(base, kind.table + kOpActivate), kind.activate);
    bind_entry(base, Load32(base, kind.table + kOpUpdate), kind.update);
  }
}

}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(DebugMenuBuild) {
  BindDebugMenuOperations(base);
  build_tree(ctx, base);
  // Runs even when the build stopped early, so the menu opens on whatever part of the root was
  // linked.
  Store32(base, kDebugMenuCurrentPage, Load32(base, kDebugMenuRoot));
}

// Prepares a body item without linking it: row, head, then the name widened into the item's own
// buffer. The row must be one whose table entry has a name. Returning the item lets build_tree
// pass the call straight to the sorted insertion.
TB_GUEST_SIGNED_FUNCTION(DebugMenuBodyItemInit, uint32_t item, int32_t row) {
  auto& b = View<DebugMenuRowItem>(base, item);
  b.row = row;
  head(base, item, kBodyItemOps, 0);
  widen_bounded(base, item + 16, kDebugMenuLabelUnits,
                Load32(base, kBodyModelTable + kBodyRowSize * static_cast<uint32_t>(row) + 4));
  b.head.label = item + 16;
  return item;
}

TB_GUEST_SIGNED_FUNCTION(DebugMenuPageInsertSorted, uint32_t page_address, uint32_t item) {
  auto& page = View<DebugMenuPage>(base, page_address);
  auto& i = View<DebugMenuItem>(base, item);
  if (page.bottom == 0) {
    // The first item inserted becomes the cursor, and later insertions leave it alone. The cursor
    // can therefore start in the middle of a sorted page.
    page.cursor = item;
    page.bottom = item;
    page.top = item;
    return;
  }
  // The search climbs from the bottom and stops at the first label that sorts before the new one,
  // which is right only if the page is already in order. With A, C, C on the page, a new C passes
  // both and lands just below A.
  uint32_t c = page.bottom;
  // Equal labels go above the ones already there.
  while (compare_labels(base, View<DebugMenuItem>(base, c).label, i.label) >= 0) {
    // No label sorts before the new one, so it becomes the top. Its above link stays 0 from head,
    // which ends an upward walk.
    if (c == page.top) {
      i.below = page.top;
      View<DebugMenuItem>(base, page.top).above = item;
      page.top = item;
      return;
    }
    c = View<DebugMenuItem>(base, c).above;
  }
  auto& under = View<DebugMenuItem>(base, c);
  i.above = c;
  // The old lower neighbour has to be taken over before under.below is overwritten, or the rest of
  // the page would be lost.
  i.below = under.below;
  if (under.below != 0) View<DebugMenuItem>(base, under.below).above = item;
  under.below = item;
  // When the new item went under the last one, the page's bottom must follow, since append and the
  // next search both start from it.
  if (page.bottom == c) page.bottom = item;
}
