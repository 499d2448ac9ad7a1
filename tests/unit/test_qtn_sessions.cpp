// Session records, the registry and its watcher thread. The watcher cases also run under
// ThreadSanitizer (a build with -DQTN_SANITIZE=thread).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/socket.h>
#include <wx/time.h>

#include "qtnlib/qtn_session.h"

namespace {

// A toolkit assertion fails the test instead of asking on the console.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
    // ADD_FAILURE_AT records a non-fatal failure at the file and line the toolkit reports, so the
    // test keeps running after a wx assertion. Each wxString is converted to UTF-8 before it goes
    // into the gtest stream.
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "wx assertion " << cond.utf8_str().data() << " in " << func.utf8_str().data() << ": "
        << msg.utf8_str().data();
}

// Threads, sockets and pending events need the toolkit's base initialised.
class ToolkitBase : public ::testing::Environment {
public:
    // Runs once before any test. ASSERT_TRUE stops the environment's setup if the toolkit base
    // cannot be initialised, and the assertion handler is installed only after initialisation.
    void SetUp() override {
        ASSERT_TRUE(wxInitialize());
        wxSetAssertHandler(FailOnAssert);
    }
    void TearDown() override {
        // The registry is destroyed while the toolkit is still initialised, so its sessions,
        // sockets and any watcher are torn down before wxUninitialize.
        qtnSession::Destroy();
        wxUninitialize();
    }
};
// gtest takes ownership of the environment. Keeping the result in a namespace-scope constant makes
// the registration happen during static initialisation, before the tests run.
const auto* const g_toolkit = ::testing::AddGlobalTestEnvironment(new ToolkitBase);

// Deferred socket destruction happens when the application is idle.
void RunIdle() {
    // Does nothing when no application object exists.
    if (wxTheApp) wxTheApp->ProcessIdle();
}

// Handles the events queued for any handler, on this (the main) thread.
void ProcessQueuedEvents() {
    // Processes the queue only when something is pending. Callers rely on this running on the
    // test's own thread.
    if (wxTheApp && wxTheApp->HasPendingEvents()) wxTheApp->ProcessPendingEvents();
}
bool HasQueuedEvents() { return wxTheApp && wxTheApp->HasPendingEvents(); }

// Polls pred every 5 ms until it holds or the deadline passes, and returns false on timeout. With
// processEvents set, queued events are handled between polls, so handlers run on the calling
// thread.
template <class Pred>
bool WaitFor(Pred pred, int milliseconds, bool processEvents = false) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!pred()) {
        // The deadline is checked after pred, so a predicate that turns true just at the deadline
        // still counts as success.
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (processEvents) ProcessQueuedEvents();
        wxMilliSleep(5);
    }
    return true;
}

// Reports its own destruction through a flag owned by the test. Socket destruction is deferred, so
// tests call RunIdle before reading the flag.
class ProbeSocket : public wxSocketClient {
public:
    explicit ProbeSocket(bool* destroyed) : m_destroyed(destroyed) {}
    ~ProbeSocket() override { *m_destroyed = true; }

private:
    // Points at a local bool in the test, which must outlive the socket.
    bool* m_destroyed;
};

// The registry is global, so every test starts and ends with it emptied; otherwise sessions would
// leak from one test into the next.
class Registry : public ::testing::Test {
protected:
    void SetUp() override { qtnSession::Destroy(); }
    void TearDown() override { qtnSession::Destroy(); }

    // Reads the TTL under the registry lock and returns INT32_MIN when no record has the id.
    static int32_t Ttl(unsigned long id) {
        qtnSession::Lock();
        const QTN_SESSION* s = qtnSession::GetSession(id);
        const int32_t ttl = s ? s->m_ttl : INT32_MIN;
        qtnSession::Unlock();
        return ttl;
    }
};

// ---------------------------------------------------------------------------------------
// Records

