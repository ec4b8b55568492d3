// Opening a web address in the system's browser. Only http and https addresses are opened; the
// address goes to the system opener (xdg-open) as one argument, without a shell. Headless, the
// request is journaled ("url.open") and nothing is opened.
#pragma once

#include <string>

namespace pt {

// False when the address was refused (not http or https, or with control characters).
bool openUrl(const std::string& url);
bool isOpenableUrl(const std::string& url);

} // namespace pt
