// documentSpan: component matches over CR LF text as QTextDocument spans.
#include <QTest>

#include "DocumentSpan.h"

using gleaner::TMatchPos;
using gleaner::demo::DocumentSpan;
using gleaner::demo::documentSpan;

// A match counts bytes from 1 with CR LF as two; a span counts document positions from 0 with the
// break as one. Each row gives a text, a match and the span expected for it.
class DocumentSpanTest : public QObject {
  Q_OBJECT

 private slots:
  void mapsMatch_data();
  void mapsMatch();
};

void DocumentSpanTest::mapsMatch_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<int>("position");
  QTest::addColumn<int>("length");
  QTest::addColumn<int>("start");
  QTest::addColumn<int>("spanLength");

  // "ab\r\ncd\r\n" is the document "ab|cd|" (| one position): a0 b1 |2 c3 d4 |5, end 6.
  const QByteArray twoLines("ab\r\ncd\r\n");
  QTest::newRow("no match") << twoLines << 1 << 0 << 0 << 0;
  QTest::newRow("within the first line") << twoLines << 1 << 2 << 0 << 2;
  QTest::newRow("after one line break") << twoLines << 5 << 1 << 3 << 1;
  QTest::newRow("ends with the line break") << twoLines << 2 << 3 << 1 << 2;
  QTest::newRow("starts with the line break") << twoLines << 3 << 3 << 2 << 2;
  // Bytes 4 and 5 are LF and c. Half a break stands for the whole, so the span starts at 2, ends
  // behind c at 4 and has length 2.
  QTest::newRow("starts on the LF") << twoLines << 4 << 2 << 2 << 2;
  QTest::newRow("ends on the CR") << twoLines << 2 << 2 << 1 << 2;
  QTest::newRow("the LF alone") << twoLines << 4 << 1 << 2 << 1;
  QTest::newRow("the CR alone") << twoLines << 3 << 1 << 2 << 1;
  QTest::newRow("up to the text's end") << twoLines << 5 << 4 << 3 << 3;
  QTest::newRow("the whole text") << twoLines << 1 << 8 << 0 << 6;
  QTest::newRow("empty match at the end") << twoLines << 9 << 0 << 6 << 0;
  QTest::newRow("past the end is cut") << twoLines << 8 << 5 << 5 << 1;
  // An empty match stays empty even between CR and LF; it is placed before the break, at 1.
  QTest::newRow("empty match on the LF") << QByteArray("a\r\n") << 3 << 0 << 1 << 0;
  QTest::newRow("empty text") << QByteArray() << 1 << 0 << 0 << 0;
  QTest::newRow("no line break") << QByteArray("abc") << 2 << 2 << 1 << 2;
  // Only a CR followed by LF is folded. Bytes 3 to 6 are b, CR, LF and c, giving positions 2 to 4.
  QTest::newRow("a lone CR is one character") << QByteArray("a\rb\r\nc") << 3 << 4 << 2 << 3;
  QTest::newRow("empty lines") << QByteArray("\r\n\r\n\r\nx") << 7 << 1 << 3 << 1;
}

void DocumentSpanTest::mapsMatch() {
  QFETCH(QByteArray, text);
  QFETCH(int, position);
  QFETCH(int, length);
  QFETCH(int, start);
  QFETCH(int, spanLength);

  const DocumentSpan span =
      documentSpan(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                   TMatchPos{position, length});
  QCOMPARE(span.start, start);
  QCOMPARE(span.length, spanLength);
}

// The function under test needs no application object, so none is created.
QTEST_APPLESS_MAIN(DocumentSpanTest)
#include "DocumentSpanTest.moc"
