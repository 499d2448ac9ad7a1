/*
 * Sends one multicast DNS browse query and gathers the replies into a table the caller allocates.
 * The caller fills max_entries, calls malloc_qtn_service_memory, passes the result to
 * find_services, and then calls free_qtn_service_memory, which also frees each slot's TXT copy.
 * find_services sends the bytes from BuildServiceQuery on a fresh UDP socket, then polls it until
 * the deadline or until max_entries slots are filled. Each datagram is decoded into the slot at
 * result->count, and the count moves on only when that slot ends up filled.
 */
#include "discovery/find_services.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "discovery/dns_reply.h"

namespace {

constexpr const char* kGroupAddress = "224.0.0.251";
constexpr uint16_t kGroupPort = 5353;
constexpr size_t kPacketBufferSize = 65536;

}  // namespace

// The name is extended in place by one dot, so its buffer needs room for it. Each dot closes a
// label written as a length octet followed by its text: "ab.c" becomes "ab.c.", then 2 'a' 'b' 1
// 'c'. No terminating zero octet is written here.
void change_to_dnsname_format(unsigned char* destination, char* name) {
    std::strcat(name, ".");
    size_t start = 0;
    size_t out = 0;
    const size_t length = std::strlen(name);
    for (size_t i = 0; i < length; ++i) {
        if (name[i] != '.') continue;
        const size_t label = i - start;
        destination[out++] = static_cast<unsigned char>(label);
        std::memcpy(destination + out, name + start, label);
        out += label;
        start = i + 1;
    }
}

int malloc_qtn_service_memory(QTN_SERVICE_RESULT* result) {
    // A null result or zero max_entries returns 0 without allocating.
    if (!result || result->max_entries == 0) return 0;
    // calloc gives the empty state: empty texts and no TXT.
    result->entries = static_cast<QTN_SERVICE_ENTRY*>(std::calloc(result->max_entries, sizeof(QTN_SERVICE_ENTRY)));
    return result->entries ? 1 : 0;
}

void free_qtn_service_memory(QTN_SERVICE_RESULT* result) {
    if (!result || !result->entries) return;
    // Every slot is walked, not just the first count. The slot at count can hold a TXT copy from a
    // reply that left it unfilled, and slots never written are still null from calloc.
    for (uint16_t i = 0; i < result->max_entries; ++i) {
        std::free(result->entries[i].txt);
        result->entries[i].txt = nullptr;
    }
    std::free(result->entries);
    result->entries = nullptr;
}

void cleanup(int socket) {
    if (socket >= 0) ::close(socket);
}

int find_services(const char* service, QTN_SERVICE_RESULT* result, uint16_t timeout) {
    // count is reset only after the max_entries check but before the entries and service checks,
    // so those two failures still report zero entries.
    if (!result || result->max_entries == 0) return 0;
    result->count = 0;
    if (!result->entries || !service) return 0;

    std::vector<uint8_t> query;
    // The query id is the low 16 bits of the process id.
    if (!qtn::BuildServiceQuery(service, static_cast<uint16_t>(getpid() & 0xFFFF), query)) return 0;

    const int sock = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (sock < 0) return 0;

    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(kGroupPort);
    inet_pton(AF_INET, kGroupAddress, &group.sin_addr);
    const ssize_t sent =
        ::sendto(sock, query.data(), query.size(), 0, reinterpret_cast<const sockaddr*>(&group), sizeof group);
    // A partial send counts as failure, like an error.
    if (sent != static_cast<ssize_t>(query.size())) {
        cleanup(sock);
        return 0;
    }

    // Non-blocking is set only after the send. A recvfrom after poll reported readable then
    // returns EAGAIN instead of blocking past the deadline.
    const int flags = ::fcntl(sock, F_GETFL, 0);
    if (flags < 0 || ::fcntl(sock, F_SETFL, flags | O_NONBLOCK) < 0) {
        cleanup(sock);
        return 0;
    }

    std::vector<uint8_t> packet(kPacketBufferSize);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeout);

    while (result->count < result->max_entries) {
        const auto left = deadline - Clock::now();
        // Round up so the last wait does not spin on a sub-millisecond remainder.
        long long waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(left + std::chrono::microseconds(999)).count();
        // Once the deadline has passed, the wait becomes 0, so poll returns at once. A negative
        // timeout would make poll wait without limit.
        if (waitMs < 0) waitMs = 0;
        pollfd pfd{sock, POLLIN, 0};
        // poll rather than select: a descriptor number above FD_SETSIZE must not overflow a set.
        const int ready = ::poll(&pfd, 1, static_cast<int>(waitMs));
        if (ready < 0 && errno == EINTR) continue;  // a signal is not the end of the window
        // A timeout, a poll error other than EINTR, or readiness without POLLIN ends collection,
        // and the call still returns 1.
        if (ready <= 0 || !(pfd.revents & POLLIN)) break;

        const ssize_t n = ::recvfrom(sock, packet.data(), packet.size(), 0, nullptr, nullptr);
        if (n < 0) {
            // Readable and then nothing to read happens (a datagram dropped on its checksum).
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            cleanup(sock);
            return 0;
        }
        // An empty datagram carries no reply; it must not throw away what was collected.
        if (n == 0) continue;

        // An unfilled slot is written over by the next reply, because ApplyDnsReply replaces each
        // kind the reply carries.
        QTN_SERVICE_ENTRY& entry = result->entries[result->count];
        qtn::ApplyDnsReply(qtn::DecodeDnsReply(packet.data(), static_cast<size_t>(n)), &entry);
        if (qtn::IsServiceEntryFilled(entry)) ++result->count;
    }

    cleanup(sock);
    // 1 also when no reply came; count tells how many slots were filled.
    return 1;
}
