#include "tools/sim_display.h"

#include <unistd.h>

namespace chronexsim {

void SimDisplayService::OnConnection(int fd) { ::close(fd); }

std::unique_ptr<SimDisplayService> CreateDisplayService(const SimDevice& device, SimLoop& loop) {
    return std::make_unique<SimDisplayService>(device, loop);
}

}  // namespace chronexsim
