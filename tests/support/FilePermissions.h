#pragma once

// File permissions bind a test even when it runs as root: while a TObeyFilePermissions lives, the
// calling thread lacks the capability that lets root write a read-only file.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tav::testing {

class TObeyFilePermissions {
public:
    TObeyFilePermissions() {
        if (::geteuid() != 0)
            return;
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~TObeyFilePermissions() {
        if (m_lowered)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    TObeyFilePermissions(const TObeyFilePermissions&) = delete;
    TObeyFilePermissions& operator=(const TObeyFilePermissions&) = delete;

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_lowered = false;
};

} // namespace tav::testing
