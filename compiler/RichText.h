// Rich text for the compiler's viewers, free of drawing:
//  - aRtfEscape: outside text made safe to put into an RTF document;
//  - aRtfToPlainText: the readable text of one of our own RTF pieces;
//  - aRichTextCtrl: the model of the read-only description pane (the text,
//    the text-or-RTF decision, the background) and ScaleRtfSizes;
//  - aSaveTextFile: a text written in code page 1252 when every character
//    has a form there, else UTF-8 with a byte-order mark.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "platform/String.h"

// "\", "{" and "}" escaped; characters of code page 1252 beyond ASCII as
// \'hh; every other character as \uN? (N a signed 16-bit number; each half
// of a surrogate pair is written on its own). Line feeds become \line. The
// result is plain ASCII, so no text can change a document's structure.
plat::String aRtfEscape(std::u16string_view text);

// Every "%1%".."%6%" of a template replaced by the value of that number
// (placeholders without a value stay), in one pass, so that a value that
// itself holds a placeholder is never replaced again.
plat::String aFillPlaceholders(std::u16string_view text, std::initializer_list<std::u16string_view> values);

// The text of an RTF piece: control words and groups dropped, \par and
// \line as line feeds, \tab as TAB, the escapes \\ \{ \} \'hh \uN read back;
// groups that begin with \* or hold a font, colour or style table are left
// out.
plat::String aRtfToPlainText(std::u16string_view rtf);

// A colour as 0x00BBGGRR, the way the dialogs give them.
constexpr uint32_t aRGB(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }
// The system's own background colour of a control.
inline constexpr uint32_t kSystemBackground = 0xFFFFFFFFu;

class aRichTextCtrl {
public:
    enum Format : int32_t { kAutomatic = 0, kPlain = 1, kRtf = 2 };

    // Loads a text: with kAutomatic, RTF when it begins with "{\rtf", else
    // plain text. Answers the number of characters taken.
    int32_t SetText(const plat::String& text, int32_t format = kAutomatic);
    // The format decision for a text.
    static int32_t DecideFormat(std::u16string_view text);
    // The text as shown: the plain text of RTF, or the text itself.
    plat::String ShownText() const;

    // Scales the numbers of the size words (fs, fi, fi-, li, li-, tx, dn,
    // up, picscalex, picscaley, picwgoal, pichgoal, objw, objh) by factor,
    // truncated toward zero.
    static plat::String ScaleRtfSizes(std::u16string_view source, float factor);

    plat::String text;
    int32_t format = kPlain;
    uint32_t background = kSystemBackground;
};

// Writes text to path through a safe save: code page 1252 without a mark
// when every character fits, else UTF-8 with a byte-order mark. Failures
// raise qelFatalError as the file classes do.
void aSaveTextFile(const plat::String& path, const plat::String& text);
// Writes text converted to code page 1252 (characters without a form become
// "?"): the form of RTF documents.
void aSaveSingleByteFile(const plat::String& path, const plat::String& text);
