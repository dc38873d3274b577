#pragma once
// Files a test keeps for the people reading its results: screenshots, and
// the logs of the program and the X session when the test failed.

#include <string>

namespace quorel::e2e {

// The artefact directory (created when missing) joined with fileName.
std::string artifactPath(const std::string& fileName);
// "Suite.Test" of the running test, safe as part of a file name; "e2e" outside a test.
std::string currentTestName();
bool currentTestFailed();
// Copies a file into the artefacts under fileName and prints where it went.
// Does nothing when the source is missing.
void keepArtifact(const std::string& source, const std::string& fileName);

}  // namespace quorel::e2e
