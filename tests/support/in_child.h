#pragma once
// Runs a piece of a test in a forked child and hands back the text it
// returns: for libraries that read the environment once per process (GLib
// keeps the XDG folders of its first call), and to see a crash as a result.

#include <functional>
#include <string>

namespace quorel::test {

// What body returned in the child, or "child died of signal N" /
// "child exited with N" when it did not return.
std::string resultInChild(const std::function<std::string()>& body);

}  // namespace quorel::test
