// Printer data: values under keys of a printer (GetPrinterDataExW and its kin);
// the plain GetPrinterDataW family works on the "PrinterDriverData" key, as on
// Windows. Keys and value names are compared without regard to case. Writing
// needs a handle with administer rights; reading any printer handle.
#include <cstring>
#include <mutex>

#include "spooler/data_write_log.h"
#include "spooler/spool_internal.h"

namespace spool {

namespace {

// Stores, reads, lists and deletes typed values in spool_data, addressed by printer id, folded key
// path and folded value name. The Ex functions share one course: ResolvePrinter turns the handle
// into a PrinterHandle, KeyPath tidies the key, and LoadPrinter confirms under the store that the
// printer still exists before any value is touched. Failures leave through Fail, so the returned
// code and the last error agree. The plain functions pass this key to their Ex forms and add
// nothing else.
constexpr char16_t kDriverDataKey[] = u"PrinterDriverData";

// A key path as stored: backslashes at either end dropped, compared folded.
std::u16string KeyPath(const char16_t* key) {
    std::u16string k = key ? key : u"";
    while (!k.empty() && k.back() == u'\\') k.pop_back();
    // Leading backslashes are counted first and cut off in one step.
    size_t i = 0;
    while (i < k.size() && k[i] == u'\\') ++i;
    return k.substr(i);
}

// This family returns its error code instead of a BOOL, so setting the last error and returning
// the code are joined here.
DWORD Fail(DWORD err) {
    SetLastError(err);
    return err;
}

// The printer a data call works on, or an error code.
DWORD ResolvePrinter(HANDLE hPrinter, PrinterHandle** out) {
    // The out pointer is written only on success. Since ERROR_SUCCESS is 0, callers can declare
    // the result inside an if and enter the branch just on failure.
    PrinterHandle* h = PrinterFromHandle(hPrinter);
    if (!h) return ERROR_INVALID_HANDLE;
    *out = h;
    return ERROR_SUCCESS;
}

}  // namespace

}  // namespace spool

using namespace spool;

// Copies the value out under the lock, then deals with the caller's buffer. Type and size are
// reported even when the data does not fit, so a first call with nSize 0 learns both.
WINBASEAPI DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                                          LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded) {
    PrinterHandle* h = nullptr;
    if (DWORD err = ResolvePrinter(hPrinter, &h)) return Fail(err);
    std::u16string key = KeyPath(pKeyName);
    // pcbNeeded is required, whereas pType may be null.
    if (key.empty() || !pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
    DWORD type = 0;
    std::vector<uint8_t> data;
    {
        std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
        sqlite3* db = Db();
        if (!db) return Fail(ERROR_CANTREAD);
        // The handle holds just a printer id and can outlive the printer, so a deleted printer is
        // told apart from a missing value.
        if (!LoadPrinter(h->printerId)) return Fail(ERROR_INVALID_PRINTER_NAME);
        Stmt s(db, "SELECT type, data FROM spool_data WHERE printer = ? AND keykey = ? AND valuekey = ?");
        // A null value name is looked up as an empty one. Setting and deleting treat it the same
        // way, so the three agree on the row.
        s.Bind(1, h->printerId).Bind(2, FoldName(key)).Bind(3, FoldName(pValueName ? pValueName : u""));
        if (!s.Step()) return Fail(ERROR_FILE_NOT_FOUND);
        type = static_cast<DWORD>(s.Int(0));
        data = s.Blob(1);
    }
    if (pType) *pType = type;
    *pcbNeeded = static_cast<DWORD>(data.size());
    // A 12-byte value with nSize 8 sets *pcbNeeded to 12 and returns ERROR_MORE_DATA. An empty
    // value succeeds even with a null buffer.
    if (data.size() > nSize || (!data.empty() && !pData)) return Fail(ERROR_MORE_DATA);
    if (!data.empty()) memcpy(pData, data.data(), data.size());
    return ERROR_SUCCESS;
}

// Arguments and rights are settled before the store write begins, so a refused call does not start
// one. The row is then inserted or replaced and committed, and only after that recorded.
WINBASEAPI DWORD WINAPI SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type,
                                          LPBYTE pData, DWORD cbData) {
    PrinterHandle* h = nullptr;
    if (DWORD err = ResolvePrinter(hPrinter, &h)) return Fail(err);
    std::u16string key = KeyPath(pKeyName);
    // A null pointer is accepted when cbData is 0, which stores an empty value.
    if (key.empty() || (cbData && !pData)) return Fail(ERROR_INVALID_PARAMETER);
    if (!HasAdminRights(h)) return Fail(ERROR_ACCESS_DENIED);
    std::u16string value = pValueName ? pValueName : u"";
    StoreWrite w;
    if (!w.Ok()) return Fail(ERROR_CANTWRITE);
    sqlite3* db = w.Db();
    if (!LoadPrinter(h->printerId)) return Fail(ERROR_INVALID_PRINTER_NAME);
    // Replacing a value takes over the new spelling of its name but keeps the key's first
    // spelling. The rowid stays too, so the value keeps its place in EnumPrinterDataExW.
    Stmt up(db, "INSERT INTO spool_data(printer, keykey, keyname, valuekey, valuename, type, data)"
                " VALUES(?,?,?,?,?,?,?) ON CONFLICT(printer, keykey, valuekey)"
                " DO UPDATE SET valuename = excluded.valuename, type = excluded.type, data = excluded.data");
    up.Bind(1, h->printerId).Bind(2, FoldName(key)).Bind(3, key).Bind(4, FoldName(value)).Bind(5, value);
    up.Bind(6, static_cast<int64_t>(Type)).BindBlob(7, pData, cbData);
    if (!up.Run() || !w.Commit()) return Fail(ERROR_CANTWRITE);
    // Comes after the commit, so a write that failed is not recorded.
    RecordDataWrite(value);
    return ERROR_SUCCESS;
}

