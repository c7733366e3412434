#pragma once
// The port's hooks placed inside this folder's routines: the slots the
// port fills (game_hooks/, src/), declared here beside their callers.
#include "tb_pch.h"

// Audio hooks of the port. (emitter of the 3D-audio block): the curve
// distance scaler set to kAudioDistanceScale.
TB_DECLARE_GUEST(SetAudioDistanceScale, 0)

// (sound id, handle word) inside PlayRandomSoundAtObject, with its
// registers: the sound of a hit body played without a position, then the
// second sound (PlaySecondarySoundAt).
TB_DECLARE_GUEST(HitSoundUnpositionedHook, 0)

// (random music list, its count) -> r3 non-zero and r4 the music number when
// the lobby host chose the match music.
TB_DECLARE_GUEST(tb_match_music, 0)
