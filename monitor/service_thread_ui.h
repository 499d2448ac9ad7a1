// One reachability probe: a detached worker that tries the device's four TCP services.
#pragma once

#include <atomic>

#include <wx/thread.h>

class frame_qtn_lan_status;
class wxSocketClient;

class qtnServiceThread : public wxThread {
public:
    qtnServiceThread(frame_qtn_lan_status* frame, wxUint32* deviceServices, unsigned int index,
                     unsigned int timeout, wxCriticalSection* lock);
    ~qtnServiceThread() override;

    bool SockConnect(const wxString& host, wxUint16 port, wxUint32 bit);

    // Number of worker objects alive; the main window refuses to close or search while it is not 0.
    static std::atomic<int> m_counter;

protected:
    ExitCode Entry() override;

private:
    // Caller holds m_lock: the record at m_index is still the one this probe was started for.
    bool OwnDeviceLocked() const;

    frame_qtn_lan_status* m_frame;
    unsigned int m_index;
    wxUint32* m_deviceServices;
    unsigned int m_timeout;
    wxSocketClient* m_probeSocket;
    wxCriticalSection* m_lock;
};