TEST_F(Registry, PlainSessionDefaultsAndCopies) {
    // A plain session starts with its TTL as the initial TTL, zero values, no data and a valid
    // update time.
    QTN_SESSION session(42, 30);
    EXPECT_EQ(42u, session.m_id);
    EXPECT_EQ(30, session.m_ttl);
    EXPECT_EQ(30u, session.m_initialTTL);
    EXPECT_EQ(0u, session.m_value1 + session.m_value2 + session.m_value3);
    EXPECT_EQ(nullptr, session.m_data);
    EXPECT_TRUE(session.m_lastUpdate.IsValid());

    // The TTL and update time are changed before cloning, so the test shows that Clone copies the
    // current values rather than the creation values.
    session.m_ttl = 7;
    session.m_lastUpdate = wxDateTime(time_t(1000000000));
    std::unique_ptr<QTN_SESSION> copy(session.Clone());
    EXPECT_EQ(7, copy->m_ttl);
    EXPECT_EQ(30u, copy->m_initialTTL);
    EXPECT_EQ(wxDateTime(time_t(1000000000)), copy->m_lastUpdate);

    // RestoreTTL(42) sets the TTL to 42 and leaves m_initialTTL at 30. RestoreTTL(0) then falls
    // back to m_initialTTL, giving 30.
    session.RestoreTTL(30 + 12);
    EXPECT_EQ(42, session.m_ttl);
    EXPECT_EQ(30u, session.m_initialTTL);
    session.RestoreTTL(0);
    EXPECT_EQ(30, session.m_ttl);
    EXPECT_EQ(wxDateTime(time_t(1000000000)), session.m_lastUpdate) << "RestoreTTL moved the update time";
}

// The extended constructor sets both TTLs to 0. Its Clone differs from the plain one: m_initialTTL
// takes the source's current TTL (25), the update time is new (later than the one set on the
// source), and the socket is not copied.
TEST_F(Registry, ExtendedSessionCopyHasFreshTimesAndNoSocket) {
    bool destroyed = false;
    int data = 0;
    auto* source = new QTN_EXTENDED_SESSION(9, "127.0.0.2", "admin", "keytext", new ProbeSocket(&destroyed), true);
    EXPECT_EQ(0, source->m_ttl);
    EXPECT_EQ(0u, source->m_initialTTL);
    source->m_ttl = 25;
    source->m_value2 = 5;
    source->m_data = &data;
    source->m_lastUpdate = wxDateTime(time_t(1000000000));

    std::unique_ptr<QTN_SESSION> clone(source->Clone());
    auto* copy = dynamic_cast<QTN_EXTENDED_SESSION*>(clone.get());
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(9u, copy->m_id);
    EXPECT_EQ(25, copy->m_ttl);
    EXPECT_EQ(25u, copy->m_initialTTL);
    EXPECT_GT(copy->m_lastUpdate, wxDateTime(time_t(1000000000)));
    EXPECT_EQ(5u, copy->m_value2);
    EXPECT_EQ(&data, copy->m_data);
    EXPECT_EQ("127.0.0.2", copy->m_host);
    EXPECT_EQ("admin", copy->m_user);
    EXPECT_EQ("keytext", copy->m_password);
    EXPECT_TRUE(copy->m_attention);
    EXPECT_EQ(nullptr, copy->m_socket);

    // The socket stays with the source alone.
    clone.reset();
    // The clone had no socket, so dropping it destroys nothing even after an idle pass. Only
    // deleting the source followed by idling destroys the probe.
    RunIdle();
    EXPECT_FALSE(destroyed);
    delete source;
    RunIdle();
    EXPECT_TRUE(destroyed);
}

