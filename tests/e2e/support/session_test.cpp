/*
 * Spells out carriage returns and line feeds, keeping a real line break after each line feed.
 */
#include "e2e/support/session_test.h"

namespace quorel::e2e {

std::string shown(const std::string& bytes) {
    std::string text;
    for (const char c : bytes) {
        if (c == '\r')
            text += "\\r";
        else if (c == '\n')
            text += "\\n\n";
        else
            text += c;
    }
    return text;
}

}  // namespace quorel::e2e
