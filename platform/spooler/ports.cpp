// Ports: the Standard TCP/IP ports the printers print to, EnumPortsW (levels 1
// and 2) and the port monitor's XcvDataW on a ",XcvPort <port>" handle. As on
// Windows 6 and later, PORT_INFO_2 names the monitor by its module, "TCPMON.DLL",
// and the description is the monitor's name, "Standard TCP/IP Port".
#include <quillctl/spooler.h>

#include <cstring>
#include <mutex>

#include "kernel/text.h"
#include "spooler/spool_internal.h"

namespace spool {

namespace {

// Keeps TCP/IP print ports in the spool_ports table and answers port queries from it.
// QuillSpoolerAddTcpPort writes a row and then mirrors it into the registry. EnumPortsW takes the
// whole list through LoadPorts, while XcvDataW finds a single port through LoadPort, which
// compares folded names. Both readers copy what they need under the store lock and build the
// caller's answer after releasing it, so no statement is open while buffers are filled.
constexpr char16_t kTcpMonitorModule[] = u"TCPMON.DLL";
constexpr char16_t kTcpMonitorName[] = u"Standard TCP/IP Port";
constexpr char16_t kTcpPortsKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports";
// Stored in the type column of a port when it is first added, and handed back unchanged as
// fPortType at level 2.
constexpr DWORD kTcpPortType = PORT_TYPE_WRITE | PORT_TYPE_READ | PORT_TYPE_NET_ATTACHED;

// Reads the table in rowid order. An upsert on an existing port keeps its rowid, so giving a port
// a new address does not move it in the list. The column numbers below follow the SELECT list, so
// the two must change together. The store is assumed open: both callers test Db() first.
std::vector<PortRow> LoadPorts() {
    std::vector<PortRow> out;
    Stmt s(Db(), "SELECT name, monitor, description, address, portnumber, type FROM spool_ports ORDER BY rowid");
    while (s.Step()) {
        PortRow p;
        p.name = s.Text(0);
        p.monitor = s.Text(1);
        p.description = s.Text(2);
        p.address = s.Text(3);
        p.portNumber = static_cast<DWORD>(s.Int(4));
        p.type = static_cast<DWORD>(s.Int(5));
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace

// Folds the wanted name once and compares it with each stored name folded the same way. An empty
// result means either that the store is not open or that no port matches. It takes no lock itself;
// XcvDataW holds the store lock around the call.
std::optional<PortRow> LoadPort(std::u16string_view name) {
    if (!Db()) return std::nullopt;
    std::u16string key = FoldName(name);
    for (PortRow& p : LoadPorts()) {
        // The row belongs to a temporary vector that dies on return, so its strings can be moved
        // out instead of copied.
        if (FoldName(p.name) == key) return std::move(p);
    }
    return std::nullopt;
}

}  // namespace spool

using namespace spool;

WINBASEAPI BOOL WINAPI EnumPortsW(LPWSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded,
                                  LPDWORD pcReturned) {
    // Both counters are required, and are tested before anything is written through them. The
    // returned count is then zeroed, so later failures report no ports.
    if (!pcReturned || !pcbNeeded) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *pcReturned = 0;
    if (Level != 1 && Level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    // LocalPrinterName works on a printer path, so a made-up printer part is appended to the
    // server name: \\host is tested as \\host\x. A null or empty name means this machine and skips
    // the test.
    if (pName && *pName && !LocalPrinterName(std::u16string(pName) + u"\\x")) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    std::vector<PortRow> ports;
    {
        std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
        if (!Db()) return FALSE;
        ports = LoadPorts();
    }
    size_t recSize = Level == 1 ? sizeof(PORT_INFO_1W) : sizeof(PORT_INFO_2W);
    // The second size is the room for the fixed records, one after another. At level 1 on a 64-bit
    // build a record is one 8-byte pointer, so three ports put their records at offsets 0, 8 and
    // 16.
    BOOL ok = PackAnswer(pPort, cbBuf, recSize * ports.size(), pcbNeeded, [&](Packer& p) {
        for (size_t i = 0; i < ports.size(); ++i) {
            if (Level == 1) {
                PORT_INFO_1W rec = {};
                rec.pName = p.String(ports[i].name);
                p.PutRecord(i * recSize, &rec, sizeof rec);
                continue;
            }
            PORT_INFO_2W rec = {};
            rec.pPortName = p.String(ports[i].name);
            rec.pMonitorName = p.String(ports[i].monitor);
            rec.pDescription = p.String(ports[i].description);
            rec.fPortType = ports[i].type;
            rec.Reserved = 0;
            p.PutRecord(i * recSize, &rec, sizeof rec);
        }
    });
    // Set only on success; with a short buffer the caller sees the needed size and a count of 0.
    if (ok) *pcReturned = static_cast<DWORD>(ports.size());
    return ok;
}

// Errors travel by two routes. A bad handle or argument returns FALSE with the last error set,
// while the monitor's own answer, failures included, returns TRUE with the code in *pdwStatus.
// Callers have to look at both.
WINBASEAPI BOOL WINAPI XcvDataW(HANDLE hXcv, PCWSTR pszDataName, PBYTE pInputData, DWORD cbInputData, PBYTE pOutputData,
                                DWORD cbOutputData, PDWORD pcbOutputNeeded, PDWORD pdwStatus) {
    PrinterHandle* h = FromHandle(hXcv);
    if (!h) return FALSE;
    if (h->kind != HandleKind::XcvPort || !pszDataName || !pcbOutputNeeded || !pdwStatus) {
        // When the handle kind and an argument are both wrong, the handle error is the one
        // reported.
        SetLastError(h->kind != HandleKind::XcvPort ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *pcbOutputNeeded = 0;
    std::optional<PortRow> port;
    {
        std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
        // The handle carries just the port's name, so the row is read again on each call and
        // reflects address changes made since it was opened.
        port = LoadPort(h->portName);
    }
    if (!port) {
        *pdwStatus = ERROR_UNKNOWN_PORT;
        return TRUE;
    }
    // The monitor answers its string queries as UTF-16 with the terminator.
    std::u16string answer;
    // A port has one stored address, so both value names give the same text.
    if (QuillCompareU16(pszDataName, u"IPAddress", true) == 0 ||
        QuillCompareU16(pszDataName, u"HostAddress", true) == 0) {
        answer = port->address;
    } else {
        *pdwStatus = ERROR_INVALID_PARAMETER;
        return TRUE;
    }
    // Bytes, not characters, with the terminator counted: an 11-character address needs (11 + 1) *
    // 2 = 24.
    DWORD need = static_cast<DWORD>((answer.size() + 1) * sizeof(char16_t));
    *pcbOutputNeeded = need;
    // The needed size is already stored here, so a call with a null buffer works as a size query.
    if (!pOutputData || cbOutputData < need) {
        *pdwStatus = ERROR_INSUFFICIENT_BUFFER;
        return TRUE;
    }
    memcpy(pOutputData, answer.c_str(), need);
    *pdwStatus = ERROR_SUCCESS;
    return TRUE;
}

QUILL_CTL_API BOOL QuillSpoolerAddTcpPort(const char16_t* portName, const char16_t* address, DWORD portNumber) {
    if (!portName || !*portName || !address || !*address) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string name = portName;
    std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
    sqlite3* db = Db();
    if (!db) return FALSE;
    // The conflict is on the folded name. Adding "OFFICE" when "Office" exists updates that row's
    // address and port number, and leaves its name spelling, monitor, description and type as
    // first stored.
    Stmt up(db, "INSERT INTO spool_ports(key, name, monitor, description, address, portnumber, type)"
                " VALUES(?,?,?,?,?,?,?) ON CONFLICT(key) DO UPDATE SET address = excluded.address,"
                " portnumber = excluded.portnumber");
    up.Bind(1, FoldName(name)).Bind(2, name).Bind(3, std::u16string(kTcpMonitorModule));
    up.Bind(4, std::u16string(kTcpMonitorName)).Bind(5, std::u16string(address));
    // A port number of 0 becomes 9100. The registry copy further down repeats this substitution,
    // so the two have to stay equal.
    up.Bind(6, static_cast<int64_t>(portNumber ? portNumber : 9100)).Bind(7, static_cast<int64_t>(kTcpPortType));
    if (!up.Run()) {
        SetLastError(ERROR_CANTWRITE);
        return FALSE;
    }
    // The monitor also keeps its ports in the machine's registry, where readers
    // on systems before Windows 6 look for them.
    std::u16string key = std::u16string(kTcpPortsKey) + u"\\" + name;
    HKEY hk = nullptr;
    // Reached only after the table write succeeded. The table decides the return value; the
    // registry copy does not affect it.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &hk, nullptr) ==
        ERROR_SUCCESS) {
        std::u16string addr = address;
        DWORD number = portNumber ? portNumber : 9100, raw = 1;
        // REG_SZ sizes are in bytes and include the terminator.
        auto bytes = [](const std::u16string& s) { return static_cast<DWORD>((s.size() + 1) * sizeof(char16_t)); };
        RegSetValueExW(hk, u"HostName", 0, REG_SZ, reinterpret_cast<const BYTE*>(addr.c_str()), bytes(addr));
        RegSetValueExW(hk, u"IPAddress", 0, REG_SZ, reinterpret_cast<const BYTE*>(addr.c_str()), bytes(addr));
        RegSetValueExW(hk, u"PortNumber", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
        RegSetValueExW(hk, u"Protocol", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&raw), 4);
        RegCloseKey(hk);
    }
    return TRUE;
}
