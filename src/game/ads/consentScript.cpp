// consentScript: update, load, show, load again.
#include "consentScript.h"

#include "engine/Journal.h"
#include "engine/Registry.h"

namespace pt {

namespace {
constexpr int kEuropeanEconomicArea = 1;
constexpr int kRequired = 2;
} // namespace

void consentScript::start() {
    ConsentDebugSettings debugSettings;
    debugSettings.DebugGeography = kEuropeanEconomicArea;
    ConsentRequestParameters request;
    request.TagForUnderAgeOfConsent = false;
    request.DebugSettings = debugSettings;
    // The service answers through callbacks, so each one holds a Ref and tests it first: an answer
    // that arrives after the component is gone is dropped.
    Ref<consentScript> self = this;
    ConsentService::Instance().Update(request, [self](std::optional<ConsentError> e) {
        if (self) self->OnConsentInfoUpdated(std::move(e));
    });
}

void consentScript::OnConsentInfoUpdated(std::optional<ConsentError> error) {
    if (error) {
        logError(error->Message);
        return;
    }
    // With no form available the flow ends here and nothing is logged.
    if (ConsentService::Instance().IsConsentFormAvailable()) LoadConsentForm();
}

void consentScript::LoadConsentForm() {
    Ref<consentScript> self = this;
    ConsentService::Instance().LoadConsentForm(
        [self](std::optional<ConsentForm> f, std::optional<ConsentError> e) {
            if (self) self->OnLoadConsentForm(f, std::move(e));
        });
}

void consentScript::OnLoadConsentForm(std::optional<ConsentForm> consentForm,
                                      std::optional<ConsentError> error) {
    if (error) {
        logError(error->Message);
        return;
    }
    // Kept before the status is looked at, so a form that need not be shown is still held.
    _consentForm = consentForm;
    formIdField = _consentForm ? _consentForm->id : 0;
    // This test ends the cycle of show and reload: each dismissal loads another form, which is
    // shown again while the status is still required and only kept once it is not.
    if (ConsentService::Instance().ConsentStatus() == kRequired) {
        Ref<consentScript> self = this;
        ConsentService::Instance().Show(*_consentForm, [self](std::optional<ConsentError> e) {
            if (self) self->OnShowForm(std::move(e));
        });
    }
}

void consentScript::OnShowForm(std::optional<ConsentError> error) {
    if (error) {
        logError(error->Message);
        return;
    }
    LoadConsentForm();
}

void consentScript::describe(TypeBuilder<consentScript>& b) {
    // The dump gets the form's id under the name of the form itself.
    b.readOnly("_consentForm", &consentScript::formIdField);
}

} // namespace pt
