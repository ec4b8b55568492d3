// Consent service stand-in: what the phone's consent service does for the game, on a desktop.
// Consent-information update with request parameters, form availability, consent status
// (0 not determined, 1 not required, 2 required, 3 obtained), loading a form and showing it as
// an overlay with accept and decline buttons. A decision moves the status to obtained and is
// kept in the service's own store across runs. Behaviour comes from a JSON file
// (--consent-config):
//   { "geography": "eea" | "outside",    used when the request's debug geography is 0
//     "formAvailable": true, "status": null (or 0..3 to force one),
//     "updateError": null, "loadError": null, "showError": null (a message: that step fails),
//     "autoAnswer": "accept" | "decline" | "none", "autoAnswerSeconds": 0 }
// Headless, the form answers itself after autoAnswerSeconds (default: accept at once).
// Every call is journaled as a "consent" event. Callbacks run on the main thread, at once.
#pragma once

#include "engine/Object.h"
#include "engine/Prefs.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

namespace pt {

template <class T> class TypeBuilder;

struct ConsentDebugSettings {
    int DebugGeography = 0; // 0 disabled, 1 European Economic Area, 2 outside it
    std::vector<std::string> TestDeviceHashedIds;
};

struct ConsentRequestParameters {
    bool TagForUnderAgeOfConsent = false;
    pt::ConsentDebugSettings DebugSettings;
};

struct ConsentError {
    std::string Message;
};

struct ConsentForm {
    int id = 0;
};

class ConsentService {
  public:
    static ConsentService& Instance();
    // Throws std::runtime_error naming the file and the problem.
    void configure(const std::string& configFile, const std::string& storeFile);

    void Update(const ConsentRequestParameters& request,
                std::function<void(std::optional<ConsentError>)> done);
    bool IsConsentFormAvailable() const;
    int ConsentStatus() const;
    void LoadConsentForm(std::function<void(std::optional<ConsentForm>, std::optional<ConsentError>)> done);
    void Show(const ConsentForm& form, std::function<void(std::optional<ConsentError>)> dismissed);

    // Called by the overlay's buttons and its headless timer.
    void decide(bool accepted);

  private:
    struct Config {
        std::string geography = "eea";
        bool formAvailable = true;
        int status = -1;
        std::string updateError, loadError, showError;
        std::string autoAnswer = "accept";
        double autoAnswerSeconds = 0;
    } cfg_;
    Prefs store_;
    int status_ = 0;
    bool updated_ = false;
    int nextFormId_ = 1;
    Ref<Object> overlay_;
    std::function<void(std::optional<ConsentError>)> dismissed_;
};

// The consent form on screen: accept and decline buttons, a headless answer.
class ConsentCard : public Component {
  public:
    ConsentCard() { needs_ = kNeedsUpdate; }
    float autoAnswer = -1;
    bool autoAccept = true;
    void Accept();
    void Decline();
    void update() override;
    double nextFrameAt(double now) const override { // the automatic answer
        return autoAnswer >= 0 ? now + std::max(0.0, double(autoAnswer - age_)) : kNever;
    }
    static void describe(TypeBuilder<ConsentCard>& b);

  private:
    float age_ = 0;
};

} // namespace pt
