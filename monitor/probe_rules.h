// Which TCP connects a reachability probe makes, in order. No window code.
#pragma once

#include <vector>

#include <wx/string.h>

namespace qtn {

struct ProbeTarget {
    wxUint16 port;
    wxUint32 bit;
};

// Ports 22, 80 and 443, then the remote display port when its text begins with a number
// (leading blanks and a sign allowed, the rest ignored), cut to 16 bits.
std::vector<ProbeTarget> ProbePlan(const wxString& remoteDisplayPort);

}  // namespace qtn
