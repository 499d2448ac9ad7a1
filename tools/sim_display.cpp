/*
 * Puts one device's display port in front of an FpcServer. Configure parses the device's display
 * keys and builds the server, and OnConnection hands accepted sockets to it or closes them when
 * there is none. CheckDisplaySettings runs the same parse without building a server.
 */
#include "tools/sim_display.h"

#include <unistd.h>

#include <cstdio>

#include "tools/sim_fpc.h"

namespace chronexsim {

SimDisplayService::SimDisplayService(const SimDevice& device, SimLoop& loop) : m_device(device), m_loop(loop) {}

SimDisplayService::~SimDisplayService() = default;

bool SimDisplayService::Configure(std::string& error) {
    FpcSettings settings;
    if (!ParseFpcSettings(m_device.display, settings, error)) return false;
    // A later successful Configure replaces the earlier server, whose destructor closes its
    // connection sockets.
    m_server = std::make_unique<FpcServer>(m_device, settings, m_loop);
    return true;
}

void SimDisplayService::OnConnection(int fd) {
    if (m_server) {
        m_server->OnConnection(fd);
    } else {
        ::close(fd);
    }
}

bool CheckDisplaySettings(const SimDevice& device, std::string& error) {
    FpcSettings settings;
    return ParseFpcSettings(device.display, settings, error);
}

std::unique_ptr<SimDisplayService> CreateDisplayService(const SimDevice& device, SimLoop& loop) {
    auto service = std::make_unique<SimDisplayService>(device, loop);
    std::string error;
    if (!service->Configure(error)) {
        std::fprintf(stderr, "chronex-sim: device %s: %s\n", device.address.c_str(), error.c_str());
        return nullptr;
    }
    return service;
}

}  // namespace chronexsim
