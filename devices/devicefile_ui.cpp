/*
 * Stores the main window's device records in the device file and loads them back, and lets the
 * user mark the selected record for saving or removal. WriteDevicesToConfig makes sure the file
 * exists and can be read, encodes each record whose m_savedToConfig flag is set, and replaces the
 * file through a temporary file. ReadDevicesFromConfig reads the whole file and adds each device
 * whose address is not yet listed. The two menu handlers only set or clear that flag, so the file
 * changes at the next write.
 */
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include "app/frame_qtn_lan_status.h"
#include "app/messages_ui.h"
#include "devices/devicefile.h"

namespace {

// The suffix is appended to the directory string itself, so "~/.name" becomes the sibling file
// "~/.name.devices", not a file inside the directory.
wxString DeviceFilePath() { return wxStandardPaths::Get().GetUserDataDir() + ".devices"; }

// Writes to device only when m_selectedItem indexes m_devices; otherwise returns false and leaves
// device unchanged.
bool SelectedDevice(frame_qtn_lan_status* f, QTN_DEVICE*& device) {
    if (f->m_selectedItem < 0 || static_cast<size_t>(f->m_selectedItem) >= f->m_devices.GetCount()) return false;
    device = f->m_devices[f->m_selectedItem];
    return true;
}

}  // namespace

// Returns false on any failure and also when no record is marked; in that second case the file is
// still rewritten as empty.
bool frame_qtn_lan_status::WriteDevicesToConfig(ArrOfDevices& devices) {
    wxLogNull quiet;  // failures here are silent by design
    const wxString path = DeviceFilePath();
    if (!wxFileExists(path)) {
        // A new file is the user's alone; the temporary file below copies its mode.
        const int fd = ::open(path.fn_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        ::close(fd);
    }
    {
        wxFile existing;
        // An unreadable file stops the write before the temporary file could replace it.
        if (!existing.Open(path, wxFile::read)) return false;
    }

    std::vector<qtn::DeviceFileEntry> lines;
    for (size_t i = 0; i < devices.GetCount(); ++i)
        if (devices[i]->m_savedToConfig) lines.push_back({devices[i]->m_address, CreateConfigString(devices[i])});
    const std::string bytes = qtn::EncodeDeviceFile(lines);

    // Written beside the file and renamed over it, so a crash leaves the old or the new file.
    wxTempFile out;
    if (!out.Open(path)) return false;
    // With no bytes nothing is written, but the commit still runs and empties the file.
    if (!bytes.empty() && !out.Write(bytes.data(), bytes.size())) {
        out.Discard();
        return false;
    }
    if (!out.Flush() || !out.Commit()) return false;
    return !lines.empty();
}

bool frame_qtn_lan_status::ReadDevicesFromConfig() {
    const wxString path = DeviceFilePath();
    const bool existed = wxFileExists(path);
    std::vector<uint8_t> bytes;
    bool opened = false;
    if (existed) {
        wxLogNull quiet;
        wxFile in;
        opened = in.Open(path, wxFile::read);
        // A result of zero or less ends the loop, so a read error keeps the bytes read so far.
        uint8_t chunk[65536];
        while (opened) {
            const ssize_t got = in.Read(chunk, sizeof chunk);
            if (got <= 0) break;
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
    }
    if (opened) {
        // Addresses already in the list are skipped, so reading never duplicates a discovered
        // device.
        for (const qtn::DeviceFileEntry& e : qtn::ParseDeviceFile(bytes.data(), bytes.size()))
            if (!DeviceExists(e.address)) AddChronexToResult(e.address, e.text, true);
    }
    // A file that exists but fails to open adds nothing, yet the list is still redrawn.
    if (existed) ShowQTN_SERVICE_RESULT(m_devices, FILTER_SHOW_ALL);
    return !m_devices.IsEmpty();
}

void frame_qtn_lan_status::OnSaveToConfig(wxCommandEvent& event) {
    QTN_DEVICE* device = nullptr;
    if (!SelectedDevice(this, device)) return;
    // Only marks the record; the file changes at the next WriteDevicesToConfig.
    device->m_savedToConfig = true;
    qtn::ShowInfo(this, _("Device is prebooked for saving to configuration"));
}

void frame_qtn_lan_status::OnDeleteFromConfig(wxCommandEvent& event) {
    QTN_DEVICE* device = nullptr;
    if (!SelectedDevice(this, device)) return;
    device->m_savedToConfig = false;
    qtn::ShowInfo(this, _("Device is prebooked for deleting from configuration"));
}