// ResetExtendedSession destroys the socket (after idle) and zeroes the id, TTL, values, data and
// attention flag. It keeps the host, user, password, initial TTL and update time.
TEST_F(Registry, ResetExtendedSession) {
    bool destroyed = false;
    int data = 0;
    QTN_EXTENDED_SESSION session(9, "127.0.0.2", "admin", "keytext", new ProbeSocket(&destroyed), true);
    session.m_ttl = 4;
    session.m_initialTTL = 8;
    session.m_value1 = session.m_value2 = session.m_value3 = 3;
    session.m_data = &data;
    // Captured so the test can show the reset leaves the update time alone.
    const wxDateTime updated = session.m_lastUpdate;

    session.ResetExtendedSession();
    RunIdle();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(nullptr, session.m_socket);
    EXPECT_EQ(0u, session.m_id);
    EXPECT_EQ(0, session.m_ttl);
    EXPECT_EQ(0u, session.m_value1 + session.m_value2 + session.m_value3);
    EXPECT_EQ(nullptr, session.m_data);
    EXPECT_FALSE(session.m_attention);
    EXPECT_EQ("127.0.0.2", session.m_host);
    EXPECT_EQ("admin", session.m_user);
    EXPECT_EQ("keytext", session.m_password);
    EXPECT_EQ(8u, session.m_initialTTL);
    EXPECT_EQ(updated, session.m_lastUpdate);

    // Without a socket: nothing to destroy, attention cleared all the same.
    QTN_EXTENDED_SESSION bare(3, "h", "u", "k", nullptr, true);
    // With no socket the reset still clears m_attention and leaves m_socket null.
    bare.ResetExtendedSession();
    EXPECT_EQ(nullptr, bare.m_socket);
    EXPECT_FALSE(bare.m_attention);
}

// ---------------------------------------------------------------------------------------
// Registry

TEST_F(Registry, CreateRefusesARegisteredId) {
    // A duplicate id is refused by both CreateSession and CreateAndAddSession. The registered
    // record keeps its TTL of 10.
    ASSERT_NE(nullptr, qtnSession::CreateAndAddSession(1, 10));
    EXPECT_EQ(nullptr, qtnSession::CreateSession(1, 20));
    EXPECT_EQ(nullptr, qtnSession::CreateAndAddSession(1, 20));
    EXPECT_EQ(1u, qtnSession::GetSessionCount());
    EXPECT_EQ(10, Ttl(1));

    // Created but not registered.
    std::unique_ptr<QTN_SESSION> loose(qtnSession::CreateSession(2, 5));
    // CreateSession alone returns a record that is not in the registry and is owned by the caller,
    // hence the unique_ptr.
    ASSERT_TRUE(loose);
    EXPECT_EQ(2u, loose->m_id);
    EXPECT_FALSE(qtnSession::SessionExist(2));
}

// A session counts as valid only with a TTL above zero; an unknown id is invalid. DecreaseTTL(5)
// turns 10, 0 and 3 into 5, -5 and -2. An expired session stays registered until it is cleaned up.
TEST_F(Registry, Validity) {
    qtnSession::CreateAndAddSession(1, 10);
    qtnSession::CreateAndAddSession(2, 0);
    qtnSession::CreateAndAddSession(3, 3);
    EXPECT_FALSE(qtnSession::IsSessionValid(99));
    EXPECT_TRUE(qtnSession::IsSessionValid(1));
    EXPECT_FALSE(qtnSession::IsSessionValid(2));
    qtnSession::DecreaseTTL(5);
    EXPECT_EQ(5, Ttl(1));
    EXPECT_EQ(-5, Ttl(2));
    EXPECT_EQ(-2, Ttl(3));
    EXPECT_FALSE(qtnSession::IsSessionValid(3));
    EXPECT_TRUE(qtnSession::SessionExist(3));
}

TEST_F(Registry, RestoreTTL) {
    qtnSession::CreateAndAddSession(1, 10);
    // The TTL becomes 10-15=-5. RestoreTTL with 0 then brings it back to the creation value, 10.
    qtnSession::DecreaseTTL(15);
    qtnSession::RestoreTTL(1, 0);
    EXPECT_EQ(10, Ttl(1));
    // A nonzero argument sets the TTL directly but is not stored as the new initial TTL.
    qtnSession::RestoreTTL(1, 30);
    EXPECT_EQ(30, Ttl(1));
    qtnSession::RestoreTTL(1, 0);
    EXPECT_EQ(10, Ttl(1)) << "RestoreTTL(30) changed the creation value";
    qtnSession::RestoreTTL(77, 5);  // unknown id: nothing happens
    EXPECT_EQ(1u, qtnSession::GetSessionCount());
}

