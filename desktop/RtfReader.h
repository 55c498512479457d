// Reads the RTF of the system's own documents (descriptions, the report
// template, exported reports) into a QTextDocument: groups, \par, \line,
// \tab, \b, \i, \ul, \cf with the colour table, \fs, \f with the font
// table, \u escapes with \uc, \'hh bytes in code page 1252. Destinations
// that hold no text (\*, the font and colour tables, style sheets, the
// information group, pictures) are read or skipped; unknown control words
// are skipped, never shown. Unbalanced groups end the reading quietly.
#pragma once

#include <QTextDocument>

#include <string_view>

namespace desk {

void ReadRtf(std::u16string_view rtf, QTextDocument& document);
// Whether a text starts as an RTF document ("{\rtf").
bool LooksLikeRtf(std::u16string_view text);

}  // namespace desk
