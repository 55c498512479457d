// Fuzz target for the dialog-template reader: any bytes, walked as compiled
// resource data and read as a dialog template of either form, must never
// be read outside their length; a template that is read makes a dialog
// model with exactly its controls.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/DialogResource.h"

namespace {

void ReadInto(const uint8_t* data, size_t size) {
    plat::DialogTemplate tmpl;
    if (!plat::ReadDialogTemplate(data, size, tmpl)) return;
    Check(tmpl.controls.size() <= size / 22);
    plat::Dialog dialog(tmpl);
    Check(dialog.Children().size() == tmpl.controls.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    // An exact copy, so any read past the end is outside the allocation.
    std::vector<uint8_t> bytes(data, data + size);
    const uint8_t* p = bytes.empty() ? nullptr : bytes.data();
    ReadInto(p, size);
    // As resource data: the dialog named by the first two bytes.
    const int64_t id = size >= 2 ? (data[0] | (data[1] << 8)) : 0;
    const plat::ByteSpan span = plat::FindDialogResource(p, size, id);
    if (span.data != nullptr) {
        Check(span.data >= p && span.data + span.size <= p + size);
        ReadInto(span.data, span.size);
    }
    return 0;
}
