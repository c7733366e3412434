#pragma once
// Doubles of the 2D text chain: each text made, what every step of its chain
// gave it, and whether every step took the handle the step before it handed
// out, as the chain's steps must.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/guest_bench.h"

namespace tb::test {

struct RecordedText {
  std::string text;  // its characters below 128, others as '?'
  uint32_t font = 0;
  bool sized = false;      // made by the measuring create
  double size = 0;         // the measuring create's text size
  double x = 0, y = 0;     // TextSetPosition
  uint32_t colour = 0;     // TextSetColour's word, or the RGB(A) steps' bytes as 0xRRGGBBAA
  double scale = 0;        // TextSetScale
  double wrap = 0;         // TextSetWrapWidth
  std::vector<std::string> steps;  // "position", "colour", "rgb", "rgba", "scale", "wrap", in order
  bool chained = true;     // every step took the handle the previous one handed out
  size_t released = 0;     // handles of its chain released
  std::string at_release;  // the text read again when its first handle is released
};

class TextChainRecorder {
 public:
  // Doubles TextCreate, TextCreateSized, the set steps and ObjectRelease.
  void Install(GuestBench& bench);
  // (width, height) the measuring create reports; default 6 units a
  // character by 8.
  std::function<std::pair<int32_t, int32_t>(const std::string&)> measure;
  // Texts of 8-bit characters, as the C library's formatted lines are.
  bool narrow = false;
  const std::vector<RecordedText>& texts() const { return texts_; }
  void Clear() {
    texts_.clear();
    handles_.clear();
    sources_.clear();
  }

 private:
  struct Handle {
    uint32_t value, address;
    size_t text;
  };
  std::vector<uint32_t> sources_;  // each text's guest address
  void make(PPCContext& c, uint8_t* base, bool sized);
  RecordedText* step(PPCContext& c, uint8_t* base, const char* what);
  std::vector<RecordedText> texts_;
  std::vector<Handle> handles_;
  uint32_t next_ = 0x7E000001;
};

}  // namespace tb::test
