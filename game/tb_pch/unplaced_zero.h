#pragma once
// A game word of the port's unplaced block that reads 0 where the feature
// cannot work with 0 (a step that never reaches its limit, a rate that never
// catches up): the reading routine takes its fallback and notes it here,
// which logs the word and the feature once per run.
#include <cstdint>
#include <string_view>

namespace tb {

// Logs "<name> reads 0: <what the feature does instead>" the first time
// for this address; true that first time.
bool NoteUnplacedZero(uint32_t address, std::string_view name, std::string_view fallback);
// How many words have been noted so far.
int UnplacedZeroCount();
// Tests: no word noted yet.
void ResetUnplacedZeroForTesting();

}  // namespace tb
