// Haptics stand-in: the phone's haptics package as the game sees it. A desktop has no motor, so
// each call that reaches the package is journaled ("haptic" events) and nothing else happens.
// Depends on the engine's journal.
#pragma once

namespace pt::haptics {

enum class Preset { LightImpact, MediumImpact, HeavyImpact, SoftImpact, Selection, Failure };

void playPreset(Preset p);
void playTransient(float intensity, float sharpness);
void playContinuous(float intensity, float sharpness, float duration);
void stopContinuous();

} // namespace pt::haptics
