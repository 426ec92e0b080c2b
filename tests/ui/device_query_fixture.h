// A K4A40 printer for the device-information tests: the driver folder with the
// model data, the language modules and the SNMP helper, the driver, a Standard
// TCP/IP port on 127.0.0.1, the default read community as installed, and the
// SNMP helper's settings file pointing at the test's agent.
#pragma once

#include <windows.h>

#include <string>

#include "device_config.h"
#include "snmp_agent.h"
#include "system_root.h"

class DeviceQueryTest : public SystemRootTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The SNMP helper's settings file ("SN" companion) with these lines.
    void WriteSnmpSettings(const std::string& text);
    // The helper's settings for an agent on port: no retries, a short time-out.
    void PointAt(unsigned port, unsigned timeoutMs = 400);
    // HKLM values of the read communities; an empty text deletes the value.
    void SetDefaultCommunity(const std::string& community);
    void SetCustomCommunity(const std::string& community);

    // Starts the agent with the entries (skips the test when snmpd cannot run)
    // and points the helper at it.
    bool StartAgent(const std::vector<SnmpAgent::Entry>& entries, const std::string& community = "kelvar");

    // The printer's default devmode and the record built from its slots, as
    // the sheet has them before a query.
    DRVDEVMODE Defaults();

    std::string DriverDir() const;
    static const char16_t* DriverName() { return u"ZEV Quillstream K4A40 QRIX"; }

    HANDLE m_hPrinter = nullptr;
    MODELDATA* m_pModel = nullptr;
    SnmpAgent m_agent;
};

std::string Utf8Of(const char16_t* s);
