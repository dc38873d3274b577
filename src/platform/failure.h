#pragma once
// Failures are exceptions that carry the system's own message text.

#include <stdexcept>
#include <string>

namespace quorel {

// Any failure the user is shown; what() is the message as the system words it.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Unable to write to QUOREL.INI": an INI write or erase that failed.
class WriteFailure : public Failure {
public:
    explicit WriteFailure(const std::string& bareFileName)
        : Failure("Unable to write to " + bareFileName) {}
};

// The run-time's input/output error, raised by a change of directory.
class EInOutError : public Failure {
public:
    explicit EInOutError(int code) : Failure(messageFor(code)), ErrorCode(code) {}
    int ErrorCode;

    static std::string messageFor(int code);
};

// Maps an errno of chdir(2) to the system's error code.
int inOutCodeForErrno(int errnoValue);

}  // namespace quorel
