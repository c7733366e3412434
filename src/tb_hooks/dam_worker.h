#pragma once
// The dam stage's mountain mesh holds stray triangles that show as a spike:
// a host thread finds their vertex runs in the physical blocks by their exact
// bytes and collapses each triangle onto its first vertex.
#include <cstdint>

namespace tb::hooks {

inline constexpr int32_t kDamStage = 33;
inline constexpr uint32_t kDamRunA = 288, kDamRunB = 72;  // bytes
extern const uint8_t kDamPatternA[kDamRunA];
extern const uint8_t kDamPatternB[kDamRunB];

// One pass over [start, end): runs collapsed.
uint32_t CollapseDamRuns(uint8_t* base, uint32_t start, uint64_t end);

// One step of the worker's loop without the wait: scans when the stage is
// the dam's and fewer than two collapses were made on this visit; answers
// the runs collapsed.
uint32_t DamWorkerPass(uint8_t* base);

// Starts the worker once per process; a thread that cannot start is logged.
void StartDamWorker(uint8_t* base);
// Ends the worker (it reads guest memory) before the program tears the guest
// memory down; no pass runs afterwards, and a later start does nothing.
void StopDamWorker();

// The frame tick starts the worker from the program's entry on: only the
// program's guest memory lives as long as the worker (tests run passes on
// demand instead).
void EnableFixWorkers();

void ResetDamWorkerForTesting();

}  // namespace tb::hooks
