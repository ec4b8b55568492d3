// VibrationManager: one operation per haptic preset, all switched off together by isVibrate.
// A plain object created on first use; the flag starts on at every run.
#pragma once

namespace pt {

class VibrationManager {
  public:
    static VibrationManager& Instance();
    bool isVibrate = true;

    void LightVibration();
    void MediumVibration();
    void HeavyVibration();
    void SoftVibration();
    void FailureVibration();
    void SelectionVibration(); // not gated by isVibrate
    void TransientHaptic();
    void ContinueVibaration(float intensity, float sharpnes, float duration);
    void StopVibration();
    void StopContinueVibration(); // not gated by isVibrate
    void PlayAHAP(int index);     // does nothing
};

} // namespace pt
