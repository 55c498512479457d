// The preprocessor of the MIV and XMIV compilers.
//
// mivCompileContext::Preprocess (slot 1 of the compile context, see
// engine/CompileContext.h) reads a source text and appends to an output
// buffer a text of exactly the same length in which everything the later
// passes must not see has become TAB: white space outside strings, comment
// blocks, the "::" directives and the text of branches not taken. Every
// character keeps its offset, except where "::include" inserts another
// text; the inclusion table records those insertions.
//
// Directives:
//   ::define NAME VALUE        at the start of a line (blanks before it
//                              allowed); the value runs to the end of the
//                              line, a backslash before the line break
//                              continuing it
//   ::ifdef COND ::then ...    COND: a name (true when defined), or
//   ::elsedef COND ::then ...  "&and ( A B ... )", "&or ( A B ... )",
//   ::else ...                 "&not X"; brackets stand apart
//   ::endif
//   ::include "file"
//
// Quoted strings are copied whole; a directive inside a string is no
// directive, in active and inactive branches alike.
//
// Errors (result codes with the position of the failing directive or
// condition field in the context's error position):
//   BAD_STRING          unterminated string (anywhere outside comment
//                       blocks), bad "::include" file name
//   UNEXPECTED_TOK      condition name containing one of " ,;()[]{}"
//   BAD_PP_OPR          "&" word that is no operator; a condition nested
//                       deeper than mivCompileContext::kMaxConditionDepth
//   EXPECTED_OPEN_BRAK  "&and" / "&or" not followed by "("
//   EXPECTED_CLOSE_BRAK no matching ")" inside the condition
//   BAD_PP_OPERAND_NUM  missing operand, fewer than two operands
//   NO_PP_THEN          no "::then", or another "::" before it
//   BAD_PP_COMMAND      unknown "::" word in active text, "::define" with no
//                       name, "::include" not followed by white space
//   BAD_PP_THEN         "::then" not followed by white space
//   UNEXPECTED_ELSE / UNEXPECTED_ELSEDEF / UNEXPECTED_THEN / TOO_MANY_ENDIF
//                       directive out of place
//   MISSING_ENDIF       text ends inside a conditional (position: the
//                       innermost open "::ifdef" or "::elsedef")
//   BAD_INCL_FILE       an inclusion that includes itself (its name is
//                       already being preprocessed further up), or
//                       inclusions nested deeper than
//                       mivCompileContext::kMaxInclusionDepth (position:
//                       the directive)
// Results of LoadInclusion pass through unchanged.
#pragma once

#include "engine/CompileContext.h"

namespace mivPreprocessor {

// The white-space set of directive words and condition fields.
inline constexpr char16_t kFieldDelimiters[] = u" \t\r\n";
// The characters a condition name may not contain.
inline constexpr char16_t kNameForbidden[] = u" ,;()[]{}";

}  // namespace mivPreprocessor
