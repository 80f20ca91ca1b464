// The modal information message, behind a replaceable handler.
#pragma once

#include <functional>
#include <string>

namespace gleaner {

using InformationHandler = std::function<void(const std::string&)>;

// Installs the handler that shows a modal information message with a single
// OK button and returns when the user has closed it; each CR in the message
// starts a new line. Returns the handler it replaces. An empty handler restores
// the default, which writes the message to standard error.
InformationHandler setInformationHandler(InformationHandler handler);

// Shows `message` through the installed handler.
void showInformation(const std::string& message);

}  // namespace gleaner
