#pragma once
// The values of the port's own block (from kUnplacedBase) that the program
// carries itself: what the feature needs to work at all, chosen where the
// game's own value is not known. They are copied in before the title entry
// runs, and a block file in the game folder may override any of them.
// docs/unplaced_words.md lists every word of the block with its kind.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>


namespace tb {

// 0: a word the game itself writes (zero at start is its start value);
// 1: a value the game's description gives or fixes; 2: a value it leaves
// open that the feature needs, chosen here; 3: data only the player's image
// holds (names, tables, pictures), which the port cannot know.
enum class UnplacedKind : uint8_t { kRunTime = 0, kGiven = 1, kChosen = 2, kImageData = 3 };

struct BuiltInValue {
  uint32_t address;
  uint32_t bits;  // a word's big-endian value, a float's bits
  UnplacedKind kind;
};

std::span<const BuiltInValue> BuiltInBlock();
// Writes every built-in value into the guest's block.
void ApplyBuiltInBlock(uint8_t* base);

// One declared word of the block: where it is, the folder that owns it, its
// kind. The list is generated from the game's declarations
// (scripts/unplaced_words.py).
struct UnplacedWord {
  uint32_t address;
  std::string_view folder;
  std::string_view name;
  UnplacedKind kind;
};
std::span<const UnplacedWord> UnplacedWords();

// A stretch of the block that a block file wrote: its offset from
// kUnplacedBase and its size.
struct BlockSpan {
  uint32_t offset = 0;
  uint32_t size = 0;
};

// Where one owner folder's words got their values at load: from the
// built-in block, from a block file (which wins), or nowhere, so that a
// value word reads 0; run-time words are the game's own and counted apart.
struct UnplacedFolderCount {
  std::string_view folder;
  int built_in = 0, from_file = 0, zero = 0, run_time = 0;
};
// By folder in the order of their first word; `file` is what a block file
// wrote (empty without one).
std::vector<UnplacedFolderCount> CountUnplacedSources(const uint8_t* base, std::span<const BlockSpan> file);
// The counts in the start-up log: the totals, then one line per folder.
void LogUnplacedSources(const uint8_t* base, std::span<const BlockSpan> file);

}  // namespace tb
