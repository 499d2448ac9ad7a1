// The remote display port of one simulated device.
//
// This is the place for the front-panel protocol server: the simulator creates one
// SimDisplayService per device that listens on its display port and hands it every
// accepted connection. Today a connection is closed at once, which is all a reachability
// probe needs. A protocol server keeps the descriptor instead, watches it in the loop and
// answers packets; its settings come from the device's "display.<name>" keys.
#pragma once

#include <memory>

#include "tools/sim_config.h"
#include "tools/sim_loop.h"

namespace chronexsim {

class SimDisplayService {
public:
    SimDisplayService(const SimDevice& device, SimLoop& loop) : m_device(device), m_loop(loop) {}
    virtual ~SimDisplayService() = default;
    SimDisplayService(const SimDisplayService&) = delete;
    SimDisplayService& operator=(const SimDisplayService&) = delete;

    // Takes ownership of a connection accepted on the display port.
    virtual void OnConnection(int fd);

protected:
    const SimDevice& m_device;
    SimLoop& m_loop;
};

// The display service the simulator gives a device; the one place to choose another kind.
std::unique_ptr<SimDisplayService> CreateDisplayService(const SimDevice& device, SimLoop& loop);

}  // namespace chronexsim
