/*
 * Copies the process's environment block into strings on request and hands out that copy from then
 * on; until one is kept, each request reads the live block.
 */
#include "platform/linux/launch_environment.h"

#include <optional>

extern char** environ;

namespace quorel::os {

namespace {

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> variables;
    for (char** variable = environ; variable != nullptr && *variable != nullptr; ++variable)
        variables.emplace_back(*variable);
    return variables;
}

std::optional<std::vector<std::string>>& kept() {
    // An empty optional means nothing was kept, which differs from a kept environment without
    // variables.
    static std::optional<std::vector<std::string>> environment;
    return environment;
}

}  // namespace

void keepLaunchEnvironment() { kept() = currentEnvironment(); }

std::vector<std::string> launchEnvironment() { return kept() ? *kept() : currentEnvironment(); }

}  // namespace quorel::os
