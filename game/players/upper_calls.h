#pragma once
// What the players' code asks of the network above it: the network players'
// lookups and names, a slot's online-session record, the sign-in and join
// check and a session option; the port's settled option bit 3. The places
// are filled at start-up by the folder that builds each routine (architecture page, "Calls up through an
// interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct PlayersUpperCalls {
  // (id a, id b) -> 1 when the two 8-byte ids are equal.
  UpperRoutine<uint32_t(uint32_t, uint32_t)> id8_compare;
  // (network player, name): the name copied, at most 15 characters.
  UpperRoutine<void(uint32_t, uint32_t)> net_name_copy;
  // (user word) -> the network player with that word, or 0.
  UpperRoutine<uint32_t(uint32_t)> net_object_find_by_user_word;
  // (object id) -> the registered network player, or 0.
  UpperRoutine<uint32_t(uint32_t)> net_object_map_find;
  // (network player) -> its player number: the replicated property on the
  // front end, the latched copy in a stage.
  UpperRoutine<uint32_t(uint32_t)> net_player_setting_get;
  // (a slot's online-session record): cleared; its request collected; reset.
  UpperRoutine<void(uint32_t)> player_slot_session_clear;
  UpperRoutine<void(uint32_t)> player_slot_session_wait;
  UpperRoutine<uint32_t(uint32_t)> player_slot_session_reset;
  // (title, user, value): the session's first context option applied.
  UpperRoutine<void(uint32_t, uint32_t, uint32_t)> session_option_apply_a;
  // (user, byte) -> the sign-in and join check's answer.
  UpperRoutine<uint32_t(uint32_t, uint32_t)> signin_and_join_check;
  // (address of the word about to become option bit 3 when the profile
  // settles): the port's value stored there.
  UpperRoutine<void(uint32_t)> force_option_bit3;
};

inline PlayersUpperCalls& PlayersCallsUp() {
  static constinit PlayersUpperCalls places{};
  return places;
}

}  // namespace tb
