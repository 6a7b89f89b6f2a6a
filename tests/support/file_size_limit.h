// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// While it lives, every write at or past `bytes` into any file fails with EFBIG ("File too
// large"), as a full disc fails it: the way to test write errors now that no writer opens
// /dev/full (or anything else that already exists) by name. Process-wide; the signal the system
// sends with the error is ignored meanwhile.
#include <signal.h>
#include <sys/resource.h>

namespace tavrel::testing {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_previous.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        ::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    sighandler_t m_previousHandler = SIG_DFL;
};

}  // namespace tavrel::testing
