#pragma once
// The TBUNPLACED lines logged while it lives, from no word noted: what a
// feature says it does on a player's copy, where its game data reads 0.
#include <string>
#include <vector>

#include "support/guest_bench.h"
#include "unplaced_zero.h"

namespace tb::test {

class UnplacedNotes {
 public:
  UnplacedNotes() { ResetUnplacedZeroForTesting(); }
  ~UnplacedNotes() { ResetUnplacedZeroForTesting(); }
  // The lines' texts after "TBUNPLACED ".
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (const auto& line : log_.lines()) {
      const auto at = line.find("TBUNPLACED ");
      if (at != std::string::npos) out.push_back(line.substr(at + 11));
    }
    return out;
  }
  // The one line that names `word` ("" none; two lines name it: "2 lines").
  std::string About(const std::string& word) const {
    std::string found;
    int count = 0;
    for (const auto& line : Lines()) {
      const auto names_end = line.find(" read");
      const std::string names = line.substr(0, names_end);
      for (size_t at = names.find(word); at != std::string::npos; at = names.find(word, at + 1)) {
        const size_t end = at + word.size();
        if ((at == 0 || names[at - 1] == ' ') && (end == names.size() || names[end] == ',')) {
          found = line;
          ++count;
          break;
        }
      }
    }
    return count > 1 ? std::to_string(count) + " lines" : found;
  }
  bool Named(const std::string& word) const { return !About(word).empty(); }

 private:
  LogCapture log_;
};

}  // namespace tb::test
