// Starting a helper process for a test (the device simulator, a real responder) and waiting
// until it says it is ready; it is ended when the test ends, or dies with the test.
#pragma once

#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace qtntest {

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { Stop(); }

    // Runs argv[0] (a path) and waits up to timeoutMs for a stdout line equal to `readyLine`.
    // On failure `error` says why (exit status, what it printed) and the process is gone.
    bool Start(const std::vector<std::string>& argv, const std::string& readyLine, int timeoutMs, std::string& error) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) {
            error = "pipe failed";
            return false;
        }
        const pid_t parent = getpid();
        m_pid = fork();
        if (m_pid < 0) {
            error = "fork failed";
            return false;
        }
        if (m_pid == 0) {
            // A test that crashes must not leave its helper holding the namespace or ctest's pipes.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(127);
            dup2(out[1], STDOUT_FILENO);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        close(out[1]);
        m_out = out[0];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::string buffer;
        for (;;) {
            const size_t nl = buffer.find('\n');
            if (nl != std::string::npos) {
                const std::string line = buffer.substr(0, nl);
                buffer.erase(0, nl + 1);
                if (line == readyLine) return true;
                m_output += line + "\n";
                continue;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                error = "not ready within " + std::to_string(timeoutMs) + " ms; printed: " + m_output + buffer;
                Stop();
                return false;
            }
            pollfd p{m_out, POLLIN, 0};
            if (poll(&p, 1, int(left.count())) <= 0) continue;
            char chunk[512];
            const ssize_t n = read(m_out, chunk, sizeof chunk);
            if (n <= 0) {
                int status = 0;
                waitpid(m_pid, &status, 0);
                m_pid = -1;
                error = "exited (status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                        ") before ready; printed: " + m_output + buffer;
                return false;
            }
            buffer.append(chunk, size_t(n));
        }
    }

    // SIGTERM, then SIGKILL if it has not ended within a few seconds. Returns the wait status.
    int Stop() {
        if (m_out >= 0) {
            close(m_out);
            m_out = -1;
        }
        if (m_pid <= 0) return -1;
        kill(m_pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 500; ++i) {
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return status;
    }

    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_output;
};

// A directory under $TMPDIR removed with its files when the test ends.
class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/qtn-net-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data())) m_path = buf.data();
    }
    ~TempDir() {
        if (!m_path.empty()) std::system(("rm -rf '" + m_path + "'").c_str());
    }
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline bool WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    return bool(f);
}

inline std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream f(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(f, line)) lines.push_back(line);
    return lines;
}

// Lines of `path` that start with `prefix` followed by a blank.
inline std::vector<std::string> LinesStartingWith(const std::string& path, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& l : ReadLines(path)) {
        if (l.compare(0, prefix.size() + 1, prefix + " ") == 0) out.push_back(l);
    }
    return out;
}

// Polls `pred` until it holds or the deadline passes; true when it held.
template <typename Pred>
bool WaitUntil(Pred pred, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// True when `lo` is the only network interface: the private namespace of in-netns.sh.
// Whatever sends the multicast query checks this first, so a test binary started by hand
// outside the namespace fails instead of querying the real network.
inline bool OnlyLoopbackPresent() {
    struct if_nameindex* list = if_nameindex();
    if (!list) return false;
    bool onlyLo = true;
    size_t n = 0;
    for (struct if_nameindex* i = list; i->if_index != 0; ++i, ++n) {
        if (std::string(i->if_name) != "lo") onlyLo = false;
    }
    if_freenameindex(list);
    return onlyLo && n == 1;
}

inline std::vector<std::string> Split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

}  // namespace qtntest
