// The SNMP device query against a real agent: what a K4A40's agent reports
// becomes the device information and, laid in, the devmode's option slots;
// and each way the query fails gives its result code.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "device_query_fixture.h"
#include "language_module.h"

namespace {

const std::string kIn = "1.3.6.1.2.1.43.8.2.1.";
const std::string kDev = "1.3.6.1.2.1.25.3.2.1.3.";

struct TRAYEXPECT {
    WORD number, kind, paper;
    BYTE level;
};

TEST_F(DeviceQueryTest, AgentOfAK4A40FillsTheDeviceInformation) {
    if (!StartAgent(K4A40Agent())) return;
    DEVICEINFO info = {};
    ASSERT_EQ(QueryDeviceBySnmp(&info, m_hPrinter), SNMPQUERY_OK);
    EXPECT_EQ(info.dwDeviceData & DEVDATA_UNAPPLIED, DEVDATA_UNAPPLIED) << "device-data bit";
    EXPECT_EQ(info.dwFlags, 0u) << "the query sets none of the flags";

    // Tray 1 is the first tray whatever its capacity; 550 sheets make kind 3;
    // the bypass tray is 2001 in number and kind. Levels: 250 sheets -> paper
    // present, 0 -> empty, -2 -> unknown, -3 (some paper) -> present.
    const TRAYEXPECT expected[] = {
        {1, 1, 9, 254},
        {2, 3, 12, 0},
        {3, 2, 0x100, 253},
        {2001, 2001, 1, 254},
    };
    ASSERT_EQ(info.cTrays, 4u);
    for (DWORD i = 0; i < 4; ++i) {
        SCOPED_TRACE("tray " + std::to_string(i));
        EXPECT_EQ(info.aTrays[i].wNumber, expected[i].number) << "number";
        EXPECT_EQ(info.aTrays[i].wKind, expected[i].kind) << "kind";
        EXPECT_EQ(info.aTrays[i].wPaper, expected[i].paper) << "paper";
        EXPECT_EQ(info.aTrays[i].bLevel, expected[i].level) << "level";
    }
    // The duplex unit always, then the hard disk ("Storage") and the left top
    // tray; "Printer engine" and "Stor" are nothing.
    ASSERT_EQ(info.cOptions, 3u);
    EXPECT_EQ(info.aOptions[0].wOption, 1);
    EXPECT_EQ(info.aOptions[0].wValue, 1);
    EXPECT_EQ(info.aOptions[1].wOption, 7001);
    EXPECT_EQ(info.aOptions[1].wValue, 7001);
    EXPECT_EQ(info.aOptions[2].wOption, 6001);
    EXPECT_EQ(info.aOptions[2].wValue, 6001);
}

TEST_F(DeviceQueryTest, QueriedDeviceIsLaidIntoTheDevmodeSlots) {
    if (!StartAgent(K4A40Agent())) return;
    DRVDEVMODE dm = Defaults();
    DEVICEINFO info = {};
    BuildTrayListFromOptions(&dm, &info);
    ASSERT_EQ(QueryDeviceBySnmp(&info, m_hPrinter), SNMPQUERY_OK);
    ASSERT_EQ(ApplyDeviceInfo(&dm, &info, m_hPrinter, m_pModel), 1);

    // Flags from the K4A40's *InputDevice/*OptionDevice entries (high words)
    // plus the installed bit; values by the device-choice rules from the
    // tray kinds: Feeder2 offers 2 and 3 and takes kind 3, Feeder3 takes 2.
    struct SLOTEXPECT {
        DWORD slot;
        const char* name;
        WORD flags, value;
    } const slots[] = {
        {SLOT_FEEDER1, "Feeder1", 0x0009, 1}, {SLOT_FEEDER2, "Feeder2", 0x0009, 3},
        {SLOT_FEEDER3, "Feeder3", 0x0009, 2}, {SLOT_MANUAL, "Manual", 0x0009, 2001},
        {SLOT_DUPLEX, "Duplex", 0x0009, 1},   {SLOT_HDD, "HDD", 0x0009, 7001},
        {SLOT_FUT, "FUT", 0x0009, 6001},      {SLOT_NIC, "NIC (not reported)", 0x0001, 3001},
        {SLOT_FEEDER4, "Feeder4", 0x0001, 2}, {SLOT_MP, "MP", 0x0001, 4001},
    };
    for (const SLOTEXPECT& s : slots) {
        EXPECT_EQ(dm.ext.aDevSlots[s.slot].wFlags, s.flags) << s.name << " flags";
        EXPECT_EQ(dm.ext.aDevSlots[s.slot].wValue, s.value) << s.name << " value";
    }
    EXPECT_EQ(dm.ext.dwMemoryKB, 65536u) << "the memory the record held";

    // The capabilities for the directory service.
    BYTE b = 0xFF;
    DWORD type = 0, cb = 0;
    ASSERT_EQ(GetPrinterDataExW(m_hPrinter, u"DsDriver", u"printDuplexSupported", &type, &b, 1, &cb), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(b, 1);
    ASSERT_EQ(GetPrinterDataExW(m_hPrinter, u"DsDriver", u"printStaplingSupported", &type, &b, 1, &cb), ERROR_SUCCESS);
    EXPECT_EQ(b, 0);
    DWORD memory = 0;
    ASSERT_EQ(
        GetPrinterDataExW(m_hPrinter, u"DsDriver", u"printMemory", &type, reinterpret_cast<LPBYTE>(&memory), 4, &cb),
        ERROR_SUCCESS);
    EXPECT_EQ(memory, 65536u);
    WCHAR bins[512] = {};
    ASSERT_EQ(GetPrinterDataExW(m_hPrinter, u"DsDriver", u"printBinNames", &type, reinterpret_cast<LPBYTE>(bins),
                                sizeof(bins), &cb),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
    // Auto, the three feeders and the bypass tray, in the model's order.
    static const char16_t kBins[] = u"自動選択\0トレイ1\0トレイ2\0トレイ3\0手差しトレイ\0\0";
    EXPECT_EQ(std::u16string(bins, cb / 2), std::u16string(kBins, sizeof(kBins) / sizeof(kBins[0]) - 1));
}

TEST_F(DeviceQueryTest, ResultCodeOfEachFailingStep) {
    if (SnmpAgent::FindSnmpd().empty()) GTEST_SKIP() << "snmpd is not installed (./quill setup installs it)";
    std::vector<SnmpAgent::Entry> longDevices = K4A40Agent();
    for (int i = 10; i < 10 + SNMP_DEVICE_READS_MAX + 5; ++i)
        longDevices.push_back({kDev + std::to_string(i), false, "Sensor " + std::to_string(i)});
    struct CASE {
        const char* what;
        std::vector<SnmpAgent::Entry> entries;
        const char* agentCommunity;  // null: no agent at all
        INT expected;
    } const cases[] = {
        {"the agent of another model", With(K4A40Agent(), "1.3.6.1.2.1.1.1.0", "ZEV Quillstream K4A20 QRIX"), "kelvar",
         SNMPQUERY_WRONG_MODEL},
        {"a description shorter than the compared part", With(K4A40Agent(), "1.3.6.1.2.1.1.1.0", "ZEV Quillstream K4"),
         "kelvar", SNMPQUERY_WRONG_MODEL},
        {"no agent (time-out)", {}, nullptr, SNMPQUERY_NO_SYSDESCR},
        {"a wrong community (the agent stays silent)", K4A40Agent(), "public", SNMPQUERY_NO_SYSDESCR},
        {"device descriptions longer than the walk's bound", longDevices, "kelvar", SNMPQUERY_DEVICES},
        {"a capacity that is no number", With(K4A40Agent(), kIn + "9.1.2", "many"), "kelvar", SNMPQUERY_INPUT_CAPACITY},
        {"a media size that is no number", With(K4A40Agent(), kIn + "5.1.1", "A4"), "kelvar", SNMPQUERY_INPUT_MEDIA},
        {"a level that is no number", With(K4A40Agent(), kIn + "10.1.3", "low"), "kelvar", SNMPQUERY_INPUT_LEVELS},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        m_agent.Stop();
        if (c.agentCommunity) {
            if (!StartAgent(c.entries, c.agentCommunity)) return;
        } else {
            PointAt(SnmpAgent::FreeUdpPort(), 200);
        }
        DEVICEINFO info = {};
        EXPECT_EQ(QueryDeviceBySnmp(&info, m_hPrinter), c.expected);
        EXPECT_EQ(info.dwDeviceData & DEVDATA_UNAPPLIED, 0u) << "device-data bit after a failure";
    }
}

TEST_F(DeviceQueryTest, InputTableLongerThanTheWalkReadsFiveTrays) {
    std::vector<SnmpAgent::Entry> entries = K4A40Agent();
    for (int i = 5; i <= 7; ++i) {
        const std::string n = std::to_string(i);
        for (const char* column : {"13.1.", "9.1.", "4.1.", "5.1.", "12.1.", "10.1."}) {
            const bool name = std::string(column) == "13.1." || std::string(column) == "12.1.";
            entries.push_back({kIn + column + n, !name, name ? "Tray 4" : "500"});
        }
    }
    if (!StartAgent(entries)) return;
    DEVICEINFO info = {};
    ASSERT_EQ(QueryDeviceBySnmp(&info, m_hPrinter), SNMPQUERY_OK);
    ASSERT_EQ(info.cTrays, static_cast<DWORD>(SNMP_INPUT_READS_MAX));
    EXPECT_EQ(info.aTrays[4].wNumber, 4) << "the fifth tray read";
    EXPECT_EQ(info.aTrays[4].wKind, 0) << "a fifth tray keeps kind 0";
}

TEST_F(DeviceQueryTest, CommunityComesFromTheDriverSettings) {
    if (!StartAgent(K4A40Agent(), "s3cret-ro")) return;
    DEVICEINFO info = {};
    EXPECT_EQ(QueryDeviceBySnmp(&info, m_hPrinter), SNMPQUERY_NO_SYSDESCR) << "the default community is refused";
    SetCustomCommunity("s3cret-ro");
    EXPECT_EQ(QueryDeviceBySnmp(&info, m_hPrinter), SNMPQUERY_OK) << "the driver's custom community";

    // An empty custom community, or none, falls back to the default setting.
    SetDefaultCommunity("s3cret-ro");
    SetCustomCommunity("");
    EXPECT_EQ(QueryDeviceBySnmp(&info, m_hPrinter), SNMPQUERY_OK) << "no custom community";
    HKEY hk = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, SNMP_CUSTOM_COMMUNITY_KEY, 0, nullptr, 0, KEY_WRITE, nullptr, &hk, nullptr),
        ERROR_SUCCESS);
    RegSetValueExA(hk, Utf8Of(DriverName()).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
    RegCloseKey(hk);
    EXPECT_EQ(QueryDeviceBySnmp(&info, m_hPrinter), SNMPQUERY_OK) << "an empty custom community";

    // The longest community the setting holds is used whole; a longer value is
    // not read, so the default applies.
    const std::string longest(SNMP_COMMUNITY_MAX, 'c');
    m_agent.Stop();
    if (!StartAgent(K4A40Agent(), longest)) return;
    SetCustomCommunity(longest);
    EXPECT_EQ(QueryDeviceBySnmp(&info, m_hPrinter), SNMPQUERY_OK) << "a community of 32 bytes";
    SetCustomCommunity(longest + "c");
    SetDefaultCommunity(longest);
    EXPECT_EQ(QueryDeviceBySnmp(&info, m_hPrinter), SNMPQUERY_OK) << "33 bytes: the default";

    // Without any community there is no session.
    SetCustomCommunity("");
    SetDefaultCommunity("");
    EXPECT_EQ(QueryDeviceBySnmp(&info, m_hPrinter), SNMPQUERY_NO_SESSION);
}

TEST_F(DeviceQueryTest, HelperModuleAndItsSettings) {
    // A settings line the helper cannot read makes no session rather than
    // talking to port 161.
    WriteSnmpSettings("port = 16x\n");
    DEVICEINFO info = {};
    EXPECT_EQ(QueryDeviceBySnmp(&info, m_hPrinter), SNMPQUERY_NO_SESSION);
    // Without the helper module in the driver folder.
    std::remove((DriverDir() + "/qv7TK4SI.so").c_str());
    EXPECT_EQ(QueryDeviceBySnmp(&info, m_hPrinter), SNMPQUERY_NO_LIBRARY);
}

}  // namespace
