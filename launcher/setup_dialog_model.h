// The rules of the setup dialog (102), apart from how it is drawn:
// "Fullscreen" enables the resolution list, "run" stores the choice, "exit"
// and Escape end without one, "www" opens the maker's page.
#pragma once

#include <functional>

#include "launcher/launcher.h"

namespace vistrada {

class SetupDialogModel {
public:
    // Control ids and commands.
    static constexpr int kFullscreen = 1000;
    static constexpr int kResolutionList = 1003;
    static constexpr int kWww = 1008;
    static constexpr int kRun = 1;
    static constexpr int kExit = 2;  // also Escape

    enum Result { kOpen = 0, kRunResult = 1, kExitResult = 2 };

    explicit SetupDialogModel(SetupChoice stored) : stored_(stored) {}

    // On opening: "Fullscreen" checked, the stored resolution selected.
    void open();
    // A command from a control; only notification code 0 is handled.
    void command(int id, int notification = 0);
    // The user picks a resolution in the list.
    void select(int index);

    bool fullscreen_checked() const { return fullscreen_; }
    bool list_enabled() const { return list_enabled_; }
    int selection() const { return selection_; }
    Result result() const { return result_; }
    // What "run" stored.
    const SetupChoice& choice() const { return stored_; }

    // Called for "www".
    std::function<void()> open_web_page;

private:
    SetupChoice stored_;
    bool fullscreen_ = false;
    bool list_enabled_ = true;
    int selection_ = kDefaultResolution;
    Result result_ = kOpen;
};

}  // namespace vistrada
