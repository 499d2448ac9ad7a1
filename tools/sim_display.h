// The remote display port of one simulated device.
//
// The simulator creates one SimDisplayService per device (CreateDisplayService) that
// listens on its display port and hands it every accepted connection. The service speaks
// the device side of the front-panel protocol (tools/sim_fpc.h) with the settings of the
// device's "display.<name>" keys; a reachability probe simply connects and goes again.
#pragma once

#include <memory>
#include <string>

#include "tools/sim_config.h"
#include "tools/sim_loop.h"

namespace chronexsim {

class FpcServer;

class SimDisplayService {
public:
    SimDisplayService(const SimDevice& device, SimLoop& loop);
    virtual ~SimDisplayService();
    SimDisplayService(const SimDisplayService&) = delete;
    SimDisplayService& operator=(const SimDisplayService&) = delete;

    // Reads the device's "display.<name>" keys; false with a reason for one it does not know
    // or a bad value. Until it succeeds, connections are closed at once.
    bool Configure(std::string& error);

    // Takes ownership of a connection accepted on the display port.
    virtual void OnConnection(int fd);

protected:
    const SimDevice& m_device;
    SimLoop& m_loop;

private:
    std::unique_ptr<FpcServer> m_server;
};

// Whether the device's display settings are understood; the reason when not.
bool CheckDisplaySettings(const SimDevice& device, std::string& error);

// The display service the simulator gives a device; the one place to choose another kind.
// None, after a message on standard error, when the device's display settings are wrong.
std::unique_ptr<SimDisplayService> CreateDisplayService(const SimDevice& device, SimLoop& loop);

}  // namespace chronexsim
