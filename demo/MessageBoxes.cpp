// Error and information message boxes behind replaceable hooks.
#include "MessageBoxes.h"

#include <utility>

#include <QApplication>
#include <QMessageBox>

#include "BoxText.h"

namespace gleaner::demo {
namespace {

// Plain text always: QMessageBox would otherwise guess that a message holding
// "<" is HTML.
void showModalBox(QMessageBox::Icon icon, const QString& message) {
  QMessageBox box(icon, QCoreApplication::applicationName(), message, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void showCriticalBox(const QString& message) { showModalBox(QMessageBox::Critical, message); }

ErrorHandler& installedErrorHandler() {
  static ErrorHandler handler = showCriticalBox;
  return handler;
}

}  // namespace

ErrorHandler setErrorHandler(ErrorHandler handler) {
  if (!handler) handler = showCriticalBox;
  return std::exchange(installedErrorHandler(), std::move(handler));
}

void showError(const QString& message) {
  // A copy, so that a handler that replaces itself keeps running.
  const ErrorHandler handler = installedErrorHandler();
  handler(message);
}

void showInformationBox(const std::string& message) {
  showModalBox(QMessageBox::Information, displayText(message));
}

}  // namespace gleaner::demo
