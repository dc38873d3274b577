/*
 * Backs a small block of counters with a file mapped as shared memory, so that processes opening
 * the same path see each other's stores.
 */
#include "progress_page.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace quorel::proofs {

// A lock-based atomic would keep its lock in one process's own memory and could not order stores
// made by another.
static_assert(std::atomic<std::uint64_t>::is_always_lock_free,
              "the page is shared between processes");

ProgressPage::ProgressPage(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Truncating to the size the file already has keeps its counters, so a second process can open
    // the page mid-run.
    if (fd < 0 || ::ftruncate(fd, sizeof(Progress)) != 0) {
        // The text is taken before close, which may overwrite errno.
        const std::string why = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("cannot open the progress page " + path + ": " + why);
    }
    void* page = ::mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (page == MAP_FAILED) throw std::runtime_error("cannot map the progress page " + path);
    // A new file reads as zeros, which is the reset state of every field.
    progress_ = static_cast<Progress*>(page);
}

ProgressPage::~ProgressPage() { ::munmap(progress_, sizeof(Progress)); }

void ProgressPage::reset() const {
    progress_->started = 0;
    progress_->attempted = 0;
    progress_->committed = 0;
}

}  // namespace quorel::proofs
