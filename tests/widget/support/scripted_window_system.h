#pragma once
// The window system of the widget tests, on Qt's offscreen platform: the
// windows are Qt's alone, activation is Qt's, and the keyboard's hand-over
// to another program is scripted.
//
//   windows.keyboardGoesBack = true;   // another program had the keyboard
//   panel().Close();                   // keyboardReleased() answers true

#include <functional>
#include <string>
#include <vector>

#include "platform/window_system.h"

namespace quorel::test {

class ScriptedWindowSystem : public WindowSystem {
public:
    // --- script ---
    // What keyboardReleased answers: true as if the keyboard went back to
    // the program it was taken from.
    bool keyboardGoesBack = false;
    // The monitor the user works on, told at once, unless `screenTellsLater`
    // is set: then the latest question waits until answerWorkScreen().
    ScreenArea workScreen{0, 0, 1024, 768};
    bool screenTellsLater = false;
    void answerWorkScreen();
    // With `answersHandOverLater`, a keyboard handed back waits for the
    // window system's answer until answerHandOver(): what follows it
    // (afterHandOver) runs then.
    bool answersHandOverLater = false;
    void answerHandOver();
    // The activation of a launch: `activation` at once, unless
    // `activationTellsLater` is set: then the latest question waits until
    // answerActivation(). Each question is recorded.
    LaunchActivation activation;
    bool activationTellsLater = false;
    void answerActivation(LaunchActivation answer);
    struct ActivationAsked {
        std::string name;
        std::uint64_t inputTime = 0;
    };
    std::vector<ActivationAsked> activationsAsked;

    // --- WindowSystem ---
    void makeStripEdge(QWidget& edge) override;
    void lieAlongTopEdge(QWidget& edge) override;
    void setHome(QWidget& strip) override;
    void removeStripEdge(QWidget& edge, const std::function<void()>& remove) override;
    void makeMenuPanel(QWidget& panel) override;
    void watchClicksElsewhere(std::function<void()> clicked) override;
    void keyboardTaken() override;
    bool keyboardReleased() override;
    void handedTo(QWidget& window) override;
    void takeFocus(QWidget& window) override;
    void moveFocus(QWidget& from, QWidget& to) override;
    bool stripTakesKeyboardAtStart(QWidget& strip) override;
    bool panelHoldsKeyboard(const QWidget& panel) override;
    bool reportsFocusLossLate() override;
    void afterHandOver(std::function<void()> then) override;
    bool handingOver() const override;

    QWidget* dialogOpening() override;
    void dialogClosing(QWidget& dialog, QWidget* cameFrom) override;
    void dialogShown(QWidget& dialog, QWidget& owner) override;
    void dialogHidden(QWidget& dialog) override;
    void askActivation(QWidget& window, const std::string& name, std::uint64_t inputTime,
                       std::function<void(LaunchActivation)> ready) override;
    void findWorkScreen(std::function<void(ScreenArea)> found) override;

private:
    std::function<void(ScreenArea)> screenFound_;
    bool handOverWaits_ = false;
    std::vector<std::function<void()>> waiting_;
    std::function<void(LaunchActivation)> activationReady_;
};

}  // namespace quorel::test
