// The simulated devices' answers to the browse query, as datagrams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "discovery/dns_reply.h"
#include "tools/sim_config.h"

namespace chronexsim {

// Index of the first question of `query` that asks for `service` (PTR or ANY, class IN,
// name compared without case), or -1.
int MatchingQuestion(const qtn::DnsQuery& query, const std::string& service);

// The reply of one device to `question`, repeating the query id and the question, in the
// device's shape and with its faults that change the bytes (truncate, loop, huge counts,
// ptr-only). Sending faults (twice, delay, empty-first, silent) are the caller's.
std::vector<uint8_t> BuildReply(const SimDevice& device, uint16_t id, const qtn::DnsQuestion& question);

// Replies are cut to this many octets in the Avahi shape, whole records at a time.
constexpr size_t kAvahiReplyLimit = 512;

}  // namespace chronexsim
