#pragma once
// The output the user works on, as the compositor knows it: a Wayland
// program learns nothing of other programs' windows nor of the pointer
// outside its own surfaces, but a layer surface made for no output goes
// where the compositor puts what the user calls up (sway: the output of the
// focused workspace; KWin: its active output). A transparent pixel of that
// kind, taking no input, is shown until the compositor tells where it went.
//
// The compositor's answers come through Qt's own dispatch of the connection:
// nothing waits for them, the event loop runs on meanwhile.

#include <QObject>

#include <functional>
#include <memory>

class QScreen;

namespace quorel::wayland {

struct Globals;
class OutputProbe;

class FocusedOutput {
public:
    explicit FocusedOutput(const Globals& bound);
    ~FocusedOutput();
    FocusedOutput(const FocusedOutput&) = delete;
    FocusedOutput& operator=(const FocusedOutput&) = delete;

    // Asks the compositor; `found` runs later from the event loop with that
    // output's screen, or with nullptr when the compositor did not tell (it
    // took the pixel away, answered three times without placing it, or did
    // not answer within a second). A call while an earlier question is still
    // open asks nothing more: its `found` replaces the earlier one, which
    // never runs. False, and `found` never runs, off Wayland or without the
    // layer shell.
    bool find(std::function<void(QScreen*)> found);

private:
    friend class OutputProbe;
    // From the event loop, once the open question has its answer.
    void answered(QScreen* screen);

    const Globals& bound_;
    std::unique_ptr<OutputProbe> open_;
    // The answers on their way to the event loop go with the finder.
    QObject queue_;
};

}  // namespace quorel::wayland
