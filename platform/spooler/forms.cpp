// Forms of the print server: EnumFormsW, GetFormW, AddFormW, DeleteFormW and
// SetFormW over spool_forms. A form's 1-based position in EnumFormsW never
// changes, because devmodes keep positions: a deleted form stays as a blanked
// entry (no flags, empty name, size 0), added forms come after the built-ins,
// and only blanked entries at the very end are dropped.
#include <mutex>

#include "spooler/builtin_forms.h"
#include "spooler/spool_internal.h"

namespace spool {

namespace {

// The limit counts characters without the terminator: a name of 255 passes CheckForm and one of
// 256 is refused.
constexpr size_t kMaxFormName = 255;

// One row of spool_forms held in memory, so that the answer can be packed after the store lock is
// released.
struct FormRow {
    // Counts from 1. FORM_INFO_1W has no field for it, so callers learn it only from the entry's
    // place in the EnumFormsW array.
    int64_t position = 0;
    std::u16string name;  // empty: a blanked entry
    DWORD flags = 0;
    SIZEL size = {};
    RECTL area = {};
};

// Needs a statement that has just stepped onto a row of kSelectForm. The indexes follow that
// column list, so a column added or moved there must be changed here too; columns count from 0,
// while Bind counts from 1.
FormRow ReadForm(const Stmt& s) {
    FormRow f;
    f.position = s.Int(0);
    f.name = s.Text(1);
    f.flags = static_cast<DWORD>(s.Int(2));
    f.size = {static_cast<LONG>(s.Int(3)), static_cast<LONG>(s.Int(4))};
    f.area = {static_cast<LONG>(s.Int(5)), static_cast<LONG>(s.Int(6)), static_cast<LONG>(s.Int(7)),
              static_cast<LONG>(s.Int(8))};
    return f;
}

const char kSelectForm[] = "SELECT position, name, flags, cx, cy, l, t, r, b FROM spool_forms";

// Finds a form by its folded name, so names that fold alike are one form to every caller. Blanked
// entries share an empty name and key; both the early return and the SQL condition keep them from
// ever being found. If several rows matched, the lowest position would win.
std::optional<FormRow> FindForm(sqlite3* db, std::u16string_view name) {
    if (name.empty()) return std::nullopt;
    Stmt s(db, (std::string(kSelectForm) + " WHERE key = ? AND name <> '' ORDER BY position LIMIT 1").c_str());
    s.Bind(1, FoldName(name));
    if (!s.Step()) return std::nullopt;
    return ReadForm(s);
}

// The handle a form call may use: a printer or the server.
PrinterHandle* FormHandle(HANDLE h) {
    // FromHandle has already set the error when it returns null, so only the unwanted kind needs
    // one here.
    PrinterHandle* p = FromHandle(h);
    if (p && p->kind == HandleKind::XcvPort) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return p;
}

// Checks a caller's FORM_INFO_1W; the error for what is wrong, or 0.
DWORD CheckForm(const FORM_INFO_1W* f) {
    // The order of the checks decides the error when several things are wrong: name first, then
    // flags, then size. The caller has already ruled out a null f.
    if (!f->pName || !*f->pName || std::u16string_view(f->pName).size() > kMaxFormName) return ERROR_INVALID_FORM_NAME;
    // Only the server's own rows carry this flag, and SetFormW relies on it to tell which forms
    // are locked.
    if (f->Flags & FORM_BUILTIN) return ERROR_INVALID_PARAMETER;
    const RECTL& a = f->ImageableArea;
    // The area must have a positive extent and lie within the sheet, but may fill it: on a 210000
    // by 297000 form, an area of 0, 0, 210000, 297000 passes, and a right edge of 210001 fails.
    if (f->Size.cx <= 0 || f->Size.cy <= 0 || a.left < 0 || a.top < 0 || a.left >= a.right || a.top >= a.bottom ||
        a.right > f->Size.cx || a.bottom > f->Size.cy)
        return ERROR_INVALID_FORM_SIZE;
    return 0;
}

// The string goes in before the record, because the record carries the pointer that String
// returns.
void FillForm(Packer& p, size_t at, const FormRow& f) {
    FORM_INFO_1W rec = {};
    rec.Flags = f.flags;
    rec.pName = p.String(f.name);
    rec.Size = f.size;
    rec.ImageableArea = f.area;
    p.PutRecord(at, &rec, sizeof rec);
}

// Removes blanked rows that lie both past the built-ins and past the last named form. With 100
// built-ins and rows 101 named, 102 blank and 103 blank, the last two go; if 103 were named, 102
// would stay to hold its place. With no named form left the inner query gives 0, and the built-in
// count alone is the bound.
void DropTrailingBlanks(sqlite3* db) {
    Stmt s(db, "DELETE FROM spool_forms WHERE position > ? AND name = '' AND position >"
               " (SELECT coalesce(max(position), 0) FROM spool_forms WHERE name <> '')");
    s.Bind(1, static_cast<int64_t>(BuiltinFormCount()));
    s.Run();
}

}  // namespace

}  // namespace spool