// AddSession does not check ids, so both records with id 7 are kept. Lookup and RestoreTTL act on
// the first one added. Each RemoveSession removes one match, and the call returns false once none
// is left.
TEST_F(Registry, RepeatedIdsAreKeptAndTheFirstIsUsed) {
    auto* first = new QTN_SESSION(7, 10);
    auto* second = new QTN_SESSION(7, 20);
    qtnSession::AddSession(first);
    qtnSession::AddSession(second);
    EXPECT_EQ(2u, qtnSession::GetSessionCount());
    EXPECT_EQ(first, qtnSession::GetSession(7));
    EXPECT_EQ(10, Ttl(7));
    qtnSession::RestoreTTL(7, 99);
    EXPECT_EQ(99, first->m_ttl);
    EXPECT_EQ(20, second->m_ttl);

    EXPECT_TRUE(qtnSession::RemoveSession(7));
    EXPECT_EQ(second, qtnSession::GetSession(7));
    EXPECT_TRUE(qtnSession::RemoveSession(7));
    EXPECT_FALSE(qtnSession::RemoveSession(7));
    EXPECT_EQ(0u, qtnSession::GetSessionCount());
}

TEST_F(Registry, AddingNothingOrTheSameRecordTwice) {
    // A null record is ignored. The same pointer added twice is stored only once, so the count
    // stays 1.
    qtnSession::AddSession(nullptr);
    auto* session = new QTN_SESSION(1, 1);
    qtnSession::AddSession(session);
    qtnSession::AddSession(session);  // would be destroyed twice
    EXPECT_EQ(1u, qtnSession::GetSessionCount());
}

TEST_F(Registry, SetSessionValuesInArgumentOrder) {
    QTN_SESSION* session = qtnSession::CreateAndAddSession(1, 10);
    int data = 0;
    // The argument order is record, id, value1, value2, value3, TTL, data. The id of the
    // registered record changes to 5, and m_initialTTL keeps its creation value of 10.
    qtnSession::SetSessionValues(session, 5, 11, 12, 13, 40, &data);
    EXPECT_EQ(5u, session->m_id);
    EXPECT_EQ(11u, session->m_value1);
    EXPECT_EQ(12u, session->m_value2);
    EXPECT_EQ(13u, session->m_value3);
    EXPECT_EQ(40, session->m_ttl);
    EXPECT_EQ(10u, session->m_initialTTL);
    EXPECT_EQ(&data, session->m_data);
    // A null record must pass without a wx assertion, which FailOnAssert would turn into a
    // failure.
    qtnSession::SetSessionValues(nullptr, 1, 1, 1, 1, 1, nullptr);
}

TEST_F(Registry, ExpiredSessionsAreAppendedAndCleanedUp) {
    // Ids 1 to 5 get TTL 0, except id 3, which gets 10. A TTL of 0 already counts as expired.
    for (unsigned long id = 1; id <= 5; ++id) qtnSession::CreateAndAddSession(id, id == 3 ? 10 : 0);
    QTN_SESSION outsider(100, 1);
    ArrayOfSessions expired;
    expired.Add(&outsider);
    // GetExpiredSessions appends to the array without clearing it, so the outsider stays first,
    // followed by 1, 2, 4 and 5 in registry order.
    qtnSession::GetExpiredSessions(expired);
    ASSERT_EQ(5u, expired.size());
    EXPECT_EQ(&outsider, expired[0]);
    EXPECT_EQ(1u, expired[1]->m_id);
    EXPECT_EQ(2u, expired[2]->m_id);
    EXPECT_EQ(4u, expired[3]->m_id);
    EXPECT_EQ(5u, expired[4]->m_id);

    // 1 and 2, and 4 and 5, stand next to each other.
    qtnSession::CleanupExpiredSessions();
    // A count of 1 shows that removing a session did not skip its neighbour in the registry.
    EXPECT_EQ(1u, qtnSession::GetSessionCount());
    EXPECT_TRUE(qtnSession::SessionExist(3));
}

