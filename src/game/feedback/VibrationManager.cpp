// VibrationManager: a facade over the haptics package.
#include "VibrationManager.h"

#include "platform/Haptics.h"

namespace pt {

using haptics::Preset;

// Passes each request on to the haptics functions, mostly behind the isVibrate flag of one shared
// instance. The flag is read at the moment of the call, so clearing it blocks later requests but
// doesn't end a continuous vibration already running.
VibrationManager& VibrationManager::Instance() {
    static VibrationManager instance;
    return instance;
}

void VibrationManager::LightVibration() {
    if (isVibrate) haptics::playPreset(Preset::LightImpact);
}
void VibrationManager::MediumVibration() {
    if (isVibrate) haptics::playPreset(Preset::MediumImpact);
}
void VibrationManager::HeavyVibration() {
    if (isVibrate) haptics::playPreset(Preset::HeavyImpact);
}
void VibrationManager::SoftVibration() {
    if (isVibrate) haptics::playPreset(Preset::SoftImpact);
}
void VibrationManager::FailureVibration() {
    if (isVibrate) haptics::playPreset(Preset::Failure);
}
void VibrationManager::SelectionVibration() {
    haptics::playPreset(Preset::Selection);
}
void VibrationManager::TransientHaptic() {
    if (isVibrate) haptics::playTransient(0.5f, 0.5f);
}
void VibrationManager::ContinueVibaration(float intensity, float sharpnes, float duration) {
    if (isVibrate) haptics::playContinuous(intensity, sharpnes, duration);
}
void VibrationManager::StopVibration() {
    // With isVibrate off this does nothing; StopContinueVibration is the call that stops
    // regardless of the flag, for instance after switching it off.
    if (isVibrate) haptics::stopContinuous();
}
void VibrationManager::StopContinueVibration() {
    haptics::stopContinuous();
}
void VibrationManager::PlayAHAP(int) {}

} // namespace pt
