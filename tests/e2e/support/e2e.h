#pragma once
// The end-to-end test library: the real program on a real X server, driven
// like a user drives it and read back from the screen and the files.
//
//   XSession x;                        // Xvfb 1024x768x24 + openbox, own display (~0.3 s)
//   XSession x(WindowManager::Xfwm4);  // or xfwm4 (in dbus-run-session), icewm
//   QuorelProcess quorel(x, QuorelOptions().withQuorelIni("[OPTIONS]\r\nAbout=0\r\n"));
//   auto strip = quorel.waitForStrip();            // the window "Quorel", shown
//   click(x, 500, 0, Button::Left);                // on the strip
//   EXPECT_TRUE(waitFor([&] {
//       return shownGeometry(x, "Quorel menu") == WindowGeometry{400, 1, 200, 28};
//   }));
//   key(x, "Escape");
//   screenshot(x, "menu-3");                        // artefact, path printed
//   quorel.readConfigFile("QUOREL.INI");            // the bytes the program wrote
//
// Pieces, one header each:
//   process.h        Child (own process group, SIGTERM then SIGKILL, exit status),
//                    Environment, run() for a tool with its output and a bound
//   wait.h           waitFor(condition, bound): poll until it holds; never a fixed sleep
//                    (the shelf's, tests/support/wait.h)
//   x_session.h      XSession: the server and the window manager (replaced,
//                    restarted, stopped and started by the test), tool() to run X
//                    tools on its display, startClient() for other X programs
//   session_test.h   SessionTest, UnderEachWindowManager<Fixture>: one run per
//                    window manager the program is tested with
//   quorel_process.h QuorelProcess: the program with a fresh HOME/XDG_CONFIG_HOME,
//                    pre-written QUOREL.INI / WIN.INI, its log, waitForStrip(), stop()
//   windows.h        findWindow(s) by exact title, geometryOf, isViewable,
//                    shownGeometry, property/propertyList (xprop), stackingOrder,
//                    liesAbove (managed or not), activeWindow
//   input.h          mouseMove, click (buttons 1-3, with modifiers), press/release,
//                    key, typeText, activate, maximize
//   screen.h         screenshot(name) into the artefacts, pixelAt(x, y)
//   other_program.h  OtherProgram: another application's window (xmessage)
//   panel_state.h    panelState(x): the panel's place, for failure messages
//   artifacts.h      artifactPath, keepArtifact, currentTestName
//
// Failures: the constructors and the driving calls throw std::runtime_error
// with the tool's message (the test fails with it); the reading calls return
// an empty optional or list instead, so that they can sit inside waitFor().
// Logs of the program, the server and the window manager are copied to the
// artefact directory when a test fails; with QUOREL_E2E_DEBUG_FOCUS=1 in the
// environment, openbox's log holds its focus decisions.

#include "e2e/support/artifacts.h"
#include "e2e/support/input.h"
#include "e2e/support/other_program.h"
#include "e2e/support/panel_state.h"
#include "e2e/support/process.h"
#include "e2e/support/quorel_process.h"
#include "e2e/support/screen.h"
#include "e2e/support/wait.h"
#include "e2e/support/windows.h"
#include "e2e/support/x_session.h"
