// Consent service stand-in.
#include "ConsentService.h"

#include "Overlay.h"

#include "engine/Checked.h"
#include "engine/Components.h"
#include "engine/Journal.h"
#include "engine/Registry.h"
#include "engine/World.h"

#include <fstream>
#include <stdexcept>
#include <tuple>

namespace pt {

// Runs the consent flow through one process-wide object: a JSON file and a stored decision settle
// the status, and a form built from overlay parts collects the answer. configure has to come
// first, since it opens the store that Update reads and decide writes. A form counts as available
// only after an Update that succeeded; LoadConsentForm then hands out a form and Show puts it on
// screen. The card's buttons and its headless timer both end in decide, which saves the answer,
// takes the form down and calls the callback Show kept.
ConsentService& ConsentService::Instance() {
    static ConsentService s;
    return s;
}

void ConsentService::configure(const std::string& file, const std::string& storeFile) {
    cfg_ = {};
    status_ = 0;
    updated_ = false;
    overlay_ = nullptr;
    dismissed_ = nullptr;
    store_.journaled = false;
    store_.kind = "consent service's store";
    store_.open(storeFile);
    // With no file the defaults set above stand; the store is already open, so a decision from an
    // earlier run still counts.
    if (file.empty()) return;
    nlohmann::json j = readConfigObject(file, "consent configuration");
    // Null leaves the setting at its default; any other non-string throws with the file and key
    // named.
    auto text = [&](const std::string& k, const nlohmann::json& v, std::string& out) {
        if (v.is_null()) return;
        if (!v.is_string()) throw std::runtime_error(file + ": '" + k + "' must be a string or null");
        out = v.get<std::string>();
    };
    for (auto& [k, v] : j.items()) {
        if (k == "geography") {
            text(k, v, cfg_.geography);
            if (cfg_.geography != "eea" && cfg_.geography != "outside")
                throw std::runtime_error(file + ": 'geography' must be \"eea\" or \"outside\"");
        } else if (k == "formAvailable") {
            if (!v.is_boolean()) throw std::runtime_error(file + ": 'formAvailable' must be true or false");
            cfg_.formAvailable = v.get<bool>();
        } else if (k == "status") {
            // Null keeps the default of -1, which Update reads as "no forced status".
            if (v.is_null()) continue;
            if (!jsonIntIn(v, 0, 3)) throw std::runtime_error(file + ": 'status' must be 0, 1, 2, 3 or null");
            cfg_.status = v.get<int>();
        } else if (k == "updateError")
            text(k, v, cfg_.updateError);
        else if (k == "loadError")
            text(k, v, cfg_.loadError);
        else if (k == "showError")
            text(k, v, cfg_.showError);
        else if (k == "autoAnswer") {
            text(k, v, cfg_.autoAnswer);
            if (cfg_.autoAnswer != "accept" && cfg_.autoAnswer != "decline" && cfg_.autoAnswer != "none")
                throw std::runtime_error(file + ": 'autoAnswer' must be \"accept\", \"decline\" or \"none\"");
        } else if (k == "autoAnswerSeconds") {
            if (!jsonSeconds(v))
                throw std::runtime_error(
                    file + ": 'autoAnswerSeconds' must be a number of seconds from 0 to 1000000");
            cfg_.autoAnswerSeconds = v.get<double>();
        } else {
            // A misspelt key stops the configuration instead of being silently ignored.
            throw std::runtime_error(file + ": unknown setting '" + k + "'");
        }
    }
}

void ConsentService::Update(const ConsentRequestParameters& req,
                            std::function<void(std::optional<ConsentError>)> done) {
    int geo = req.DebugSettings.DebugGeography;
    journal().write("consent", {{"op", "update"},
                                {"debugGeography", geo},
                                {"underAge", req.TagForUnderAgeOfConsent},
                                {"testDevices", req.DebugSettings.TestDeviceHashedIds.size()}});
    // A configured failure returns before status_ and updated_ are touched, so an earlier
    // successful update stays in force.
    if (!cfg_.updateError.empty()) {
        done(ConsentError{cfg_.updateError});
        return;
    }
    // The request's debug geography beats the configured one: 1 gives true and 2 gives false
    // whatever the file says, and 0 falls back to the file.
    bool eea = geo == 1 || (geo == 0 && cfg_.geography == "eea");
    // A forced status wins over a stored decision, which wins over geography. Only the presence of
    // the decision matters here, so a stored decline also gives 3; with neither, the EEA gives 2
    // and elsewhere 1.
    if (cfg_.status >= 0)
        status_ = cfg_.status;
    else if (store_.has("decision"))
        status_ = 3;
    else
        status_ = eea ? 2 : 1;
    updated_ = true;
    done(std::nullopt);
}

bool ConsentService::IsConsentFormAvailable() const {
    return updated_ && cfg_.formAvailable;
}

int ConsentService::ConsentStatus() const {
    return status_;
}

void ConsentService::LoadConsentForm(
    std::function<void(std::optional<ConsentForm>, std::optional<ConsentError>)> done) {
    journal().write("consent", {{"op", "load"}});
    if (!cfg_.loadError.empty()) {
        done(std::nullopt, ConsentError{cfg_.loadError});
        return;
    }
    // Ids count up from 1, and configure does not restart them.
    done(ConsentForm{nextFormId_++}, std::nullopt);
}

void ConsentService::Show(const ConsentForm& form,
                          std::function<void(std::optional<ConsentError>)> dismissed) {
    journal().write("consent", {{"op", "show"}, {"form", form.id}});
    if (!cfg_.showError.empty()) {
        dismissed(ConsentError{cfg_.showError});
        return;
    }
    World& w = World::current();
    // At most one form is up at a time; on a first Show there is none, and remove accepts null.
    overlay::remove(overlay_.get());
    Object& root = overlay::make("ConsentForm", 110, 0.7f);
    Object& card = overlay::image(root, "Card", "ui_consent_card", {900, 1000}).object();
    overlay::fitCard(card, 0); // no banner shows before consent is asked
    // The form speaks the player's language: its texts are string ids.
    overlay::label(card, "Title", "", {800, 100}, 64, {0, 420, 0}, {1, 1, 1, 1}).setKey("consent.title");
    overlay::label(card, "Body", "", {800, 400}, 40, {0, 80, 0}).setKey("consent.body");
    auto* cc = root.addComponent<ConsentCard>();
    // Accept in white letters outlined dark on green; decline in dark letters, its grey being too
    // light for white ones.
    const Color dark = {0x24 / 255.f, 0x1a / 255.f, 0x24 / 255.f, 1};
    for (auto [name, sprite, x, id, call, letters] :
         {std::tuple{"AcceptButton", "ui_button_green", -200.f, "consent.accept", "ConsentCard.Accept",
                     Color{1, 1, 1, 1}},
          {"DeclineButton", "ui_button_grey", 200.f, "consent.decline", "ConsentCard.Decline", dark}}) {
        // 140 high: 44 CSS px on a phone 360 CSS px wide.
        Object& b = overlay::button(card, name, sprite, {360, 140}, {x, -360, 0}, "-", root, call);
        // The "-" passed to button() is there because an empty text would create no label, and
        // child(0) is that label. The string id then takes over from the placeholder.
        Text& label = *b.child(0)->getComponent<Text>();
        label.setKey(id);
        label.color = letters;
        // button() gives each label a dark outline made for white letters. The dark colour has r =
        // 36/255, about 0.14, so the decline label loses it; white has r = 1 and keeps it.
        if (letters.r < 0.5f) label.outline = {};
    }
    // Without a headless backend, or with "none", the card's autoAnswer stays at -1 and the form
    // waits for a button.
    if (w.backend && w.backend->headless() && cfg_.autoAnswer != "none") {
        cc->autoAnswer = float(cfg_.autoAnswerSeconds);
        cc->autoAccept = cfg_.autoAnswer == "accept";
    }
    // make() returned the root inactive, so the form appears only now that it is complete.
    root.setActive(true);
    overlay_ = &root;
    dismissed_ = std::move(dismissed);
}

void ConsentService::decide(bool accepted) {
    journal().write("consent", {{"op", "decision"}, {"accepted", accepted}});
    store_.setInt("decision", accepted ? 1 : 0);
    status_ = 3;
    overlay::remove(overlay_.get());
    overlay_ = nullptr;
    // The member is emptied before the call, so a callback that shows another form can store a new
    // one without it being wiped, and a second decide finds nothing left to call.
    if (auto done = std::exchange(dismissed_, nullptr))
        World::guard([&] { done(std::nullopt); }, "consent form");
}

void ConsentCard::Accept() {
    ConsentService::Instance().decide(true);
}
void ConsentCard::Decline() {
    ConsentService::Instance().decide(false);
}

void ConsentCard::update() {
    age_ += world().deltaTime;
    // The small tolerance keeps rounding in the summed frame times from delaying the answer by a
    // frame. With autoAnswer at 0 the first update already answers.
    if (autoAnswer >= 0 && age_ >= autoAnswer - 1e-4f) {
        // Cleared before deciding so the answer is given once; nextFrameAt then also stops asking
        // for a frame.
        autoAnswer = -1;
        ConsentService::Instance().decide(autoAccept);
    }
}

void ConsentCard::describe(TypeBuilder<ConsentCard>& b) {
    b.field("autoAnswer", &ConsentCard::autoAnswer)
        .op("Accept", &ConsentCard::Accept)
        .op("Decline", &ConsentCard::Decline);
}

} // namespace pt
