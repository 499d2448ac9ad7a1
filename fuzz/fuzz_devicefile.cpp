// The device file reader on arbitrary bytes. Besides staying inside the input, every
// device it reads must survive being written and read again unchanged, and valid UTF-8
// must re-encode to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/devicefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<qtn::DeviceFileEntry> read = qtn::ParseDeviceFile(data, size);

    for (const qtn::DeviceFileEntry& e : read) {
        qtn::DeviceFileEntry again;
        const wxString line = qtn::FormatDeviceLine(e.address, e.text);
        if (line.find('\n') != wxString::npos || line.find('\r') != wxString::npos) __builtin_trap();
        if (!qtn::ParseDeviceLine(line, again)) __builtin_trap();
        if (again.address != e.address || again.text != e.text) __builtin_trap();
    }

    const std::string file = qtn::EncodeDeviceFile(read);
    const std::vector<qtn::DeviceFileEntry> back =
        qtn::ParseDeviceFile(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    if (back.size() != read.size()) __builtin_trap();
    for (size_t i = 0; i < read.size(); ++i)
        if (back[i].address != read[i].address || back[i].text != read[i].text) __builtin_trap();

    wxString decoded;
    if (qtn::DecodeUtf8(data, size, decoded)) {
        if (qtn::EncodeUtf8(decoded) != std::string(reinterpret_cast<const char*>(data), size)) __builtin_trap();
    }
    return 0;
}
