// Text as it crosses between the Qt boxes and the search component, which
// works on Latin-1 bytes with CR LF line breaks.
#pragma once

#include <string>

#include <QString>

class QTextDocument;

namespace gleaner::demo {

// The whole text of a document, each line break (a block end, or a line
// separator typed with Shift+Return) written as CR LF. Characters outside
// Latin-1 become "?", one byte for each UTF-16 unit, as the document counts them.
std::string componentText(const QTextDocument& document);

// A single line, such as the pattern box's text, as Latin-1 bytes.
std::string componentText(const QString& line);

// Bytes from the component (a message, say) for display: Latin-1 to Unicode,
// each CR or CR LF turned into a line break.
QString displayText(const std::string& bytes);

}  // namespace gleaner::demo
