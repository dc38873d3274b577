#include "torture_steps.h"

#include <vector>

#include "menufile/menu_file.h"

namespace quorel::proofs {
namespace {

const std::string kOptions = "OPTIONS";
const std::string kCounterKey = "Iteration";
const std::string kLastActions = "LASTACTIONS";

// Deterministic filler whose length and letters both depend on the seed, so
// that a file cut short or mixed from two iterations cannot pass for either.
std::string filler(long seed, long length) {
    std::string s;
    s.reserve(static_cast<size_t>(length));
    for (long i = 0; i < length; ++i) s.push_back(static_cast<char>('a' + (seed + i * 7) % 26));
    return s;
}

void saveSomeMenu(IniFile& ini, long n) {
    const int menuNo = 1 + static_cast<int>((n / 2) % 3);
    const long rows = (n * 5) % 9;  // 0 rows removes the section
    std::vector<std::string> texts;
    std::vector<std::string> commands;
    for (long i = 0; i < rows; ++i) {
        // Every fourth row is a separator, saved as "_" and its index.
        texts.push_back(i % 4 == 3 ? "" : "Entry " + std::to_string(n) + "." + std::to_string(i));
        long length = (n * 131 + i * 17) % 700;
        if (i == 0) length += (n * 977) % 6000;  // the file's size swings by kilobytes
        commands.push_back("run-" + std::to_string(n) + "-" + std::to_string(i) + " " +
                           filler(n + i, length));
    }
    saveMenu(ini, menuNo, texts, commands);
}

std::string twoDigits(long v) { return (v < 10 ? "0" : "") + std::to_string(v); }

void recordLaunch(IniFile& ini, long n) {
    const std::string today = "D" + std::to_string(n / 20);  // a new day every 20 iterations
    if (ini.readString(kOptions, "LastDate", "") != today) {
        ini.writeString(kOptions, "LastDate", today);
        ini.eraseSection(kLastActions);
    }
    const long second = n % 86400;
    const std::string stamp = today + " " + std::to_string(second / 3600) + ":" +
                              twoDigits(second / 60 % 60) + ":" + twoDigits(second % 60);
    ini.writeString(kLastActions, stamp,
                    "launch-" + std::to_string(n) + " " + filler(n, (n * 53) % 400));
}

}  // namespace

long storedIteration(const IniFile& ini) { return ini.readInteger(kOptions, kCounterKey, 0); }

void applyIteration(IniFile& ini, long n) {
    ini.writeString(kOptions, kCounterKey, std::to_string(n));
    if (n % 2 == 1) {
        saveSomeMenu(ini, n);
    } else {
        recordLaunch(ini, n);
    }
}

}  // namespace quorel::proofs
