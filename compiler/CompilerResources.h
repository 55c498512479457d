// The compiler's custom resources, compiled into the program by a build
// step that packs them with the project's packer: 107 the message
// descriptions, 108 the report template, 109 the help document (RTF in
// code page 1252, packed).
#pragma once

#include <cstdint>

struct aResourceData {
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
};

// The packed bytes of a resource; empty for an id the program lacks.
aResourceData aFindCustomResource(int32_t id);
