#pragma once
// What the in-game menu asks of the port above it: the options page's
// eleven rows, the main list's hidden rows 3 and 4, and the volumes the
// profile keeps doubled. The port fills the places at start-up (architecture
// page, "Calls up through an interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct MenusUpperCalls {
  // (options page row): wrapped onto the port's rows, the row word too.
  UpperRoutine<void(uint32_t)> options_row_wrap;
  // (address of the next option row) after each row of the options page.
  UpperRoutine<void(uint32_t)> option_row_loop;
  // (main list row) -> the row drawn there.
  UpperRoutine<uint32_t(uint32_t)> main_list_step;
  // (), r11 the moved main-list row, r10 0, r9 the menu words' base: the
  // hidden rows passed, then the main list's input at its tail.
  UpperRoutine<void()> main_cursor_down;
  UpperRoutine<void()> main_cursor_up;
  // (slot) -> the slot's volume halved; (slot, level): stored doubled.
  UpperRoutine<uint32_t(uint32_t)> volume_a_read;
  UpperRoutine<void(uint32_t, uint32_t)> volume_a_write;
  UpperRoutine<uint32_t(uint32_t)> music_volume_read;
  UpperRoutine<void(uint32_t, uint32_t)> music_volume_write;
};

inline MenusUpperCalls& MenusCallsUp() {
  static constinit MenusUpperCalls places{};
  return places;
}

}  // namespace tb
