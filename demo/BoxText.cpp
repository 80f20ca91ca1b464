// Latin-1 / CR LF conversions between Qt text and component text.
#include "BoxText.h"

#include <QTextDocument>

namespace gleaner::demo {

std::string componentText(const QTextDocument& document) {
  // toRawText, not toPlainText: toPlainText turns a no-break space into a blank.
  const QString raw = document.toRawText();
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(raw.size()) + static_cast<std::size_t>(document.blockCount()));
  for (const QChar ch : raw) {
    if (ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator)
      bytes += "\r\n";
    else
      bytes += ch.unicode() < 256 ? static_cast<char>(ch.unicode()) : '?';
  }
  return bytes;
}

std::string componentText(const QString& line) {
  const QByteArray bytes = line.toLatin1();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString displayText(const std::string& bytes) {
  QString text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

}  // namespace gleaner::demo
