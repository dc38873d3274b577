#pragma once
// A page shared between the torture driver and its checker through a mapped
// file: the driver's stores land in the page cache at once, so they survive
// its death by SIGKILL and tell the checker which commit was in flight.

#include <atomic>
#include <cstdint>
#include <string>

namespace quorel::proofs {

struct Progress {
    std::atomic<std::uint64_t> started;    // 1 once the driver's main runs
    std::atomic<std::uint64_t> attempted;  // the iteration whose commit has begun
    std::atomic<std::uint64_t> committed;  // the latest iteration whose commit returned
};

// Maps the file (created and sized when needed) for the life of the object.
class ProgressPage {
public:
    explicit ProgressPage(const std::string& path);
    ~ProgressPage();
    ProgressPage(const ProgressPage&) = delete;
    ProgressPage& operator=(const ProgressPage&) = delete;

    Progress& operator*() const { return *progress_; }
    Progress* operator->() const { return progress_; }
    void reset() const;

private:
    Progress* progress_ = nullptr;
};

}  // namespace quorel::proofs
