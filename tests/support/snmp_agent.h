// A real SNMP agent for the device-query tests: Debian's snmpd on 127.0.0.1 on
// a free UDP port, serving fixed values from a configuration the test writes,
// started in the test's own folder and stopped when the agent object goes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class SnmpAgent {
public:
    struct Entry {
        std::string oid;    // numeric, e.g. "1.3.6.1.2.1.1.1.0"
        bool integer;       // INTEGER, else OCTET STRING
        std::string value;  // the text, or the integer in decimal
    };

    ~SnmpAgent() { Stop(); }

    // Starts the agent answering the read community with entries; false with
    // *why when the agent cannot start (snmpd not installed, no port).
    bool Start(const std::string& folder, const std::string& community, const std::vector<Entry>& entries,
               std::string* why);
    void Stop();
    unsigned Port() const { return m_port; }

    // A UDP port on 127.0.0.1 nothing listens on at the moment of the call.
    static unsigned FreeUdpPort();
    static std::string FindSnmpd();

private:
    pid_t m_pid = 0;
    unsigned m_port = 0;
};

// The K4A40 agent of the tests: its system description and input table (four
// trays: Tray 1 A4 full, Tray 2 B4 of 550 sheets empty, Tray 3 with unknown
// media and level, the bypass tray with Letter) and device descriptions.
std::vector<SnmpAgent::Entry> K4A40Agent();
// Entries with the value of one OID replaced (or removed when value is null).
std::vector<SnmpAgent::Entry> With(std::vector<SnmpAgent::Entry> entries, const std::string& oid, const char* value,
                                   bool integer = false);
