/*
 * Implements SimLoop. Watch and Unwatch edit a map from descriptor to handler, and After files a
 * callback in a multimap ordered by due time. Run alternates one poll over every watched
 * descriptor with running each timer that has come due. The poll timeout is the wait until the
 * earliest timer.
 */
#include "tools/sim_loop.h"

#include <poll.h>

#include <cerrno>

namespace chronexsim {

void SimLoop::Watch(int fd, short events, Handler handler) { m_fds[fd] = Watched{events, std::move(handler)}; }

void SimLoop::Unwatch(int fd) { m_fds.erase(fd); }

void SimLoop::After(std::chrono::milliseconds delay, std::function<void()> fn) {
    m_timers.emplace(Clock::now() + delay, std::move(fn));
}

bool SimLoop::Run() {
    std::vector<pollfd> set;
    while (!m_stop) {
        int waitMs = -1;
        if (!m_timers.empty()) {
            const auto left = m_timers.begin()->first - Clock::now();
            const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
            // duration_cast truncates, so one millisecond is added so that poll does not wake just
            // before the timer is due. For example, 2.4 ms left gives 2, and the wait is 3. A
            // timer already past gives a zero wait.
            waitMs = ms < 0 ? 0 : int(ms + 1);
        }
        set.clear();
        for (const auto& [fd, w] : m_fds) set.push_back(pollfd{fd, w.events, 0});
        const int n = ::poll(set.data(), set.size(), waitMs);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (const pollfd& p : set) {
            if (!p.revents) continue;
            // A handler may have unwatched this or another descriptor meanwhile.
            auto it = m_fds.find(p.fd);
            if (it == m_fds.end()) continue;
            // The handler is copied before the call because it may Unwatch or re-Watch its own
            // descriptor, which destroys the stored std::function while it is running.
            Handler h = it->second.handler;
            h(p.revents);
            if (m_stop) return true;
        }
        const auto now = Clock::now();
        while (!m_timers.empty() && m_timers.begin()->first <= now) {
            // The callback is moved out and its entry erased before the call, so a callback that
            // calls After only adds entries and never disturbs the one being run.
            auto fn = std::move(m_timers.begin()->second);
            m_timers.erase(m_timers.begin());
            fn();
        }
    }
    return true;
}

}  // namespace chronexsim
