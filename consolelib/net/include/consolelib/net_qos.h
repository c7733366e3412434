#pragma once
// The title service's bandwidth probe and the Ethernet link as the console
// reports them. On one machine every peer sits on loopback and would always
// look fast, so the rates a probe measures come from the console's
// configuration; tests script them, and the link, per console.
#include <cstdint>

#include "tb_pch.h"

namespace tb::netlib {

// The probe's result block as the console lays it out: entry count,
// entries still pending, then the entries.
struct QosResults {
  be<uint32_t> count;
  be<uint32_t> pending;
};
struct QosEntry {
  uint8_t flags;  // kQosComplete once measured
  uint8_t reserved;
  be<uint16_t> probes_sent;
  be<uint16_t> probes_received;
  be<uint16_t> data_size;
  be<uint32_t> data;
  be<uint16_t> rtt_min_ms;
  be<uint16_t> rtt_median_ms;
  be<uint32_t> up_bits_per_second;
  be<uint32_t> down_bits_per_second;
};
static_assert(sizeof(QosResults) == 8 && sizeof(QosEntry) == 24);
inline constexpr uint8_t kQosComplete = 0x01;
// A block's size for its one entry.
inline constexpr uint32_t kQosResultsSize = sizeof(QosResults) + sizeof(QosEntry);

struct QosServiceAnswer {
  uint32_t up_bits_per_second = 1'024'000;
  uint32_t down_bits_per_second = 4'096'000;
  // false: the lookup stays pending until CompleteQosLookups.
  bool immediate = true;
  // true: the entry ends without a measurement.
  bool unmeasured = false;
  // Non-zero: the lookup itself is refused with this code.
  uint32_t refuse = 0;
};
void SetQosServiceAnswer(const uint8_t* base, const QosServiceAnswer& answer);
// Ends every pending lookup of the console with its answer.
void CompleteQosLookups(uint8_t* base);
// Result blocks handed out and not yet released.
size_t LiveQosResults(const uint8_t* base);

// The link a console reports; up until a test says otherwise.
void SetEthernetLink(const uint8_t* base, bool up);
// Forgets a console's answers, link and result blocks.
void ForgetQos(const uint8_t* base);

// The release of result records that another stand-in hands out (the host
// lookups of the session service): true when the record was one of its own.
using QosRecordRelease = bool (*)(uint8_t* base, uint32_t record);
void SetOtherQosRelease(QosRecordRelease release);
QosRecordRelease OtherQosRelease();

}  // namespace tb::netlib

// (flags, event or 0, address of the results word) -> 0: a block with one
// entry measured against the title service, or the configured refusal.
TB_DECLARE_GUEST(__imp__XNetQosServiceLookup, 0)
// (results) -> 0: the block freed, this library's or the other stand-in's;
// a block neither handed out is left alone.
TB_DECLARE_GUEST(__imp__XNetQosRelease, 0)
// (address out) -> flags, non-zero once known: the debug address, the same
// as the title address on a console without a debug network.
TB_DECLARE_GUEST(__imp__XNetGetDebugXnAddr, 0)
