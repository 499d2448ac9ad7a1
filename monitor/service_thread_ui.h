// One reachability probe: a detached worker that tries the device's four TCP services.
#pragma once

#include <atomic>

#include <wx/thread.h>

class frame_qtn_lan_status;

class qtnServiceThread : public wxThread {
public:
    qtnServiceThread(frame_qtn_lan_status* frame, wxUint32* deviceServices, unsigned int index,
                     unsigned int timeout, wxCriticalSection* lock);
    ~qtnServiceThread() override;

    // One connect to host:port, waiting at most m_timeout seconds; on success the bit is
    // set in the device's mask. No data is sent or read.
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
    // Descriptor of the connect in progress, -1 between connects. The toolkit's client
    // socket cannot bound a connect from a worker thread: without wxSOCKET_BLOCK it joins
    // the GUI event loop from this thread, with it connect() blocks for the kernel's own
    // time-out whatever the socket's is.
    int m_probeSocket;
    wxCriticalSection* m_lock;
};
