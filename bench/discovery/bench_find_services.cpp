// K simulated devices answer the browse query at once; find_services asks for K results.
// For each K: the time from the simulator's K-th reply to find_services returning, against
// the time the simulator took from receiving the query to sending its K-th reply. Both
// come from CLOCK_MONOTONIC, which the two processes share. Run inside a network namespace
// (bench/discovery/run.sh does that).
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "discovery/find_services.h"
#include "tests/net/child_process.h"

namespace {

long long NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Figures {
    double simUs = 0;     // query received -> K-th reply sent
    double returnUs = 0;  // K-th reply sent -> find_services returned
    int shortRuns = 0;    // runs that did not collect K entries
};

bool Measure(const std::string& sim, int k, int reps, Figures& out) {
    qtntest::TempDir dir;
    const std::string log = dir.File("queries.log");
    qtntest::ChildProcess process;
    std::string error;
    if (!process.Start({sim, "--devices", std::to_string(k), "--set", "ports=", "--query-log", log}, "ready", 20000, error)) {
        std::fprintf(stderr, "simulator: %s\n", error.c_str());
        return false;
    }
    std::vector<double> simUs, returnUs;
    for (int rep = 0; rep < reps; ++rep) {
        const size_t answeredBefore = qtntest::LinesStartingWith(log, "answered").size();
        QTN_SERVICE_RESULT result{nullptr, uint16_t(k), 0};
        if (!malloc_qtn_service_memory(&result)) return false;
        const int ok = find_services("_chronex._tcp.local", &result, 5);
        const long long returned = NowNs();
        const uint16_t count = result.count;
        free_qtn_service_memory(&result);
        if (!ok) {
            std::fprintf(stderr, "find_services failed\n");
            return false;
        }
        // The simulator writes its log after the last send; wait for this run's lines.
        if (!qtntest::WaitUntil([&] { return qtntest::LinesStartingWith(log, "answered").size() > answeredBefore; }, 10000)) {
            std::fprintf(stderr, "simulator did not log its answer\n");
            return false;
        }
        if (count != k) {
            ++out.shortRuns;
            continue;
        }
        const std::vector<std::string> answered = qtntest::LinesStartingWith(log, "answered");
        const std::vector<std::string> words = qtntest::Split(answered.back());
        const std::vector<std::string> replies = qtntest::LinesStartingWith(log, "reply");
        const long long queryNs = std::atoll(words.at(1).c_str());
        const long long lastReplyNs = std::atoll(qtntest::Split(replies.back()).at(1).c_str());
        simUs.push_back((lastReplyNs - queryNs) / 1000.0);
        returnUs.push_back((returned - lastReplyNs) / 1000.0);
    }
    out.simUs = Median(simUs);
    out.returnUs = Median(returnUs);
    return !simUs.empty();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_find_services CHRONEX_SIM [REPETITIONS] [COMMAND-TO-SHOW]\n");
        return 2;
    }
    if (!qtntest::OnlyLoopbackPresent()) {
        std::fprintf(stderr, "not inside a private network namespace: use bench/discovery/run.sh\n");
        return 1;
    }
    const std::string sim = argv[1];
    const int reps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 30;
    std::printf("find_services: return after the K-th reply vs. the simulator's time to send K replies\n");
    std::printf("(medians of %d runs, microseconds; ratio = return / simulator)\n", reps);
    std::printf("%6s %14s %16s %8s %6s\n", "K", "simulator_us", "return_after_us", "ratio", "short");
    for (int k : {1, 10, 100}) {
        Figures f;
        if (!Measure(sim, k, reps, f)) return 1;
        std::printf("%6d %14.1f %16.1f %8.3f %6d\n", k, f.simUs, f.returnUs, f.simUs > 0 ? f.returnUs / f.simUs : 0.0,
                    f.shortRuns);
    }
    std::printf("reproduce: %s\n", argc > 3 ? argv[3] : "bench/discovery/run.sh");
    return 0;
}
