/*
 * Maps module names to caller-owned VersionRecord pointers in one function-local static map.
 * RegisterVersionRecord inserts, replaces or, given null, erases an entry, and FindVersionRecord
 * returns the stored pointer with error 0, or null with ERROR_RESOURCE_TYPE_NOT_FOUND.
 */
#include "platform/Resources.h"

#include <map>

namespace plat {

// Entry i names the text held in VersionRecord::texts[i].
const char16_t* const kVersionTextNames[kVersionTextCount] = {
    u"Comments",       u"CompanyName",     u"FileDescription", u"FileVersion",
    u"InternalName",   u"OriginalFilename", u"LegalCopyright", u"LegalTrademarks",
    u"ProductName",    u"ProductVersion",  u"PrivateBuild",    u"SpecialBuild",
};

namespace {
std::map<std::u16string, const VersionRecord*>& Registry() {
    static std::map<std::u16string, const VersionRecord*> registry;
    return registry;
}
}  // namespace

void RegisterVersionRecord(const String& module, const VersionRecord* record) {
    if (record == nullptr) {
        Registry().erase(module.ToStd());
    } else {
        Registry()[module.ToStd()] = record;
    }
}

const VersionRecord* FindVersionRecord(const String& module, uint32_t& error) {
    const auto it = Registry().find(module.ToStd());
    if (it == Registry().end()) {
        error = ERROR_RESOURCE_TYPE_NOT_FOUND;
        return nullptr;
    }
    error = 0;
    return it->second;
}

}  // namespace plat
