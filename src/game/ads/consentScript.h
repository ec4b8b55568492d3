// consentScript: once when its scene starts, asks the consent service whether consent is
// required and shows the service's form while it is; after a dismissal a fresh form is loaded.
// Errors are logged as errors and end the flow.
#pragma once

#include "platform/ConsentService.h"

#include <optional>

namespace pt {

template <class T> class TypeBuilder;

class consentScript : public Component {
  public:
    void start() override;
    static void describe(TypeBuilder<consentScript>& b);

  private:
    void OnConsentInfoUpdated(std::optional<ConsentError> error);
    void LoadConsentForm();
    void OnLoadConsentForm(std::optional<ConsentForm> consentForm, std::optional<ConsentError> error);
    void OnShowForm(std::optional<ConsentError> error);
    std::optional<ConsentForm> _consentForm;
    int formIdField = 0; // the kept form's number, for the state dump (0: none)
};

} // namespace pt
