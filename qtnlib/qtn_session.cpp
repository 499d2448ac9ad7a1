/*
 * Keeps a process-wide registry of session records, each with an id, a time to live in seconds,
 * three values and a data pointer, guarded by one static critical section. Callers create and
 * register records, refresh their TTL and look them up by id. A joinable watcher thread wakes
 * every interval, ages all TTLs by the wall-clock seconds since each record's last update, and
 * posts a session-expired event carrying the id and data of each expired record. It then deletes
 * those records from the registry. Start and stop of the watcher, and the m_die flag that reports
 * its end, change only under the same lock.
 */
#include "qtnlib/qtn_session.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include <wx/socket.h>
#include <wx/time.h>

wxDEFINE_EVENT(wxEVT_SESSION_EXPIRED, qtnSessionEvent);

namespace {

// Wall-clock time in whole seconds, without a detour through local time (which is
// ambiguous for an hour each autumn).
wxDateTime NowUtc() { return wxDateTime(static_cast<time_t>(wxGetUTCTime())); }

// Clamps at INT32_MIN instead of wrapping. Example: a TTL of -2147483600 minus 100 seconds stays
// at INT32_MIN rather than turning positive.
int32_t Subtract(int32_t ttl, long long seconds) {
    const long long left = static_cast<long long>(ttl) - seconds;
    return left < INT32_MIN ? INT32_MIN : static_cast<int32_t>(left);
}

// Many registry functions lock and then call others that lock again, for example
// CreateAndAddSession calling CreateSession. This relies on the section created with
// wxCRITSEC_DEFAULT being re-entrant.
class RegistryLock {
public:
    RegistryLock() { qtnSession::Lock(); }
    ~RegistryLock() { qtnSession::Unlock(); }
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Records

QTN_SESSION::QTN_SESSION(unsigned long id, unsigned int ttl)
    : m_id(id), m_ttl(static_cast<int32_t>(ttl)), m_lastUpdate(NowUtc()), m_initialTTL(ttl) {}

// The copy keeps the original's id, so registering it next to the original would give two records
// with one id.
QTN_SESSION* QTN_SESSION::Clone() const { return new QTN_SESSION(*this); }

// A zero argument means the TTL given at creation. Example: created with 300 and aged to 12,
// RestoreTTL(0) sets 300 and RestoreTTL(60) sets 60.
void QTN_SESSION::RestoreTTL(int ttl) {
    m_ttl = ttl != 0 ? ttl : static_cast<int32_t>(m_initialTTL);
}

// Starts with TTL 0, which IsSessionValid and the watcher treat as expired until a positive TTL is
// set.
QTN_EXTENDED_SESSION::QTN_EXTENDED_SESSION(unsigned long id, const wxString& host, const wxString& user,
                                           const wxString& password, wxSocketBase* socket, bool attention)
    : QTN_SESSION(id, 0),
      m_host(host),
      m_user(user),
      m_password(password),
      m_socket(socket),
      m_attention(attention) {}

// The socket is not shared, because each destructor destroys its own socket; two holders would
// destroy it twice. The clone's creation TTL is the source's current TTL, and its last update is
// the moment of copying.
QTN_EXTENDED_SESSION::QTN_EXTENDED_SESSION(const QTN_EXTENDED_SESSION& other)
    : QTN_SESSION(static_cast<unsigned long>(other.m_id), static_cast<unsigned int>(other.m_ttl)),
      m_host(other.m_host),
      m_user(other.m_user),
      m_password(other.m_password),
      m_socket(nullptr),
      m_attention(other.m_attention) {
    m_value1 = other.m_value1;
    m_value2 = other.m_value2;
    m_value3 = other.m_value3;
    m_data = other.m_data;
}

QTN_EXTENDED_SESSION::~QTN_EXTENDED_SESSION() {
    if (m_socket) m_socket->Destroy();
}

QTN_SESSION* QTN_EXTENDED_SESSION::Clone() const { return new QTN_EXTENDED_SESSION(*this); }

// Host, user and password stay as they were; id, TTL, values, data, socket and the attention flag
// go back to zero.
void QTN_EXTENDED_SESSION::ResetExtendedSession() {
    m_id = 0;
    m_ttl = 0;
    m_value1 = m_value2 = m_value3 = 0;
    m_data = nullptr;
    if (m_socket) {
        // The toolkit's safe destruction: no event reaches a socket that is gone.
        m_socket->Destroy();
        m_socket = nullptr;
    }
    m_attention = false;
}

// ---------------------------------------------------------------------------------------
// Registry

ArrayOfSessions qtnSession::m_sessions;
wxCriticalSection qtnSession::m_section(wxCRITSEC_DEFAULT);
qtnSessionWatcher* qtnSession::m_sessionWatcher = nullptr;
// Reports that the watcher has ended or been stopped; ShallDie reads it under the lock.
bool qtnSession::m_die = false;

void qtnSession::Lock() { m_section.Enter(); }
void qtnSession::Unlock() { m_section.Leave(); }

// The record comes back unregistered and must still be passed to AddSession. A null return means
// the id is already registered.
QTN_SESSION* qtnSession::CreateSession(unsigned long id, int ttl) {
    RegistryLock lock;
    if (SessionExist(id)) return nullptr;
    return new QTN_SESSION(id, static_cast<unsigned int>(ttl));
}

// Duplicates are caught only by pointer, so a second record with an id already in use is still
// added.
void qtnSession::AddSession(QTN_SESSION* session) {
    if (!session) return;
    RegistryLock lock;
    if (m_sessions.Index(session) != wxNOT_FOUND) return;
    m_sessions.Add(session);
}

// The lock is held across the check and the add, so no other thread can register the same id in
// between.
QTN_SESSION* qtnSession::CreateAndAddSession(unsigned long id, int ttl) {
    RegistryLock lock;
    QTN_SESSION* session = CreateSession(id, ttl);
    if (session) AddSession(session);
    return session;
}

// Neither the last-update time nor the creation TTL changes, so the next aging counts from the old
// last update.
void qtnSession::SetSessionValues(QTN_SESSION* session, unsigned long id, unsigned long value1,
                                  unsigned long value2, unsigned long value3, int ttl, void* data) {
    if (!session) return;
    RegistryLock lock;
    session->m_id = id;
    session->m_value1 = value1;
    session->m_value2 = value2;
    session->m_value3 = value3;
    session->m_ttl = ttl;
    session->m_data = data;
}

// The record stays owned by the registry. Once the lock is released, a cleanup or RemoveSession
// may delete it.
QTN_SESSION* qtnSession::GetSession(unsigned long id) {
    RegistryLock lock;
    for (QTN_SESSION* session : m_sessions)
        if (session->m_id == id) return session;
    return nullptr;
}

bool qtnSession::SessionExist(unsigned long id) { return GetSession(id) != nullptr; }

// A record that has expired but not yet been removed counts as invalid.
bool qtnSession::IsSessionValid(unsigned long id) {
    RegistryLock lock;
    const QTN_SESSION* session = GetSession(id);
    return session && session->m_ttl > 0;
}

void qtnSession::RestoreTTL(unsigned long id, int ttl) {
    RegistryLock lock;
    if (QTN_SESSION* session = GetSession(id)) session->RestoreTTL(ttl);
}

// Zero means aging by wall clock. A fixed count is subtracted from every record without moving its
// last-update time.
void qtnSession::DecreaseTTL(unsigned int seconds) {
    if (seconds == 0) {
        AgeSessions(NowUtc());
        return;
    }
    RegistryLock lock;
    for (QTN_SESSION* session : m_sessions) session->m_ttl = Subtract(session->m_ttl, seconds);
}

void qtnSession::AgeSessions(const wxDateTime& now) {
    // wxDateTime's value is milliseconds since the epoch, and dividing by 1000 gives whole
    // seconds. Example: a last update at 100.9 s and now at 102.1 s become 100 and 102, so 2 is
    // subtracted.
    const long long nowTicks = static_cast<long long>(now.GetValue().GetValue() / 1000);
    RegistryLock lock;
    for (QTN_SESSION* session : m_sessions) {
        // A record with no valid last update loses nothing this round and from now on ages from
        // this moment.
        const long long last = session->m_lastUpdate.IsValid()
                                   ? static_cast<long long>(session->m_lastUpdate.GetValue().GetValue() / 1000)
                                   : nowTicks;
        // Only a forward step subtracts, so a clock set back adds no time to any TTL.
        if (nowTicks > last) session->m_ttl = Subtract(session->m_ttl, nowTicks - last);
        session->m_lastUpdate = now;
    }
}

// Appends to the caller's list without clearing it. The pointers are registry records, valid only
// while the lock holds them in place.
void qtnSession::GetExpiredSessions(ArrayOfSessions& expired) {
    RegistryLock lock;
    for (QTN_SESSION* session : m_sessions)
        if (session->m_ttl <= 0) expired.Add(session);
}

void qtnSession::CleanupExpiredSessions() {
    RegistryLock lock;
    // The index advances only when nothing was removed, because RemoveAt shifts the next record
    // into slot i.
    for (size_t i = 0; i < m_sessions.size();) {
        if (m_sessions[i]->m_ttl <= 0) {
            QTN_SESSION* session = m_sessions[i];
            m_sessions.RemoveAt(i);
            DeleteSession(session);
        } else {
            ++i;
        }
    }
}

bool qtnSession::RemoveSession(unsigned long id) {
    RegistryLock lock;
    // Stops at the first record with this id, so any duplicates stay registered.
    for (size_t i = 0; i < m_sessions.size(); ++i) {
        if (m_sessions[i]->m_id == id) {
            QTN_SESSION* session = m_sessions[i];
            m_sessions.RemoveAt(i);
            DeleteSession(session);
            return true;
        }
    }
    return false;
}

void qtnSession::DeleteSession(QTN_SESSION* session) { delete session; }

void qtnSession::DeleteAllSessions() {
    RegistryLock lock;
    // Each record is deleted before the array is emptied, so nothing is left pointing at freed
    // records.
    for (QTN_SESSION* session : m_sessions) DeleteSession(session);
    m_sessions.Clear();
}

unsigned int qtnSession::GetSessionCount() {
    RegistryLock lock;
    return static_cast<unsigned int>(m_sessions.size());
}

bool qtnSession::ShallDie() {
    RegistryLock lock;
    return m_die;
}

void qtnSession::SetDie(bool die) {
    RegistryLock lock;
    m_die = die;
}

void qtnSession::Destroy() {
    // The watcher is joined first, so its thread cannot walk the records while they are being
    // deleted.
    StopSessionWatcher();
    DeleteAllSessions();
}

// ---------------------------------------------------------------------------------------
// Watcher start and stop
//
// m_sessionWatcher and m_die change under the registry lock only. A stop takes the watcher
// out of the registry, so exactly one caller joins and destroys it, and joins it holding
// no lock: the thread still takes the registry lock for its checks.

bool qtnSession::StartSessionWatcher(wxEvtHandler* handler, unsigned long interval) {
    // The registry takes the new watcher over; on failure it is deleted.
    return StartSessionWatcher(new qtnSessionWatcher(handler, interval));
}

bool qtnSession::StartSessionWatcher(qtnSessionWatcher* watcher) {
    if (!watcher) return false;
    {
        // From the watcher's own thread the stop below would wait for itself.
        RegistryLock lock;
        // Called from the watcher's own thread, the stop below would have to wait for itself, so
        // the new watcher is discarded instead.
        if (m_sessionWatcher && wxThread::This() == m_sessionWatcher) {
            delete watcher;
            return false;
        }
    }
    // Another caller can register a watcher between the stop and this lock, so the loop stops that
    // one and tries again.
    for (;;) {
        StopSessionWatcher();
        RegistryLock lock;
        if (m_sessionWatcher) continue;  // another caller started one meanwhile
        m_sessionWatcher = watcher;
        m_die = false;
        // Run only signals the new thread, which waits for the lock before it can end, so no
        // stop can reach a watcher that has not been started.
        if (watcher->Run() != wxTHREAD_NO_ERROR) {
            // m_die is raised because no watcher runs, matching the state after a stop.
            m_sessionWatcher = nullptr;
            m_die = true;
            delete watcher;
            return false;
        }
        return true;
    }
}

// Returns true when no watcher is registered. From the watcher's own thread it returns false and
// leaves everything as it was.
bool qtnSession::StopSessionWatcher() {
    qtnSessionWatcher* watcher = nullptr;
    {
        RegistryLock lock;
        watcher = m_sessionWatcher;
        if (!watcher) return true;
        // Waiting for our own end would never finish.
        if (wxThread::This() == watcher) return false;
        m_sessionWatcher = nullptr;
    }
    watcher->RequestStop();
    // Wait gives the thread's exit code, and the cast value marks a failed wait. Watch checks
    // StopRequested() after each one-second step, so the wait lasts about a second at most unless
    // a pass is running.
    const bool joined = watcher->Wait() != reinterpret_cast<wxThread::ExitCode>(-1);
    {
        RegistryLock lock;
        // If a new watcher was registered while this one was joined, m_die is left for that one.
        if (!m_sessionWatcher) m_die = true;
    }
    delete watcher;
    return joined;
}

// ---------------------------------------------------------------------------------------
// Events and the watcher

qtnSessionEvent::qtnSessionEvent(wxEventType type, int winid) : wxEvent(winid, type) {}

// Joinable, so StopSessionWatcher can wait for the thread and then delete the object.
qtnSessionWatcher::qtnSessionWatcher(wxEvtHandler* handler, unsigned long interval)
    : wxThread(wxTHREAD_JOINABLE), m_handler(handler), m_interval(interval) {}

qtnSessionWatcher::~qtnSessionWatcher() = default;

// One-second steps keep a stop request from waiting for a whole interval.
void qtnSessionWatcher::SleepStep() { wxThread::Sleep(1000); }

wxThread::ExitCode qtnSessionWatcher::Entry() {
    Watch();
    // Finished: the registered watcher's end shows in ShallDie() before anyone stops it.
    RegistryLock lock;
    // A watcher already taken out by a stop leaves m_die to the caller that stopped it.
    if (qtnSession::m_sessionWatcher == this) qtnSession::m_die = true;
    return nullptr;
}

void qtnSessionWatcher::Watch() {
    qtnSessionEvent event(wxEVT_SESSION_EXPIRED, -1);
    // The interval is in milliseconds. With no handler, or an interval of 1000 or less, the thread
    // ends at once and Entry raises m_die.
    if (!m_handler || m_interval <= 1000) return;

    // Rounds up to whole seconds. Example: 2500 ms gives 2 + 1 = 3 steps, and 3000 ms gives 3.
    const uint64_t steps = m_interval / 1000 + (m_interval % 1000 != 0 ? 1 : 0);
    std::vector<std::pair<uint64_t, void*>> expired;
    while (!StopRequested()) {
        for (uint64_t step = 0; step < steps; ++step) {
            SleepStep();
            if (StopRequested()) return;
        }
        qtnSession::DecreaseTTL(0);
        {
            RegistryLock lock;
            ArrayOfSessions list;
            qtnSession::GetExpiredSessions(list);
            // Only ids and data pointers are copied while the lock holds the records, so the
            // events never refer to a record that cleanup is about to delete.
            for (const QTN_SESSION* session : list) expired.emplace_back(session->m_id, session->m_data);
        }
        // Copies go to the handler's queue; it never sees a registry record.
        for (const auto& entry : expired) {
            event.SetSessionId(static_cast<unsigned long>(entry.first));
            event.SetData(entry.second);
            // AddPendingEvent queues its own copy of the event, so one event object can be reused
            // for every entry.
            m_handler->AddPendingEvent(event);
        }
        // Removes every record at or below zero, including any that expired after the list above
        // was taken.
        qtnSession::CleanupExpiredSessions();
        expired.clear();
    }
}
