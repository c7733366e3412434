#pragma once
// Effects and game audio: sound effects, sound slots, music control and the
// in-game effect steps.
#include "tb_pch.h"

namespace tb {

// The sound bank of the sound effects.
inline constexpr uint32_t kEffectsBankWord = 0x83064DE8;

inline constexpr uint32_t kAudioEngineRecordWord = 0x83064DE0;

// Sound-effect ids run 0 .. count - 1; the table holds one 8-bit name
// address (or 0) per id.
inline constexpr uint32_t kSoundIdCount = 0x83064CB0;
inline constexpr uint32_t kSoundNameTable = 0x82DEE4D8;

}  // namespace tb

// (engine record, sound number, address of the caller's handle word, sound
// bank, source-file string, line) -> the sound slot or 0; the slot is also
// written into the handle word.
TB_DECLARE_GUEST(PlaySoundEffect, 0x82144920)
// (object, start point, orientation matrix, velocity, spin vector or matrix,
// flag): places an object launched by the current player, from its body
// toward the start point; sets the object's state bit 0x80 when placed.
TB_DECLARE_GUEST(EffectPlacementForPlayer, 0x820A1800)
// (): the two effect counters of a fired alternate-control weapon set to 6.
TB_DECLARE_GUEST(HandFireEffectLeaf, 0x8213E630)
// (sound slot, address of three floats): the slot plays at that point.
TB_DECLARE_GUEST(SetSoundPosition, 0x821448F8)
// (sound slot) -> 0 when null or not playing, else 1 or 2.
TB_DECLARE_GUEST(GetSoundState, 0x82144970)
// (sound slot); a null slot is ignored.
TB_DECLARE_GUEST(StopSound, 0x82144A08)
// () -> the music state 0..6.
TB_DECLARE_GUEST(GetMusicState, 0x82144C50)
// (new state 0..6).
TB_DECLARE_GUEST(SetMusicState, 0x82144C60)
// (address of a two-word record) -> word +4, or word +0 in the other
// graphics mode or when +4 is 0.
TB_DECLARE_GUEST(PickAlternateOrDefault, 0x821463F0)
// In-game frame steps: ().
TB_DECLARE_GUEST(WorldEffectStep, 0x82145CC0)
TB_DECLARE_GUEST(WorldParticleStep, 0x82140740)

// Start-up: the sound banks and the 3D audio.
TB_DECLARE_GUEST(AudioInit, 0x82144128)
TB_DECLARE_GUEST(AudioFrameUpdate, 0x821445C0)
TB_DECLARE_GUEST(ReleaseAllSounds, 0x82144880)
// (): every sound released, both banks freed and the audio started again.
TB_DECLARE_GUEST(AudioRestart, 0x82144B20)
TB_DECLARE_GUEST(EffectMatrixReset, 0x82143A48)
TB_DECLARE_GUEST(EffectObjectTick, 0x82143960)
// (stage): the stage's music tracks.
TB_DECLARE_GUEST(ResetStageMusic, 0x82145130)
TB_DECLARE_GUEST(EffectPoolSetupA, 0x82143A68)
TB_DECLARE_GUEST(EffectPoolSetupB, 0)
// Effect drawing steps of the scene pass.
TB_DECLARE_GUEST(SceneEffectPass, 0x820A35A8)
TB_DECLARE_GUEST(SceneEffectDrawB, 0x821409D0)
TB_DECLARE_GUEST(SceneEffectDrawC, 0x82145ED8)
// (item code, position, handle address or -1): a random variant of the item's sound at the position.
TB_DECLARE_GUEST(PlayRandomSoundAtObject, 0x820A3C20)
// (effect thing, drawing mode): effect objects of types 7 and 8 drawn.
TB_DECLARE_GUEST(ObjectEffectDrawA, 0x821431C0)
TB_DECLARE_GUEST(ObjectEffectDrawB, 0)
// (address of three floats): the fixed hit sound at that point.
TB_DECLARE_GUEST(PlayObjectSound, 0x820A3F30)
// (item code, point, -1): the item's impact sound at the point.
TB_DECLARE_GUEST(PlayRandomSoundAtPoint, 0x820A3FC0)
// (object, start point, room, orientation, step displacement, second matrix,
// shooter's position): a launched object placed in the world.
TB_DECLARE_GUEST(EffectRoomObjectQuery, 0x820A16F8)
// (44-byte effect record, item code, start point, end point): a tracer.
TB_DECLARE_GUEST(EffectStartRandomized, 0x820A23F0)
// Services of the held-item drawing. (model record, value): the value into the
// states of the hand model's nodes 8 .. 13 and 35.
TB_DECLARE_GUEST(HandModelNodeStep, 0x820A1530)
// (hand): the extra effect line of a firing held item.
TB_DECLARE_GUEST(ItemExtraEffectDraw, 0x820A2658)
// (hand): the world object that shows item 25 moved to the hand.
TB_DECLARE_GUEST(HandModelPlacement, 0x820A2028)
// (effect block, 1): draws the effect the block describes.
TB_DECLARE_GUEST(SceneEffectDraw, 0x820A28A8)
// (position, direction, kind, 1, attached position, parameter, 0): an impact effect.
TB_DECLARE_GUEST(SpawnImpactEffect, 0x82141A98)
// (effect position) -> 0: the effect object's step of the world walk.
TB_DECLARE_GUEST(EffectThingStep, 0)
// (position, which): the glass tied to an object cleared.
TB_DECLARE_GUEST(ClearObjectGlass, 0x821414D8)
// (position, row A, row B, row C; f1..f6 x0, x1, y0, y1, z0, z1): the pane's
// shards and its breaking sound.
TB_DECLARE_GUEST(GlassPaneShatter, 0x82146040)

// (slot, number).
TB_DECLARE_GUEST(PlayMusicCue, 0x82144BA8)
TB_DECLARE_GUEST(StartExplosion, 0x821427B8)
// (point, ground reference, effect kind, room bytes, flag): a trail effect at the point.
TB_DECLARE_GUEST(EffectObjectQuery, 0x8213F300)
// (hand): the object a loaded item 25 leaves in the world.
TB_DECLARE_GUEST(SpawnItemObject, 0x820A2138)

// (hand): removes the object of the hand's model.
TB_DECLARE_GUEST(ReleaseHandObject, 0x820A21B0)
// (effect-state block): picks the block's next random variant.
TB_DECLARE_GUEST(RandomEffectVariant, 0)
// (explosion position) -> result code of the game-step walk.
TB_DECLARE_GUEST(ObjectEffectUpdate, 0x82142BE0)
// (sprite effect position) -> result code of the game-step walk.
TB_DECLARE_GUEST(ObjectEffectSpawn, 0x8213FAB0)