// AgeSessions subtracts the difference in whole epoch seconds between now and the update time,
// then stores now as the update time. From start to +5.7 s that is 1700000005-1700000000=5, so 100
// becomes 95.
TEST_F(Registry, AgeingByWallClockSeconds) {
    qtnSession::CreateAndAddSession(1, 100);
    const wxDateTime start(time_t(1700000000));
    qtnSession::GetSession(1)->m_lastUpdate = start;

    qtnSession::AgeSessions(start + wxTimeSpan::Milliseconds(5700));
    EXPECT_EQ(95, Ttl(1));
    EXPECT_EQ(start + wxTimeSpan::Milliseconds(5700), qtnSession::GetSession(1)->m_lastUpdate);
    // Whole seconds since 1970 at each end: from ...05.7 to ...06.2 is one.
    qtnSession::AgeSessions(start + wxTimeSpan::Milliseconds(6200));
    EXPECT_EQ(94, Ttl(1));
    // Both 6.2 s and 6.9 s fall in epoch second ...06, so no time is counted.
    qtnSession::AgeSessions(start + wxTimeSpan::Milliseconds(6900));
    EXPECT_EQ(94, Ttl(1));

    // A clock set back ages nothing, and counting goes on from the new time.
    qtnSession::AgeSessions(start - wxTimeSpan::Hours(1));
    // The negative difference takes nothing off, but the update time still moves back an hour.
    // Four seconds after that takes 94 down to 90.
    EXPECT_EQ(94, Ttl(1));
    qtnSession::AgeSessions(start - wxTimeSpan::Hours(1) + wxTimeSpan::Seconds(4));
    EXPECT_EQ(90, Ttl(1));

    // Far beyond the range of the TTL: stays expired instead of wrapping around.
    qtnSession::AgeSessions(start + wxTimeSpan::Hours(24 * 365 * 100));
    // A hundred years is about 3.15e9 seconds, beyond the int32 range. The TTL saturates at
    // INT32_MIN, and a further DecreaseTTL of four billion leaves it there.
    EXPECT_EQ(INT32_MIN, Ttl(1));
    qtnSession::DecreaseTTL(4000000000u);
    EXPECT_EQ(INT32_MIN, Ttl(1));
}

TEST_F(Registry, DecreaseByElapsedTimeUsesTheClock) {
    qtnSession::CreateAndAddSession(1, 100);
    qtnSession::GetSession(1)->m_lastUpdate = wxDateTime::Now() - wxTimeSpan::Hours(1);
    // An argument of 0 makes DecreaseTTL age by the clock. With the update time an hour back, the
    // TTL lands at about 100-3600, and the range allows one second on each side for the second
    // boundaries.
    qtnSession::DecreaseTTL(0);
    EXPECT_LE(Ttl(1), 100 - 3599);
    EXPECT_GE(Ttl(1), 100 - 3601);
}

// DeleteAllSessions deletes through the base type, yet the extended destructor still runs; that
// shows up as the probe socket being destroyed after idle.
TEST_F(Registry, DestroyingRecordsDestroysThemAsTheirOwnType) {
    bool destroyed = false;
    qtnSession::AddSession(new QTN_EXTENDED_SESSION(4, "h", "u", "k", new ProbeSocket(&destroyed), false));
    qtnSession::CreateAndAddSession(5, 1);
    qtnSession::DeleteAllSessions();
    RunIdle();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(0u, qtnSession::GetSessionCount());
}

TEST_F(Registry, ConcurrentCallersSeeOneRegistry) {
    // Each id is offered by every thread; the check and the insertion are one step, so each
    // id is registered exactly once.
    constexpr unsigned long kIds = 200;
    // Atomic because all four threads increment it.
    std::atomic<int> added{0};
    std::vector<std::thread> threads;
    // Four threads make 800 DecreaseTTL(1) calls at most, which leaves every TTL at 1000-800=200
    // or more. So cleanup never removes a session and the final count stays 200.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&added] {
            for (unsigned long id = 0; id < kIds; ++id) {
                if (qtnSession::CreateAndAddSession(id, 1000)) ++added;
                qtnSession::DecreaseTTL(1);
                qtnSession::IsSessionValid(id / 2);
                qtnSession::CleanupExpiredSessions();
            }
        });
    }
    // All threads are joined before the totals are read.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(int(kIds), added.load());
    EXPECT_EQ(kIds, qtnSession::GetSessionCount());
}

// ---------------------------------------------------------------------------------------
// Events

