#include "app/frame_qtn_lan_status.h"

bool frame_qtn_lan_status::ShowFpcRemoteDisplay(const QTN_DEVICE* device, bool invokeAttention) {
    return device != nullptr;
}
