// One DNS-SD browse query over multicast DNS and the table of replies it collected.
#pragma once

#include <cstdint>

struct QTN_SERVICE_ENTRY {
    char ipv4[17];
    char ipv6[40];
    char* txt;  // owned, zero-terminated, or none
};

struct QTN_SERVICE_RESULT {
    QTN_SERVICE_ENTRY* entries;  // owned; allocated by malloc_qtn_service_memory
    uint16_t max_entries;
    uint16_t count;
};

// Sends the PTR query for `service` to 224.0.0.251:5353 and collects replies for
// `timeout` seconds or until max_entries entries are filled. 1: completed, 0: failed.
int find_services(const char* service, QTN_SERVICE_RESULT* result, uint16_t timeout);
int malloc_qtn_service_memory(QTN_SERVICE_RESULT* result);
void free_qtn_service_memory(QTN_SERVICE_RESULT* result);
void change_to_dnsname_format(unsigned char* destination, char* name);
void cleanup(int socket);