TEST(SessionEvent, CopiesCarryEverything) {
    int data = 0;
    // The event is built with an id of -1. Its session id and data start at 0 and null.
    qtnSessionEvent event(wxEVT_SESSION_EXPIRED, -1);
    EXPECT_EQ(0u, event.GetSessionId());
    EXPECT_EQ(nullptr, event.GetData());
    // The value is wider than 32 bits where unsigned long allows it, so the test checks that the
    // clone keeps it whole.
    event.SetSessiondId(0x123456789ul);
    event.SetData(&data);
    // Clone returns a wxEvent the caller owns. The dynamic_cast checks that the derived type
    // survives cloning.
    std::unique_ptr<wxEvent> clone(event.Clone());
    auto* copy = dynamic_cast<qtnSessionEvent*>(clone.get());
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(wxEVT_SESSION_EXPIRED, copy->GetEventType());
    EXPECT_EQ(-1, copy->GetId());
    EXPECT_EQ(0x123456789ul, copy->GetSessionId());
    EXPECT_EQ(&data, copy->GetData());
    EXPECT_NE(wxEVT_NULL, wxEVT_SESSION_EXPIRED);
}

// ---------------------------------------------------------------------------------------
// Watcher

// Records each expiry event it processes and on which thread; connected by an event table.
class ExpiryRecorder : public wxEvtHandler {
public:
    struct Seen {
        unsigned long id;
        void* data;
        std::thread::id thread;
    };
    // Written only by OnExpired, on whichever thread processes this handler's events. Tests read
    // it after processing the queue on the test thread.
    std::vector<Seen> seen;

private:
    void OnExpired(qtnSessionEvent& event) {
        // The thread id lets tests check that events were handled on the test thread, not the
        // watcher thread.
        seen.push_back({event.GetSessionId(), event.GetData(), std::this_thread::get_id()});
    }
    wxDECLARE_EVENT_TABLE();
};

// Routes expiry events with any window id to OnExpired.
wxBEGIN_EVENT_TABLE(ExpiryRecorder, wxEvtHandler)
    EVT_SESSION_EXPIRED(wxID_ANY, ExpiryRecorder::OnExpired)
wxEND_EVENT_TABLE()

// What a watcher saw at each step of its wait; outlives the watcher, which the registry
// destroys when it stops it.
struct StepLog {
    // Guards sessionPresent, which the watcher thread appends to while the test thread reads it.
    std::mutex mutex;
    std::vector<bool> sessionPresent;  // at each sleep step, whether the watched id was registered
    // Atomic because the watcher's destructor sets it during a stop, and the test thread reads it
    // afterwards.
    std::atomic<bool> destroyed{false};

    size_t Steps() {
        std::lock_guard<std::mutex> lock(mutex);
        return sessionPresent.size();
    }
    // Returns a snapshot, so the test can index it without holding the lock.
    std::vector<bool> Copy() {
        std::lock_guard<std::mutex> lock(mutex);
        return sessionPresent;
    }
};

// A watcher whose one-second sleep steps take a few milliseconds and are logged.
class SteppingWatcher : public qtnSessionWatcher {
public:
    SteppingWatcher(wxEvtHandler* handler, unsigned long interval, unsigned long watchedId, StepLog* log)
        : qtnSessionWatcher(handler, interval), m_watchedId(watchedId), m_log(log) {}
    ~SteppingWatcher() override { m_log->destroyed = true; }

protected:
    // Replaces each one-second sleep step. It first records whether the watched id is still
    // registered, then sleeps 3 ms. The first false entry therefore marks the step right after a
    // check removed the session.
    void SleepStep() override {
        const bool present = qtnSession::SessionExist(m_watchedId);
        {
            std::lock_guard<std::mutex> lock(m_log->mutex);
            m_log->sessionPresent.push_back(present);
        }
        wxMilliSleep(3);
    }

private:
    unsigned long m_watchedId;
    StepLog* m_log;
};

// The watcher tests get the registry cleanup before and after each test under their own name.
class Watcher : public Registry {};

TEST_F(Watcher, StopWithoutWatcherReturnsAtOnce) {
    // With no watcher running, a stop succeeds at once, and so does a second one.
    EXPECT_TRUE(qtnSession::StopSessionWatcher());
    EXPECT_TRUE(qtnSession::StopSessionWatcher());
}

