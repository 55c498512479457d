/*
 * Installs init and command handlers: init gives each listed button its tooltip, and About runs
 * the optional callback.
 */
#include "applib/MainDialog.h"

void aWireMainDialog(plat::Dialog& dialog, std::initializer_list<aButtonTip> tips, int aboutId,
                     int helpId, std::function<void()> onAbout) {
    // Copied, because the initializer list's array ends with the call.
    dialog.onInit = [tips = std::vector<aButtonTip>(tips)](plat::Dialog& d) {
        for (const aButtonTip& t : tips)
            if (plat::Window* w = d.Item(t.id)) w->SetTooltip(t.tip);
        return true;
    };
    dialog.onCommand = [aboutId, helpId, onAbout = std::move(onAbout)](plat::Dialog&, int id, int) {
        if (id == aboutId) {
            if (onAbout) onAbout();
            return true;
        }
        return id == helpId;
    };
}
