/*
 * Runs one detached reachability probe for a device. Entry copies the device's address and remote
 * port under the shared lock, then tries each port from ProbePlan with a non-blocking connect
 * bounded by poll. Each success ORs the port's bit into the device's service mask. Before every
 * write to the mask, the code checks under the lock that the record at m_index still owns that
 * mask, because the GUI thread may change the device list meanwhile. At the end an event carrying
 * the index is queued to the frame.
 */
#include "monitor/service_thread_ui.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include <wx/socket.h>
#include <wx/time.h>

#include "app/frame_qtn_lan_status.h"
#include "monitor/probe_rules.h"

std::atomic<int> qtnServiceThread::m_counter{0};

qtnServiceThread::qtnServiceThread(frame_qtn_lan_status* frame, wxUint32* deviceServices, unsigned int index,
                                   unsigned int timeout, wxCriticalSection* lock)
    : wxThread(wxTHREAD_DETACHED),
      m_frame(frame),
      m_index(index),
      m_deviceServices(deviceServices),
      m_timeout(timeout),
      m_probeSocket(-1),
      m_lock(lock) {
    // The constructor counts up and the destructor counts down, so the count also covers workers
    // that never ran.
    ++m_counter;
}

qtnServiceThread::~qtnServiceThread() {
    if (m_probeSocket >= 0) ::close(m_probeSocket);
    --m_counter;
}

bool qtnServiceThread::OwnDeviceLocked() const {
    const ArrOfDevices& devices = m_frame->m_devices;
    // Compares addresses, not contents: a replaced or removed record fails the check even when the
    // index is still in range.
    return m_index < devices.GetCount() && &devices[m_index]->m_services == m_deviceServices;
}

bool qtnServiceThread::SockConnect(const wxString& host, wxUint16 port, wxUint32 bit) {
    // A dotted address, or a name resolved here in the worker.
    wxIPV4address address;
    if (!address.Hostname(host)) return false;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    if (inet_pton(AF_INET, address.IPAddress().utf8_str(), &peer.sin_addr) != 1) return false;

    m_probeSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_probeSocket < 0) return false;
    bool connected = ::connect(m_probeSocket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0;
    if (!connected && errno == EINPROGRESS) {
        const wxLongLong limitMs = static_cast<wxLongLong>(m_timeout) * 1000;
        const wxLongLong deadline = wxGetUTCTimeMillis() + limitMs;
        for (;;) {
            const wxLongLong left = deadline - wxGetUTCTimeMillis();
            // Clamped to int for poll. A deadline already passed gives 0, which checks once
            // without waiting.
            const int waitMs = left <= 0 ? 0 : (left > INT_MAX ? INT_MAX : static_cast<int>(left.GetValue()));
            pollfd p{m_probeSocket, POLLOUT, 0};
            const int ready = ::poll(&p, 1, waitMs);
            // A signal restarts the wait with only the time that is left, not the full limit.
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 1) {
                int error = 0;
                socklen_t length = sizeof error;
                // Writability alone does not mean success; SO_ERROR tells a refused connect from a
                // completed one. A poll time-out leaves connected false.
                connected = ::getsockopt(m_probeSocket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
            }
            break;
        }
    }
    ::close(m_probeSocket);
    m_probeSocket = -1;
    if (connected) {
        wxCriticalSectionLocker lock(*m_lock);
        if (OwnDeviceLocked()) *m_deviceServices |= bit;
    }
    return connected;
}

wxThread::ExitCode qtnServiceThread::Entry() {
    wxString host;
    wxString remotePort;
    {
        wxCriticalSectionLocker lock(*m_lock);
        if (!OwnDeviceLocked()) return 0;
        // Deep copies: the strings' buffers are shared with the GUI thread's otherwise.
        host = m_frame->m_devices[m_index]->m_address.Clone();
        remotePort = m_frame->m_devices[m_index]->m_remoteDisplayPort.Clone();
    }
    for (const qtn::ProbeTarget& target : qtn::ProbePlan(remotePort)) SockConnect(host, target.port, target.bit);

    wxCommandEvent* done = new wxCommandEvent(wxEVT_BUTTON, ID_UPDATE_ITEM_REACHABLE);
    done->SetInt(static_cast<int>(m_index));
    wxQueueEvent(m_frame, done);
    return 0;
}
