// Text conversions between the Qt boxes and the component's Latin-1 CR LF bytes.
#include <QTest>
#include <QTextDocument>

#include "BoxText.h"

using gleaner::demo::componentText;
using gleaner::demo::displayText;

// Checks componentText, which turns a text document or a single string into Latin-1 bytes, and
// displayText, which turns such bytes back into a QString. Qt Test runs the private slots as
// tests, first calling the one with the same name plus _data to fill a table. The test body then
// runs once per row and fetches cells by column name, so those names and types must match.
class BoxTextTest : public QObject {
  Q_OBJECT

 private slots:
  void documentText_data();
  void documentText();
  void lineText();
  void messageText_data();
  void messageText();
};

void BoxTextTest::documentText_data() {
  QTest::addColumn<QString>("plain");
  QTest::addColumn<QByteArray>("bytes");

  QTest::newRow("empty") << QString() << QByteArray();
  QTest::newRow("one line") << QStringLiteral("abc") << QByteArray("abc");
  QTest::newRow("line breaks") << QStringLiteral("a\nb\n") << QByteArray("a\r\nb\r\n");
  QTest::newRow("empty lines") << QStringLiteral("\n\n") << QByteArray("\r\n\r\n");
  // U+2028 breaks a line without starting a new text block, yet must still come out as CR LF.
  QTest::newRow("Shift+Return line separator") << QStringLiteral("a\u2028b") << QByteArray("a\r\nb");
  // The literal is split because \xa0b would be read as one hex escape.
  QTest::newRow("no-break space stays byte 160") << QStringLiteral("a\u00a0b") << QByteArray("a\xa0" "b");
  QTest::newRow("Latin-1 letters") << QStringLiteral("K\u00e4se \u00ff") << QByteArray("K\xe4se \xff");
  // The euro sign has no Latin-1 byte, so one '?' replaces it.
  QTest::newRow("beyond Latin-1") << QStringLiteral("1\u20ac") << QByteArray("1?");
  QTest::newRow("tab") << QStringLiteral("a\tb") << QByteArray("a\tb");
}

void BoxTextTest::documentText() {
  QFETCH(QString, plain);
  QFETCH(QByteArray, bytes);

  QTextDocument document;
  document.setPlainText(plain);
  QCOMPARE(QByteArray::fromStdString(componentText(document)), bytes);
}

void BoxTextTest::lineText() {
  // Here #13 and #10 are plain characters of the pattern, not control bytes, and pass through
  // unchanged.
  QCOMPARE(QByteArray::fromStdString(componentText(QStringLiteral("<*[ ,#13,#10]meta*[!,>]>"))),
           QByteArray("<*[ ,#13,#10]meta*[!,>]>"));
  QCOMPARE(QByteArray::fromStdString(componentText(QStringLiteral("\u00e4\u00a0"))), QByteArray("\xe4\xa0"));
}

void BoxTextTest::messageText_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("shown");

  // Each lone CR becomes one LF, so \r\r leaves an empty line.
  QTest::newRow("CR starts a line") << QByteArray("Pattern definition\r\r1. part\r")
                                    << QStringLiteral("Pattern definition\n\n1. part\n");
  QTest::newRow("CR LF is one line break") << QByteArray("a\r\nb") << QStringLiteral("a\nb");
  QTest::newRow("Latin-1") << QByteArray("K\xe4se") << QStringLiteral("K\u00e4se");
  QTest::newRow("no line break") << QByteArray("Pattern is not defined yet.")
                                 << QStringLiteral("Pattern is not defined yet.");
}

void BoxTextTest::messageText() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, shown);
  QCOMPARE(displayText(bytes.toStdString()), shown);
}

QTEST_MAIN(BoxTextTest)
#include "BoxTextTest.moc"
