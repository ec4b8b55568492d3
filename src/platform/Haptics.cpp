// Haptics stand-in: journals every call that reaches it.
#include "Haptics.h"

#include "engine/Journal.h"

namespace pt::haptics {

// Turns each haptic call into one "haptic" journal event whose "kind" tells the calls apart; no
// state is kept between calls.
static const char* presetName(Preset p) {
    switch (p) {
    case Preset::LightImpact:
        return "light";
    case Preset::MediumImpact:
        return "medium";
    case Preset::HeavyImpact:
        return "heavy";
    case Preset::SoftImpact:
        return "soft";
    case Preset::Selection:
        return "selection";
    case Preset::Failure:
        return "failure";
    }
    // Reached only by a value outside the enumerators, such as a cast integer; the event is then
    // still written, with "?" as its kind.
    return "?";
}

void playPreset(Preset p) {
    journal().write("haptic", {{"kind", presetName(p)}});
}

void playTransient(float intensity, float sharpness) {
    journal().write("haptic", {{"kind", "transient"}, {"intensity", intensity}, {"sharpness", sharpness}});
}

void playContinuous(float intensity, float sharpness, float duration) {
    journal().write(
        "haptic",
        {{"kind", "continuous"}, {"intensity", intensity}, {"sharpness", sharpness}, {"duration", duration}});
}

void stopContinuous() {
    // Written whether or not a continuous effect was started before.
    journal().write("haptic", {{"kind", "stop"}});
}

} // namespace pt::haptics