// Needs administer rights like SetPrinterDataExW, and removes at most the one row that matches
// printer, key and value name.
WINBASEAPI DWORD WINAPI DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName) {
    PrinterHandle* h = nullptr;
    if (DWORD err = ResolvePrinter(hPrinter, &h)) return Fail(err);
    std::u16string key = KeyPath(pKeyName);
    if (key.empty()) return Fail(ERROR_INVALID_PARAMETER);
    if (!HasAdminRights(h)) return Fail(ERROR_ACCESS_DENIED);
    std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
    sqlite3* db = Db();
    if (!db) return Fail(ERROR_CANTWRITE);
    if (!LoadPrinter(h->printerId)) return Fail(ERROR_INVALID_PRINTER_NAME);
    Stmt del(db, "DELETE FROM spool_data WHERE printer = ? AND keykey = ? AND valuekey = ?");
    del.Bind(1, h->printerId).Bind(2, FoldName(key)).Bind(3, FoldName(pValueName ? pValueName : u""));
    if (!del.Run()) return Fail(ERROR_CANTWRITE);
    // sqlite3_changes tells about the latest change on this connection, so it has to be read right
    // after the DELETE with the lock still held. Zero means the value was not there.
    if (sqlite3_changes(db) == 0) return Fail(ERROR_FILE_NOT_FOUND);
    return ERROR_SUCCESS;
}

// Gathers the key's values in the order they were first written, then packs one
// PRINTER_ENUM_VALUESW per value. The count is zeroed early and set again only on success.
WINBASEAPI DWORD WINAPI EnumPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPBYTE pEnumValues, DWORD cbEnumValues,
                                           LPDWORD pcbEnumValues, LPDWORD pnEnumValues) {
    PrinterHandle* h = nullptr;
    if (DWORD err = ResolvePrinter(hPrinter, &h)) return Fail(err);
    std::u16string key = KeyPath(pKeyName);
    if (key.empty() || !pcbEnumValues || !pnEnumValues) return Fail(ERROR_INVALID_PARAMETER);
    *pnEnumValues = 0;
    // An owned copy of a row, so that packing can run after the statement and the lock are gone.
    struct Value {
        std::u16string name;
        DWORD type;
        std::vector<uint8_t> data;
    };
    std::vector<Value> values;
    {
        std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
        sqlite3* db = Db();
        if (!db) return Fail(ERROR_CANTREAD);
        if (!LoadPrinter(h->printerId)) return Fail(ERROR_INVALID_PRINTER_NAME);
        Stmt s(db, "SELECT valuename, type, data FROM spool_data WHERE printer = ? AND keykey = ? ORDER BY rowid");
        s.Bind(1, h->printerId).Bind(2, FoldName(key));
        while (s.Step()) values.push_back({s.Text(0), static_cast<DWORD>(s.Int(1)), s.Blob(2)});
    }
    // A key lives while it holds values; the driver-data key always exists.
    if (values.empty() && FoldName(key) != FoldName(kDriverDataKey)) return Fail(ERROR_FILE_NOT_FOUND);
    size_t recSize = sizeof(PRINTER_ENUM_VALUESW);
    // Received in a local so that the needed size reaches the caller whether or not packing
    // succeeded.
    DWORD needed = 0;
    BOOL ok = PackAnswer(pEnumValues, cbEnumValues, recSize * values.size(), &needed, [&](Packer& p) {
        for (size_t i = 0; i < values.size(); ++i) {
            PRINTER_ENUM_VALUESW rec = {};
            rec.pValueName = p.String(values[i].name);
            // In bytes with the terminator: a four-letter name gives (4 + 1) * 2 = 10.
            rec.cbValueName = static_cast<DWORD>((values[i].name.size() + 1) * sizeof(char16_t));
            rec.dwType = values[i].type;
            rec.cbData = static_cast<DWORD>(values[i].data.size());
            // An empty value gets a null pointer along with its size of 0.
            rec.pData = rec.cbData ? p.Bytes(values[i].data.data(), values[i].data.size(), 8) : nullptr;
            p.PutRecord(i * recSize, &rec, recSize);
        }
    });
    *pcbEnumValues = needed;
    // PackAnswer reports a short buffer as ERROR_INSUFFICIENT_BUFFER, but callers of this family
    // expect ERROR_MORE_DATA. Other errors pass through unchanged.
    if (!ok) return Fail(GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ERROR_MORE_DATA : GetLastError());
    *pnEnumValues = static_cast<DWORD>(values.size());
    return ERROR_SUCCESS;
}

// Size queries and errors behave just as in GetPrinterDataExW, because the key is the one thing
// supplied here.
WINBASEAPI DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                        LPDWORD pcbNeeded) {
    return GetPrinterDataExW(hPrinter, kDriverDataKey, pValueName, pType, pData, nSize, pcbNeeded);
}

// The rights test and the recording of the write both happen in SetPrinterDataExW.
WINBASEAPI DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
    return SetPrinterDataExW(hPrinter, kDriverDataKey, pValueName, Type, pData, cbData);
}

// A value missing from the driver-data key gives ERROR_FILE_NOT_FOUND from the Ex form.
WINBASEAPI DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName) {
    return DeletePrinterDataExW(hPrinter, kDriverDataKey, pValueName);
}
