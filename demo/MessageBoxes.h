// The demo's modal messages: the error box for an exception that leaves a
// handler, and the information box behind gleaner::setInformationHandler.
// Both sit behind replaceable hooks, so tests never open a real dialog.
#pragma once

#include <functional>
#include <string>

#include <QString>

namespace gleaner::demo {

using ErrorHandler = std::function<void(const QString& message)>;

// Installs the handler that shows an error message and returns the one it
// replaces. An empty handler restores the default, a modal critical
// QMessageBox with one OK button.
ErrorHandler setErrorHandler(ErrorHandler handler);

// Shows `message` through the installed error handler.
void showError(const QString& message);

// An information handler for gleaner::setInformationHandler: a modal
// information QMessageBox with one OK button, each CR starting a new line.
void showInformationBox(const std::string& message);

}  // namespace gleaner::demo