using namespace spool;

WINBASEAPI BOOL WINAPI EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                                  LPDWORD pcReturned) {
    if (!FormHandle(hPrinter)) return FALSE;
    if (Level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    if (!pcReturned || !pcbNeeded) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *pcReturned = 0;
    std::vector<FormRow> forms;
    {
        // Held only while the rows are read. The packing below works on the copies in forms and
        // needs no lock.
        std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
        sqlite3* db = Db();
        if (!db) return FALSE;
        // The order matters: the array index becomes the position a caller sees.
        Stmt s(db, (std::string(kSelectForm) + " ORDER BY position").c_str());
        while (s.Step()) {
            FormRow f = ReadForm(s);
            // Positions are dense; a hole (never made here) would read as a blank.
            while (static_cast<int64_t>(forms.size()) + 1 < f.position) {
                // For example, with two forms collected and the next row at position 5, blanks 3
                // and 4 are added first, so the row lands at index 4.
                FormRow blank;
                blank.position = static_cast<int64_t>(forms.size()) + 1;
                forms.push_back(blank);
            }
            forms.push_back(std::move(f));
        }
    }
    size_t recSize = sizeof(FORM_INFO_1W);
    // The fixed records form one array at the front, entry i at i * recSize, and each is filled
    // from the form at the same index.
    BOOL ok = PackAnswer(pForm, cbBuf, recSize * forms.size(), pcbNeeded, [&](Packer& p) {
        for (size_t i = 0; i < forms.size(); ++i) FillForm(p, i * recSize, forms[i]);
    });
    // Set only on success; a call that fails, such as one asking for the size, leaves the count at
    // 0.
    if (ok) *pcReturned = static_cast<DWORD>(forms.size());
    return ok;
}

WINBASEAPI BOOL WINAPI GetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf,
                                LPDWORD pcbNeeded) {
    if (!FormHandle(hPrinter)) return FALSE;
    if (Level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    std::optional<FormRow> f;
    {
        std::lock_guard<std::recursive_mutex> guard(QuillStoreLock());
        sqlite3* db = Db();
        if (!db) return FALSE;
        // A null name is searched as an empty one, which FindForm never matches, so it ends as an
        // invalid form name.
        f = FindForm(db, pFormName ? pFormName : u"");
    }
    if (!f) {
        SetLastError(ERROR_INVALID_FORM_NAME);
        return FALSE;
    }
    return PackAnswer(pForm, cbBuf, sizeof(FORM_INFO_1W), pcbNeeded, [&](Packer& p) { FillForm(p, 0, *f); });
}

WINBASEAPI BOOL WINAPI AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm) {
    PrinterHandle* h = FormHandle(hPrinter);
    if (!h) return FALSE;
    if (Level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    const auto* info = reinterpret_cast<const FORM_INFO_1W*>(pForm);
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (DWORD err = CheckForm(info)) {
        SetLastError(err);
        return FALSE;
    }
    // The handle's own rights, fixed when it was opened, are what StoreWrite is given, not the
    // user's present standing.
    StoreWrite w(HasAdminRights(h));
    if (!w.Ok()) return FALSE;
    sqlite3* db = w.Db();
    // Compared by folded name, so a new form cannot differ from an existing one merely in a way
    // that FoldName removes.
    if (FindForm(db, info->pName)) {
        SetLastError(ERROR_FILE_EXISTS);
        return FALSE;
    }
    // The new position is one past the larger of the highest row and the built-in count. With 100
    // built-ins, an empty table gives 101, and a highest row of 104 gives 105. Blanked rows count
    // towards the maximum, so a gap in the middle is not filled again. The aggregate yields one
    // row even on an empty table, so the insert always has something to insert.
    Stmt ins(db, "INSERT INTO spool_forms(position, key, name, flags, cx, cy, l, t, r, b)"
                 " SELECT max(coalesce(max(position), 0), ?) + 1, ?, ?, ?, ?, ?, ?, ?, ?, ? FROM spool_forms");
    std::u16string name = info->pName;
    ins.Bind(1, static_cast<int64_t>(BuiltinFormCount())).Bind(2, FoldName(name)).Bind(3, name);
    // Other flag bits from the caller are dropped without an error.
    ins.Bind(4, static_cast<int64_t>(info->Flags & FORM_PRINTER)).Bind(5, info->Size.cx).Bind(6, info->Size.cy);
    ins.Bind(7, info->ImageableArea.left).Bind(8, info->ImageableArea.top);
    ins.Bind(9, info->ImageableArea.right).Bind(10, info->ImageableArea.bottom);
    if (!ins.Run() || !w.Commit()) {
        SetLastError(ERROR_CANTWRITE);
        return FALSE;
    }
    return TRUE;
}

WINBASEAPI BOOL WINAPI DeleteFormW(HANDLE hPrinter, LPWSTR pFormName) {
    PrinterHandle* h = FormHandle(hPrinter);
    if (!h) return FALSE;
    StoreWrite w(HasAdminRights(h));
    if (!w.Ok()) return FALSE;
    sqlite3* db = w.Db();
    std::optional<FormRow> f = FindForm(db, pFormName ? pFormName : u"");
    if (!f) {
        SetLastError(ERROR_INVALID_FORM_NAME);
        return FALSE;
    }
    // The row is emptied rather than deleted, so the forms after it keep their positions; clearing
    // the key also frees the name for a later AddFormW.
    Stmt blank(db, "UPDATE spool_forms SET key = '', name = '', flags = 0, cx = 0, cy = 0, l = 0, t = 0, r = 0, b = 0"
                   " WHERE position = ?");
    blank.Bind(1, f->position);
    bool ok = blank.Run();
    // Must follow the blanking, since the row just emptied may itself be the last one.
    if (ok) DropTrailingBlanks(db);
    if (!ok || !w.Commit()) {
        SetLastError(ERROR_CANTWRITE);
        return FALSE;
    }
    return TRUE;
}

WINBASEAPI BOOL WINAPI SetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm) {
    PrinterHandle* h = FormHandle(hPrinter);
    if (!h) return FALSE;
    if (Level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    const auto* info = reinterpret_cast<const FORM_INFO_1W*>(pForm);
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (DWORD err = CheckForm(info)) {
        SetLastError(err);
        return FALSE;
    }
    StoreWrite w(HasAdminRights(h));
    if (!w.Ok()) return FALSE;
    sqlite3* db = w.Db();
    std::optional<FormRow> f = FindForm(db, pFormName ? pFormName : u"");
    if (!f) {
        SetLastError(ERROR_INVALID_FORM_NAME);
        return FALSE;
    }
    // The built-in forms are the server's own and cannot be changed.
    if (f->flags & FORM_BUILTIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string name = info->pName;
    // A form may keep its name or change it to one that folds the same; the lookup would then find
    // the form itself and wrongly report a duplicate, so it is skipped.
    if (FoldName(name) != FoldName(f->name) && FindForm(db, name)) {
        SetLastError(ERROR_FILE_EXISTS);
        return FALSE;
    }
    Stmt up(db, "UPDATE spool_forms SET key=?, name=?, flags=?, cx=?, cy=?, l=?, t=?, r=?, b=? WHERE position=?");
    up.Bind(1, FoldName(name)).Bind(2, name).Bind(3, static_cast<int64_t>(info->Flags & FORM_PRINTER));
    up.Bind(4, info->Size.cx).Bind(5, info->Size.cy).Bind(6, info->ImageableArea.left);
    up.Bind(7, info->ImageableArea.top).Bind(8, info->ImageableArea.right).Bind(9, info->ImageableArea.bottom);
    // The row is addressed by position, which stays the same through a rename.
    up.Bind(10, f->position);
    if (!up.Run() || !w.Commit()) {
        SetLastError(ERROR_CANTWRITE);
        return FALSE;
    }
    return TRUE;
}
