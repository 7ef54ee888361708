// While a SizeLimit lives, no file of this process may grow past `bytes` (RLIMIT_FSIZE, with
// SIGXFSZ ignored): a write that would is cut there and the next one fails with EFBIG, as a disk
// that fills up would cut it. lift() ends it early.
#pragma once

#include <csignal>
#include <sys/resource.h>

class SizeLimit
{
public:
    explicit SizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~SizeLimit() { lift(); }
    SizeLimit(const SizeLimit&) = delete;
    SizeLimit& operator=(const SizeLimit&) = delete;
    bool set() const { return m_set; }
    void lift()
    {
        if (m_lifted)
            return;
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
        m_lifted = true;
    }

private:
    rlimit m_old{};
    void (*m_handler)(int) = nullptr;
    bool m_set = false;
    bool m_lifted = false;
};
