/*
 * Swaps the guest's text routines for doubles that pass numbered handles through guest memory and
 * log each text on the host. A create opens an entry and stores a handle where r3 points; a later
 * step looks up the handle r4 points to and, if it is known, stores a new one through r3. Entries
 * in texts_ and sources_ share an index, and handles_ refers to them by it, so the three must grow
 * and be cleared together.
 */
#include "support/text_chain_recorder.h"

#include <utility>

#include "render_text/render_text.h"

namespace tb::test {

namespace {

// Double is protected: reached through a derived class for any bench.
struct BenchAccess : GuestBench {
  using DoubleBySlot = CallRecorder& (GuestBench::*)(rex::GuestFunctionSlot&, DoubleBody);
  // Naming the member through BenchAccess satisfies the protected access check, while its type
  // stays a GuestBench member pointer that can be applied to any bench.
  static constexpr DoubleBySlot kDouble = &BenchAccess::Double;
  static void DoubleOf(GuestBench& bench, rex::GuestFunctionSlot& slot, DoubleBody body) {
    (bench.*kDouble)(slot, std::move(body));
  }
};

// A null address gives an empty string, and the 512-character cap ends the read when no zero turns
// up.
std::string plain(const uint8_t* base, uint32_t address, bool narrow) {
  std::string s;
  for (uint32_t i = 0; address != 0 && i < 512; ++i) {
    const uint16_t c = narrow ? rex::Load8(base, address + i) : rex::Load16(base, address + 2 * i);
    if (c == 0) break;
    s.push_back(c < 128 ? static_cast<char>(c) : '?');
  }
  return s;
}

}  // namespace

void TextChainRecorder::make(PPCContext& c, uint8_t* base, bool sized) {
  RecordedText t;
  t.text = plain(base, c.r5.u32, narrow);
  t.font = c.r4.u32;
  t.sized = sized;
  if (sized) {
    t.size = c.f1.f64;
    // With no measure callback, "T50000" comes out as 36 by 8.
    const auto [w, h] = measure ? measure(t.text) : std::pair<int32_t, int32_t>{6 * static_cast<int32_t>(t.text.size()), 8};
    if (c.r6.u32 != 0) rex::Store32(base, c.r6.u32, static_cast<uint32_t>(w));
    if (c.r7.u32 != 0) rex::Store32(base, c.r7.u32, static_cast<uint32_t>(h));
  }
  texts_.push_back(t);
  sources_.push_back(c.r5.u32);
  handles_.push_back({next_, c.r3.u32, texts_.size() - 1});
  // Values count up and Clear does not reset them, so a stored word identifies one handle even
  // when the guest reuses the address.
  rex::Store32(base, c.r3.u32, next_++);
}

RecordedText* TextChainRecorder::step(PPCContext& c, uint8_t* base, const char* what) {
  const uint32_t in = rex::Load32(base, c.r4.u32);
  for (auto h = handles_.rbegin(); h != handles_.rend(); ++h) {
    if (h->value != in) continue;
    RecordedText& t = texts_[h->text];
    // The step must take the newest handle of its text's chain.
    for (auto later = handles_.rbegin(); later != h; ++later)
      if (later->text == h->text) t.chained = false;
    // A known value read from another address means the handle word was copied there instead of
    // being used where it was stored.
    if (h->address != c.r4.u32) t.chained = false;
    t.steps.push_back(what);
    // Growing handles_ can leave h dangling, so the loop must not go on after this.
    handles_.push_back({next_, c.r3.u32, h->text});
    rex::Store32(base, c.r3.u32, next_++);
    return &t;
  }
  // A step on no text's handle: a text of its own, marked broken.
  texts_.push_back({});
  sources_.push_back(0);
  texts_.back().chained = false;
  texts_.back().steps.push_back(what);
  return &texts_.back();
}

void TextChainRecorder::Install(GuestBench& bench) {
  BenchAccess::DoubleOf(bench, slots::TextCreate, [this](PPCContext& c, uint8_t* b) { make(c, b, false); });
  BenchAccess::DoubleOf(bench, slots::TextCreateSized, [this](PPCContext& c, uint8_t* b) { make(c, b, true); });
  BenchAccess::DoubleOf(bench, slots::TextSetPosition, [this](PPCContext& c, uint8_t* b) {
    RecordedText* t = step(c, b, "position");
    t->x = c.f1.f64;
    t->y = c.f2.f64;
  });
  BenchAccess::DoubleOf(bench, slots::TextSetColour, [this](PPCContext& c, uint8_t* b) { step(c, b, "colour")->colour = c.r5.u32; });
  BenchAccess::DoubleOf(bench, slots::TextSetColourRgb, [this](PPCContext& c, uint8_t* b) {
    // Bytes 0x12, 0x34 and 0x56 become 0x123456FF.
    step(c, b, "rgb")->colour = (c.r5.u32 & 0xFF) << 24 | (c.r6.u32 & 0xFF) << 16 | (c.r7.u32 & 0xFF) << 8 | 0xFF;
  });
  BenchAccess::DoubleOf(bench, slots::TextSetColourRgba, [this](PPCContext& c, uint8_t* b) {
    step(c, b, "rgba")->colour =
        (c.r5.u32 & 0xFF) << 24 | (c.r6.u32 & 0xFF) << 16 | (c.r7.u32 & 0xFF) << 8 | (c.r8.u32 & 0xFF);
  });
  BenchAccess::DoubleOf(bench, slots::TextSetScale, [this](PPCContext& c, uint8_t* b) { step(c, b, "scale")->scale = c.f1.f64; });
  BenchAccess::DoubleOf(bench, slots::TextSetWrapWidth, [this](PPCContext& c, uint8_t* b) { step(c, b, "wrap")->wrap = c.f1.f64; });
  // Value and address must both match. The handle stays listed, so releasing the same word again
  // counts again.
  BenchAccess::DoubleOf(bench, slots::ObjectRelease, [this](PPCContext& c, uint8_t* b) {
    const uint32_t value = rex::Load32(b, c.r3.u32);
    for (size_t i = 0; i < handles_.size(); ++i) {
      const Handle& h = handles_[i];
      if (h.value != value || h.address != c.r3.u32) continue;
      RecordedText& t = texts_[h.text];
      ++t.released;
      // The first handle is the text object itself: the chain draws it.
      bool first = true;
      for (size_t j = 0; j < i; ++j) first &= handles_[j].text != h.text;
      if (first) t.at_release = plain(b, sources_[h.text], narrow);
    }
  });
}

}  // namespace tb::test
