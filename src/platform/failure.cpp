/*
 * Brings a failed change of directory to its message in two steps, errno to code and code to text:
 * EACCES becomes 5, which reads "File access denied".
 */
#include "platform/failure.h"

#include <cerrno>

namespace quorel {

std::string EInOutError::messageFor(int code) {
    switch (code) {
        case 2:
            return "File not found";
        case 3:
            return "Invalid filename";
        case 4:
            return "Too many open files";
        case 5:
            return "File access denied";
        case 100:
            return "Read beyond end of file";
        case 101:
            return "Disk full";
        case 106:
            return "Invalid numeric input";
        default:
            // A code without a text of its own still shows its number: 7 gives "I/O error 7".
            return "I/O error " + std::to_string(code);
    }
}

int inOutCodeForErrno(int errnoValue) {
    switch (errnoValue) {
        case ENOENT:
            return 2;
        case ENOTDIR:
        case ENAMETOOLONG:
            return 3;
        case EACCES:
        case EPERM:
            return 5;
        default:
            return errnoValue;
    }
}

}  // namespace quorel
