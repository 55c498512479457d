// Dialog templates in compiled resource data: the walk of the resource
// entries to a dialog template by its numeric ID, and the reading of both
// binary template forms (the plain one and the extended one with its help
// ids, font weight and 32-bit control ids) into the dialog model.
//
// Contract: every read is bounded by the given length. An entry whose
// header is shorter than the fields read, or that reaches past the end,
// ends the walk without a match; a template that is cut off or whose counts
// and strings do not fit its bytes is refused (false) and nothing is made.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Window.h"

namespace plat {

// Dialog style bits the reader looks at: a font block follows the title.
constexpr uint32_t DS_SETFONT = 0x40, DS_SHELLFONT = 0x48;
// The resource type of dialog templates.
constexpr uint16_t RT_DIALOG = 5;

struct ByteSpan {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// The data of the first dialog entry (numeric type 5) whose numeric name is
// id; an empty span (data null) when there is none. IDs outside 0..65535
// never match.
ByteSpan FindDialogResource(const uint8_t* data, size_t size, int64_t id);

// Reads a template of either form into tmpl (its id is left to the
// caller). False when the bytes are cut off or inconsistent.
bool ReadDialogTemplate(const uint8_t* data, size_t size, DialogTemplate& tmpl);

// The control kind of a window class (by name, or by the ordinals of the
// predefined classes) and the control's style: buttons by their type,
// statics with SS_ICON as icons. Unknown classes are static controls.
ControlKind ControlKindOfClass(const String& className, int ordinal, uint32_t style);

}  // namespace plat
