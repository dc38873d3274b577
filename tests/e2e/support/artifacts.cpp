/*
 * Gives the files a test keeps their place and name. keepArtifact goes through artifactPath, which
 * creates the directory on each call, so no set-up step has to come first.
 */
#include "e2e/support/artifacts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

namespace quorel::e2e {

std::string artifactPath(const std::string& fileName) {
    const std::filesystem::path dir = QUOREL_ARTIFACT_DIR;
    std::filesystem::create_directories(dir);
    return (dir / fileName).string();
}

std::string currentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return "e2e";
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised tests carry slashes: "Suite/Case.Test/0" becomes "Suite_Case.Test_0", which
    // cannot point into a subdirectory.
    for (char& c : name)
        if (c == '/' || c == ' ') c = '_';
    return name;
}

bool currentTestFailed() { return ::testing::Test::HasFailure(); }

void keepArtifact(const std::string& source, const std::string& fileName) {
    std::error_code error;
    if (!std::filesystem::exists(source, error)) return;
    const std::string target = artifactPath(fileName);
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing,
                               error);
    // A failed copy is printed, not thrown; artifactPath can still throw.
    if (error)
        std::cout << "could not keep " << source << ": " << error.message() << "\n";
    else
        std::cout << "kept " << target << "\n";
}

}  // namespace quorel::e2e
