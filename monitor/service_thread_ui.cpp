#include "monitor/service_thread_ui.h"

#include <wx/socket.h>

#include "app/frame_qtn_lan_status.h"

std::atomic<int> qtnServiceThread::m_counter{0};

qtnServiceThread::qtnServiceThread(frame_qtn_lan_status* frame, wxUint32* deviceServices, unsigned int index,
                                   unsigned int timeout, wxCriticalSection* lock)
    : wxThread(wxTHREAD_DETACHED),
      m_frame(frame),
      m_index(index),
      m_deviceServices(deviceServices),
      m_timeout(timeout),
      m_probeSocket(new wxSocketClient()),
      m_lock(lock) {
    ++m_counter;
    m_probeSocket->SetTimeout(static_cast<long>(m_timeout));
}

qtnServiceThread::~qtnServiceThread() {
    m_probeSocket->Destroy();
    --m_counter;
}

bool qtnServiceThread::SockConnect(const wxString& host, wxUint16 port, wxUint32 bit) { return false; }

wxThread::ExitCode qtnServiceThread::Entry() { return 0; }
