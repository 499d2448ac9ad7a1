/*
 * Lists the probe's connects as port and result bit, the three fixed ports first and the remote
 * display port last.
 */
#include "monitor/probe_rules.h"

#include "discovery/search_rules.h"

namespace qtn {

std::vector<ProbeTarget> ProbePlan(const wxString& remoteDisplayPort) {
    std::vector<ProbeTarget> plan = {{22, 1}, {80, 2}, {443, 4}};
    int64_t port = 0;
    if (LeadingNumber(remoteDisplayPort, port))
        plan.push_back({static_cast<wxUint16>(static_cast<uint64_t>(port) & 0xFFFFu), 8});
    return plan;
}

}  // namespace qtn
