/*
 * Keeps the user's edits in working fields apart from the stored choice, so that leaving without
 * "run" changes nothing.
 */
#include "launcher/setup_dialog_model.h"

#include <iterator>

namespace vistrada {

void SetupDialogModel::open() {
    fullscreen_ = true;
    selection_ = stored_.resolution;
    result_ = kOpen;
}

void SetupDialogModel::command(int id, int notification) {
    if (notification != 0) return;
    switch (id) {
    case kFullscreen:
        fullscreen_ = !fullscreen_;
        list_enabled_ = fullscreen_;  // the resolution applies to full screen only
        break;
    case kRun:
        // The only place that writes stored_ after construction; exit leaves the earlier choice
        // intact.
        stored_.fullscreen = fullscreen_;
        stored_.resolution = selection_;
        result_ = kRunResult;
        break;
    case kExit: result_ = kExitResult; break;
    case kWww:
        if (open_web_page) open_web_page();
        break;
    default: break;
    }
}

void SetupDialogModel::select(int index) {
    // Ignored while the list is disabled, and an index outside kResolutions keeps the old
    // selection.
    if (list_enabled_ && index >= 0 && index < int(std::size(kResolutions))) selection_ = index;
}

}  // namespace vistrada
