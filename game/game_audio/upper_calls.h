#pragma once
// What the audio asks of the layers above it: the players present, whose
// records give the listeners; the music's option level, the primary
// profile's second volume, which the players' options keep; a point sound's
// volume by the nearest player's distance, which the placed things work out;
// the port's hooks: the emitters' distance scaler, a hit body's sound heard
// without a position, the match music the lobby host chose.
// The folders that build the routines fill the places at start-up
// (architecture page, "Calls up through an interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct AudioUpperCalls {
  // () -> the players present.
  UpperRoutine<uint32_t()> count_players;
  // () -> the primary profile's second volume as a 16-bit level.
  UpperRoutine<uint32_t()> primary_volume_b;
  // (point): the sound's volume there by the nearest player's distance.
  UpperRoutine<void(uint32_t)> point_volume;
  // (emitter of the 3D-audio block): its curve distance scaler set.
  UpperRoutine<void(uint32_t)> audio_distance_scale;
  // (sound id, handle word), with the random sound's registers: played
  // without a position, then the second sound.
  UpperRoutine<void(uint32_t, uint32_t)> hit_sound_unpositioned;
  // (random music list, its count) -> non-zero, r4 the music number, when the
  // lobby host chose the match music.
  UpperRoutine<uint32_t(uint32_t, uint32_t)> match_music;
};

inline AudioUpperCalls& AudioCallsUp() {
  static constinit AudioUpperCalls places{};
  return places;
}

}  // namespace tb
