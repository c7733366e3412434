#pragma once
// A game word of the port's unplaced block that reads 0 on a player's copy
// (the block file that would fill it is the synthetic game's alone): the
// reading routine takes its fallback, or computes with the 0, and notes it
// here, which logs the words and what the player gets once per run.
#include <cstdint>
#include <string_view>

namespace tb {

// Logs "<names> reads 0: <what the feature does instead>" ("read" for a list
// "kA, kB") the first time for this address and fallback (each feature that
// reads the word logs its own line once); true that first time.
bool NoteUnplacedZero(uint32_t address, std::string_view names, std::string_view fallback);
// Whether the `bytes` from `address` all read 0, as a table or a feature's
// constants do that no block file filled; the first time they do, noted as
// NoteUnplacedZero notes `address`.
bool UnplacedDataMissing(const uint8_t* base, uint32_t address, uint32_t bytes, std::string_view names,
                         std::string_view fallback);
// The float at `address`, or `fallback` where it reads 0 (noted as
// NoteUnplacedZero notes it): a value the port tells from another word of
// the player's copy or from what the routine draws.
float UnplacedFloatOr(const uint8_t* base, uint32_t address, float fallback, std::string_view names,
                      std::string_view what);
// The float at `address`, noted as NoteUnplacedZero notes it where it reads
// 0: the routine computes with the 0, and `what` says what that gives.
float UnplacedFloat(const uint8_t* base, uint32_t address, std::string_view names, std::string_view what);
// How many lines have been logged so far.
int UnplacedZeroCount();
// Tests: no word noted yet.
void ResetUnplacedZeroForTesting();

}  // namespace tb
