// gleaner-demo: shows the demo window and runs the message loop until it closes.
#include <QApplication>

#include <gleaner/Dialogs.h>

#include "MessageBoxes.h"
#include "UTest.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  gleaner::setInformationHandler(gleaner::demo::showInformationBox);
  TTestForm TestForm;
  TestForm.show();
  return QApplication::exec();
}