TEST_F(Watcher, IntervalIsTakenUpToWholeSeconds) {
    // The interval in sleep steps of one second before each check.
    const struct {
        unsigned long interval;
        size_t steps;
    } cases[] = {{1001, 2}, {1500, 2}, {2000, 2}, {2001, 3}, {3000, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        qtnSession::DeleteAllSessions();
        qtnSession::CreateAndAddSession(1, 3);
        // The TTL goes from 3 to -2, so the first check removes the session.
        qtnSession::DecreaseTTL(5);  // expired, waiting for the first check
        ExpiryRecorder handler;
        StepLog log;
        ASSERT_TRUE(qtnSession::StartSessionWatcher(new SteppingWatcher(&handler, c.interval, 1, &log)));
        // Waiting for two steps beyond the check's step makes sure the entry that follows the
        // check has been logged.
        ASSERT_TRUE(WaitFor([&] { return log.Steps() >= c.steps + 2; }, 10000));
        EXPECT_TRUE(qtnSession::StopSessionWatcher());
        // Stopping the watcher also destroys it, which the log records.
        EXPECT_TRUE(log.destroyed);

        const std::vector<bool> present = log.Copy();
        for (size_t i = 0; i < c.steps; ++i) EXPECT_TRUE(present[i]) << "checked before step " << i;
        EXPECT_FALSE(present[c.steps]) << "not checked after " << c.steps << " steps";
        // The check only queued the expiry event. Processing the queue on this thread delivers
        // exactly one event, for id 1.
        ProcessQueuedEvents();
        ASSERT_EQ(1u, handler.seen.size());
        EXPECT_EQ(1u, handler.seen[0].id);
    }
}

TEST_F(Watcher, OneSecondOrLessOrNoHandlerEndsAtOnce) {
    const struct {
        bool handler;
        unsigned long interval;
    } cases[] = {{true, 1000}, {true, 999}, {true, 0}, {false, 1500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        qtnSession::DeleteAllSessions();
        qtnSession::CreateAndAddSession(1, 0);  // expired
        ExpiryRecorder handler;
        StepLog log;
        ASSERT_TRUE(qtnSession::StartSessionWatcher(
            new SteppingWatcher(c.handler ? &handler : nullptr, c.interval, 1, &log)));
        // ShallDie turns true once the watcher has ended by itself.
        ASSERT_TRUE(WaitFor([&] { return qtnSession::ShallDie(); }, 5000)) << "the watcher did not end";
        EXPECT_EQ(0u, log.Steps());
        EXPECT_TRUE(qtnSession::StopSessionWatcher());
        EXPECT_TRUE(log.destroyed);
        EXPECT_FALSE(HasQueuedEvents());
        EXPECT_TRUE(handler.seen.empty());
        EXPECT_TRUE(qtnSession::SessionExist(1)) << "an ended watcher removed a session";
    }
}

TEST_F(Watcher, ExpiryEventsArriveThroughTheHandlersQueue) {
    int dataA = 0, dataB = 0;
    // SetSessionValues keeps id 10 and TTL 3 and attaches dataA. DecreaseTTL(5) then leaves 10 at
    // -2, 11 at 95 and 12 at -4.
    qtnSession::SetSessionValues(qtnSession::CreateAndAddSession(10, 3), 10, 0, 0, 0, 3, &dataA);
    qtnSession::CreateAndAddSession(11, 100);
    qtnSession::SetSessionValues(qtnSession::CreateAndAddSession(12, 1), 12, 0, 0, 0, 1, &dataB);
    qtnSession::DecreaseTTL(5);  // 10 and 12 expired, 11 has 95 left

    ExpiryRecorder handler;
    StepLog log;
    // Id 0 is never registered, so every step logs false. With 1500 ms, the check comes after two
    // steps.
    ASSERT_TRUE(qtnSession::StartSessionWatcher(new SteppingWatcher(&handler, 1500, 0, &log)));
    // The check removes the expired sessions; their events wait in the queue until this
    // thread processes it.
    ASSERT_TRUE(WaitFor([] { return qtnSession::GetSessionCount() == 1; }, 10000));
    // Removal already happened on the watcher thread, but the events wait in the queue until this
    // thread processes them.
    EXPECT_TRUE(handler.seen.empty()) << "an event was handled on the watcher thread";
    // The last argument makes WaitFor process queued events while it polls.
    ASSERT_TRUE(WaitFor([&] { return handler.seen.size() >= 2; }, 10000, true));
    EXPECT_TRUE(qtnSession::StopSessionWatcher());
    EXPECT_FALSE(HasQueuedEvents());

    ASSERT_EQ(2u, handler.seen.size());
    EXPECT_EQ(10u, handler.seen[0].id);
    EXPECT_EQ(&dataA, handler.seen[0].data);
    EXPECT_EQ(12u, handler.seen[1].id);
    EXPECT_EQ(&dataB, handler.seen[1].data);
    for (const auto& seen : handler.seen) EXPECT_EQ(std::this_thread::get_id(), seen.thread);
    EXPECT_TRUE(qtnSession::SessionExist(11));
    // Ageing by elapsed time took at most the seconds this test ran, not the checks' count.
    EXPECT_LE(Ttl(11), 95);
    EXPECT_GE(Ttl(11), 85);
}

TEST_F(Watcher, RealWatcherChecksAndStops) {
    // One-second sleeps as in use: the first check comes after two of them.
    qtnSession::CreateAndAddSession(1, 0);
    ExpiryRecorder handler;
    // Uses the built-in watcher with real one-second sleeps, so two sleeps come before the first
    // check.
    ASSERT_TRUE(qtnSession::StartSessionWatcher(&handler, 1500));
    // ShallDie stays false while the watcher runs.
    EXPECT_FALSE(qtnSession::ShallDie());
    ASSERT_TRUE(WaitFor([&] { return !handler.seen.empty(); }, 15000, true));
    EXPECT_EQ(1u, handler.seen[0].id);
    EXPECT_FALSE(qtnSession::SessionExist(1));
    EXPECT_TRUE(qtnSession::StopSessionWatcher());
    // ShallDie turns true after the stop.
    EXPECT_TRUE(qtnSession::ShallDie());
}

TEST_F(Watcher, StopReturnsSoonDuringALongInterval) {
    ExpiryRecorder handler;
    qtnSession::CreateAndAddSession(1, 0);
    // With a 60-second interval, the first check would come only after 60 steps.
    ASSERT_TRUE(qtnSession::StartSessionWatcher(&handler, 60000));
    wxMilliSleep(50);
    // The stop is called from another thread so the test can time it with a future instead of
    // blocking.
    auto stopped = std::async(std::launch::async, [] { return qtnSession::StopSessionWatcher(); });
    // A stop is noticed after the current one-second sleep, not at the end of the minute.
    ASSERT_EQ(std::future_status::ready, stopped.wait_for(std::chrono::seconds(10)));
    EXPECT_TRUE(stopped.get());
    EXPECT_TRUE(qtnSession::ShallDie());
    // The session has TTL 0 and still exists, which shows that no check ran before the stop.
    EXPECT_TRUE(qtnSession::SessionExist(1)) << "stopped before its first check";
    // A stop after the watcher has ended still returns true.
    EXPECT_TRUE(qtnSession::StopSessionWatcher());
}

TEST_F(Watcher, StartingAgainReplacesTheRunningWatcher) {
    ExpiryRecorder handler;
    StepLog first, second;
    ASSERT_TRUE(qtnSession::StartSessionWatcher(new SteppingWatcher(&handler, 60000, 0, &first)));
    ASSERT_TRUE(WaitFor([&] { return first.Steps() > 0; }, 5000));
    // Starting a second watcher stops and destroys the first one before returning. The new watcher
    // leaves ShallDie false.
    ASSERT_TRUE(qtnSession::StartSessionWatcher(new SteppingWatcher(&handler, 60000, 0, &second)));
    EXPECT_TRUE(first.destroyed) << "the first watcher still runs";
    EXPECT_FALSE(qtnSession::ShallDie());
    ASSERT_TRUE(WaitFor([&] { return second.Steps() > 0; }, 5000));
    // Destroy also stops and destroys the running watcher.
    qtnSession::Destroy();
    EXPECT_TRUE(second.destroyed);
    EXPECT_TRUE(qtnSession::ShallDie());
}

}  // namespace
