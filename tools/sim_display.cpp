#include "tools/sim_display.h"

#include <unistd.h>

namespace chronexsim {

void SimDisplayService::OnConnection(int fd) { ::close(fd); }

}  // namespace chronexsim
