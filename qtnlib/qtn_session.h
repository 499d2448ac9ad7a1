// Remote-display sessions: the records, a process-wide registry with a time to live per
// session, and a watcher thread that expires registered sessions.
//
// The registry (qtnSession, all static) owns the records added to it and guards them with
// one recursive lock. The watcher ages the registered sessions by wall-clock time at every
// check, posts a copy of a qtnSessionEvent (wxEVT_SESSION_EXPIRED, session id and data) to
// its handler's queue for each expired one, and removes those. The handler must outlive
// the watcher: stop the watcher before destroying it.
#pragma once

#include <atomic>
#include <cstdint>

#include <wx/datetime.h>
#include <wx/dynarray.h>
#include <wx/event.h>
#include <wx/string.h>
#include <wx/thread.h>

class wxSocketBase;

struct QTN_SESSION {
    QTN_SESSION(unsigned long id, unsigned int ttl);
    QTN_SESSION(const QTN_SESSION& other) = default;
    QTN_SESSION& operator=(const QTN_SESSION& other) = default;
    virtual ~QTN_SESSION() = default;

    virtual QTN_SESSION* Clone() const;
    // Non-zero: the new remaining TTL. 0: back to the TTL given at creation.
    virtual void RestoreTTL(int ttl);

    uint64_t m_id;
    uint64_t m_value1 = 0;
    uint64_t m_value2 = 0;
    uint64_t m_value3 = 0;
    int32_t m_ttl;  // seconds; 0 or below is expired
    void* m_data = nullptr;  // the caller's, travels in the expiry event
    wxDateTime m_lastUpdate;
    uint32_t m_initialTTL;
};

// A session of the remote client: one logged-in device. The record owns its socket.
struct QTN_EXTENDED_SESSION : public QTN_SESSION {
    QTN_EXTENDED_SESSION(unsigned long id, const wxString& host, const wxString& user,
                         const wxString& password, wxSocketBase* socket, bool attention);
    // A copy never carries the socket (m_socket is none): the socket keeps exactly one
    // owner, and a copy cannot be left pointing at a socket its source has destroyed.
    // The copy's creation TTL is the source's current TTL and its m_lastUpdate is now.
    QTN_EXTENDED_SESSION(const QTN_EXTENDED_SESSION& other);
    QTN_EXTENDED_SESSION& operator=(const QTN_EXTENDED_SESSION&) = delete;
    ~QTN_EXTENDED_SESSION() override;

    QTN_SESSION* Clone() const override;
    // Connection lost: id, TTL, values and data cleared, socket destroyed, attention off.
    // Texts, m_initialTTL and m_lastUpdate stay.
    void ResetExtendedSession();

    wxString m_host;
    wxString m_user;
    wxString m_password;  // the connection's key text
    wxSocketBase* m_socket;  // owned
    bool m_attention;
};

// Owns nothing by itself.
WX_DEFINE_ARRAY_PTR(QTN_SESSION*, ArrayOfSessions);

class qtnSessionWatcher;

class qtnSession {
public:
    qtnSession() = default;
    ~qtnSession() { Destroy(); }

    // The registry lock; recursive, so a holder may call every other operation. Hold it
    // while using a pointer from GetSession if the watcher or another thread may remove it.
    static void Lock();
    static void Unlock();

    // A new unregistered record, or none if that id is registered.
    static QTN_SESSION* CreateSession(unsigned long id, int ttl);
    // The registry takes the record over. No check for a repeated id; a null record or one
    // already registered is ignored, so nothing is ever destroyed twice.
    static void AddSession(QTN_SESSION* session);
    // Check and insertion under one hold of the lock.
    static QTN_SESSION* CreateAndAddSession(unsigned long id, int ttl);
    static void SetSessionValues(QTN_SESSION* session, unsigned long id, unsigned long value1,
                                 unsigned long value2, unsigned long value3, int ttl, void* data);
    // Lookups act on the first registered session with the id.
    static QTN_SESSION* GetSession(unsigned long id);
    static bool SessionExist(unsigned long id);
    static bool IsSessionValid(unsigned long id);
    static void RestoreTTL(unsigned long id, int ttl);
    // Non-zero: subtracts that many seconds from every session. 0: subtracts the whole
    // seconds of wall-clock time since each session's last update (AgeSessions with now).
    static void DecreaseTTL(unsigned int seconds);
    // Ages every session to the given time, counting whole seconds since 1970. A clock that
    // went back ages nothing; the sessions then count from the new time.
    static void AgeSessions(const wxDateTime& now);
    // Appends (does not clear first); the pointers stay the registry's.
    static void GetExpiredSessions(ArrayOfSessions& expired);
    static void CleanupExpiredSessions();
    static bool RemoveSession(unsigned long id);
    static void DeleteSession(QTN_SESSION* session);
    static void DeleteAllSessions();
    static unsigned int GetSessionCount();

