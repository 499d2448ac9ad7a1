#include "monitor/service_thread_ui.h"

#include <wx/socket.h>

#include "app/frame_qtn_lan_status.h"
#include "monitor/probe_rules.h"

std::atomic<int> qtnServiceThread::m_counter{0};

// The socket is used from the worker thread only. Blocking mode keeps it out of the GUI
// event loop, which only the main thread may touch; the waits then use select() here.
qtnServiceThread::qtnServiceThread(frame_qtn_lan_status* frame, wxUint32* deviceServices, unsigned int index,
                                   unsigned int timeout, wxCriticalSection* lock)
    : wxThread(wxTHREAD_DETACHED),
      m_frame(frame),
      m_index(index),
      m_deviceServices(deviceServices),
      m_timeout(timeout),
      m_probeSocket(new wxSocketClient(wxSOCKET_BLOCK)),
      m_lock(lock) {
    ++m_counter;
    m_probeSocket->SetTimeout(static_cast<long>(m_timeout));
}

qtnServiceThread::~qtnServiceThread() {
    m_probeSocket->Destroy();
    --m_counter;
}

bool qtnServiceThread::OwnDeviceLocked() const {
    const ArrOfDevices& devices = m_frame->m_devices;
    return m_index < devices.GetCount() && &devices[m_index]->m_services == m_deviceServices;
}

bool qtnServiceThread::SockConnect(const wxString& host, wxUint16 port, wxUint32 bit) {
    wxIPV4address address;
    if (!address.Hostname(host) || !address.Service(port)) return false;
    if (!m_probeSocket->Connect(address, false) && !m_probeSocket->IsConnected())
        m_probeSocket->WaitOnConnect(static_cast<long>(m_timeout), 0);
    const bool connected = m_probeSocket->IsConnected();
    if (connected) {
        wxCriticalSectionLocker lock(*m_lock);
        if (OwnDeviceLocked()) *m_deviceServices |= bit;
    }
    m_probeSocket->Close();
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
    for (const qtn::ProbeTarget& target : qtn::ProbePlan(remotePort))
        SockConnect(host, target.port, target.bit);

    wxCommandEvent* done = new wxCommandEvent(wxEVT_BUTTON, ID_UPDATE_ITEM_REACHABLE);
    done->SetInt(static_cast<int>(m_index));
    wxQueueEvent(m_frame, done);
    return 0;
}
