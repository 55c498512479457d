// The module's one export: the desktop back end's services, made on first
// use. Null when Qt cannot show windows here (no display), so the program
// keeps its terminal or batch back end.
#include "desktop/QtServices.h"
#include "platform/Desktop.h"

extern "C" __attribute__((visibility("default"))) const plat::DesktopModule* xmivDesktopModule(uint32_t version) {
    if (version != plat::kDesktopModuleVersion) return nullptr;
    try {
        if (!desk::CanServe()) return nullptr;
        desk::EnsureApplication();
        static desk::QtMessageBoxes boxes;
        static desk::QtWindows windows;
        // Boxes that the module's own code shows (the file dialog's checks)
        // go to the same windows.
        plat::SetMessageBoxService(&boxes);
        plat::SetWindowService(&windows);
        static const plat::DesktopModule module{plat::kDesktopModuleVersion, &boxes, &windows};
        return &module;
    } catch (...) {
        return nullptr;
    }
}
