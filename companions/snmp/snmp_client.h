// The SNMP client under the SNMP helper stand-in: one agent session on the
// net-snmp library, GET and GETNEXT of numeric OIDs. Kept apart from the
// Windows-named headers, which net-snmp's own definitions would clash with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace snmpclient {

using Oid = std::vector<uint32_t>;

struct Settings {
    unsigned port = 161;        // the agent's UDP port
    unsigned timeoutMs = 2000;  // per request
    unsigned retries = 1;
    bool v1 = false;  // SNMPv1 instead of SNMPv2c
};

struct Value {
    bool isInteger = false;  // INTEGER, Counter, Gauge, TimeTicks
    long long integer = 0;
    std::string text;  // the octets of a string; the decimal or dotted form of the others
};

enum class Status {
    Ok,
    EndOfView,  // nothing follows the OID (endOfMibView, or noSuchName to a v1 GETNEXT)
    Failed,     // time-out, transport or agent error, or no such object
};

struct Session;

// host is an IPv4 address, a bracketed IPv6 address or a host name, already
// checked by the caller; community is sent as given. None when the session
// cannot be made.
Session* Open(const std::string& host, const std::string& community, const Settings& settings);
void Close(Session* session);

Status Get(Session* session, const Oid& oid, Value* value);
// The variable after oid: its name into *next and its value.
Status GetNext(Session* session, const Oid& oid, Oid* next, Value* value);

// "1.3.6.1.2.1.1.1.0" (a leading dot allowed) into sub-identifiers; false for
// anything else, or more than 128 of them.
bool ParseOid(const char* text, Oid* oid);
std::string FormatOid(const Oid& oid);

}  // namespace snmpclient