    // Starts a watcher for the handler, checking every interval milliseconds (taken up to
    // whole seconds); a running watcher is stopped first. True if the thread runs.
    static bool StartSessionWatcher(wxEvtHandler* handler, unsigned long interval);
    // The same with a watcher object made by the caller (a subclass, for instance), which
    // the registry takes over and which must not have been started.
    static bool StartSessionWatcher(qtnSessionWatcher* watcher);
    // Asks the watcher to stop, waits until its thread has ended (at most about one sleep
    // step of one second) and destroys it. True with no watcher or when the thread was
    // joined. Not from the watcher's own thread (false there). Start and stop calls from
    // several threads are taken one at a time.
    static bool StopSessionWatcher();
    // m_die, read under the lock: false from the start of a watcher until its work has
    // ended (by itself, or by a stop); false before any watcher was started.
    static bool ShallDie();
    static void SetDie(bool die);
    // StopSessionWatcher, then DeleteAllSessions.
    static void Destroy();

private:
    friend class qtnSessionWatcher;
    static ArrayOfSessions m_sessions;
    static wxCriticalSection m_section;
    static qtnSessionWatcher* m_sessionWatcher;
    static bool m_die;
};

class qtnSessionEvent : public wxEvent {
public:
    explicit qtnSessionEvent(wxEventType type = wxEVT_NULL, int winid = 0);
    qtnSessionEvent(const qtnSessionEvent& other) = default;

    wxEvent* Clone() const override { return new qtnSessionEvent(*this); }

    void SetSessionId(unsigned long id) { m_sessionId = id; }
    // Older spelling of SetSessionId.
    void SetSessiondId(unsigned long id) { SetSessionId(id); }
    unsigned long GetSessionId() const { return static_cast<unsigned long>(m_sessionId); }
    virtual void SetData(void* data) { m_data = data; }
    void* GetData() const { return m_data; }

private:
    uint64_t m_sessionId = 0;
    void* m_data = nullptr;
};

wxDECLARE_EVENT(wxEVT_SESSION_EXPIRED, qtnSessionEvent);

typedef void (wxEvtHandler::*qtnSessionEventFunction)(qtnSessionEvent&);
#define qtnSessionEventHandler(func) wxEVENT_HANDLER_CAST(qtnSessionEventFunction, func)
#define EVT_SESSION_EXPIRED(id, func) \
    wx__DECLARE_EVT1(wxEVT_SESSION_EXPIRED, id, qtnSessionEventHandler(func))

// Joinable: StopSessionWatcher waits for the thread's end and then destroys the object, so
// nothing of the thread still runs once it returns. Start and stop it through
// qtnSession::StartSessionWatcher and StopSessionWatcher.
class qtnSessionWatcher : public wxThread {
public:
    qtnSessionWatcher(wxEvtHandler* handler, unsigned long interval);
    ~qtnSessionWatcher() override;

    // Asks the loop to end after its current sleep step; does not wait.
    void RequestStop() { m_stopRequested = true; }

protected:
    // Until asked to stop: wait the interval taken up to whole seconds, in sleeps of one
    // second with a stop check after each; age the sessions; post an event per expired one;
    // remove the expired ones. Ends at once without a handler or with 1000 ms or less.
    ExitCode Entry() override;
    // One step of the wait: one second.
    virtual void SleepStep();
    bool StopRequested() { return m_stopRequested || TestDestroy(); }

    wxEvtHandler* m_handler;
    uint64_t m_interval;

private:
    void Watch();
    std::atomic<bool> m_stopRequested{false};
};
