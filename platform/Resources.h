// Version records ("version blocks") compiled into the binaries as data.
// A program or library registers its record under its module name at
// start-up; the running program's own record is registered under the empty
// name. Nothing is read from files: the numbers come from the build.
#pragma once

#include <cstdint>

#include "platform/String.h"

namespace plat {

// The twelve standard version texts, in this order.
constexpr int kVersionTextCount = 12;
extern const char16_t* const kVersionTextNames[kVersionTextCount];
// Comments, CompanyName, FileDescription, FileVersion, InternalName,
// OriginalFilename, LegalCopyright, LegalTrademarks, ProductName,
// ProductVersion, PrivateBuild, SpecialBuild.

struct VersionRecord {
    uint16_t fileVersion[4] = {};
    uint16_t productVersion[4] = {};
    uint32_t flagsMask = 0;
    uint32_t fileFlags = 0;
    uint32_t fileOS = 0;
    uint32_t fileType = 0;
    uint32_t fileSubtype = 0;
    // The version texts exist only with a translation.
    bool hasTranslation = false;
    uint16_t language = 0;
    uint16_t codePage = 0;
    // Null: the text is absent.
    const char16_t* texts[kVersionTextCount] = {};
};

// Registers (or replaces; null removes) the record of a module. The record
// must outlive its registration.
void RegisterVersionRecord(const String& module, const VersionRecord* record);

// The record of a module (the empty name: the running program); null with
// error ERROR_RESOURCE_TYPE_NOT_FOUND (1813) when none is registered.
const VersionRecord* FindVersionRecord(const String& module, uint32_t& error);

constexpr uint32_t ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;

}  // namespace plat
