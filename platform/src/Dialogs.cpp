// The information-message hook and its default, standard error.
#include "gleaner/Dialogs.h"

#include <cstdio>
#include <utility>

namespace gleaner {
namespace {

InformationHandler& installedHandler() {
  static InformationHandler handler;
  return handler;
}

}  // namespace

InformationHandler setInformationHandler(InformationHandler handler) {
  return std::exchange(installedHandler(), std::move(handler));
}

void showInformation(const std::string& message) {
  // A copy, so that a handler that replaces itself does not destroy the
  // function object that is running.
  const InformationHandler handler = installedHandler();
  if (handler) {
    handler(message);
    return;
  }
  std::string text = message;
  for (char& c : text)
    if (c == '\r') c = '\n';
  std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace gleaner
