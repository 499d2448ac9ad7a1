// A small single-threaded poll loop: descriptors with handlers, and one-shot timers.
// Every socket of the simulator lives in one loop, so nothing needs locking.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace chronexsim {

class SimLoop {
public:
    using Clock = std::chrono::steady_clock;
    // Called with the poll revents of the descriptor.
    using Handler = std::function<void(short revents)>;

    // Watches `fd` for `events` (POLLIN, POLLOUT, ...). Replaces an earlier handler.
    void Watch(int fd, short events, Handler handler);
    // Stops watching; safe to call from inside the descriptor's own handler.
    void Unwatch(int fd);
    // Runs `fn` once after `delay`.
    void After(std::chrono::milliseconds delay, std::function<void()> fn);
    // Runs until Stop() or an error of poll itself; false on such an error.
    bool Run();
    void Stop() { m_stop = true; }

private:
    struct Watched {
        short events;
        Handler handler;
    };
    std::map<int, Watched> m_fds;
    std::multimap<Clock::time_point, std::function<void()>> m_timers;
    bool m_stop = false;
};

}  // namespace chronexsim
