// The table of devmode fields `quill print --set` accepts, with each field's
// range and value names, and the parser that lays a setting into a DRVDEVMODE.
#include "devmode_fields.h"

#include "devmode_table.h"

#include <quillctl/text.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

struct VALUENAME {
    const char* name;
    long value;
};

// A field --set takes: its short name and the table's field it sets, with
// the range and names of its values. A feature setting is one bit of
// dwFeatures, 0 or 1, also named by its DXF_ name.
struct FIELD {
    const char* name;         // the short name
    const char* fieldName;    // the field in the devmode table
    DWORD featureBit;         // for a feature setting, its DXF_ bit
    const char* featureName;  // and that bit's name
    long minimum, maximum;    // range of a number; units of a text
    std::vector<long> allowed;  // when not empty: the only values allowed
    std::vector<VALUENAME> names;
    // What the property page changes with the field: dmFields bits it clears
    // (a form chosen by name is no longer chosen by number or size), and a
    // DXF_ bit of the driver's own that follows the value (set when not 0).
    DWORD clearsFields = 0;
    DWORD followingFeature = 0;
};

const std::vector<FIELD>& Fields() {
    static const std::vector<FIELD> fields = {
        {"orientation", "dm.dmOrientation", 0, nullptr, 1, 2, {},
         {{"portrait", DMORIENT_PORTRAIT}, {"landscape", DMORIENT_LANDSCAPE}}},
        // Positions in the spooler's form list, from 1.
        {"papersize", "dm.dmPaperSize", 0, nullptr, 1, 32767, {}, {}},
        {"formname", "dm.dmFormName", 0, nullptr, 0, CCHFORMNAME, {}, {},
         DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH},
        {"copies", "dm.dmCopies", 0, nullptr, 1, 999, {}, {}},
        {"defaultsource", "dm.dmDefaultSource", 0, nullptr, 1, 32767, {}, {}},
        {"printquality", "dm.dmPrintQuality", 0, nullptr, 1, 32767, {}, {}},
        {"duplex", "dm.dmDuplex", 0, nullptr, 1, 3, {},
         {{"simplex", DMDUP_SIMPLEX}, {"vertical", DMDUP_VERTICAL}, {"horizontal", DMDUP_HORIZONTAL},
          {"long", DMDUP_VERTICAL}, {"short", DMDUP_HORIZONTAL}}},
        // The driver collates by its own flag, which the property page sets with dmCollate.
        {"collate", "dm.dmCollate", 0, nullptr, 0, 1, {},
         {{"off", DMCOLLATE_FALSE}, {"on", DMCOLLATE_TRUE}}, 0, DXF_COLLATE},
        {"nup", "ext.wNup", 0, nullptr, 1, 16, {1, 2, 4, 6, 8, 9, 16}, {}},
        {"nupframe", "ext.wNupFrame", 0, nullptr, 0, 4, {}, {}},
        {"rotate180", "ext.dwRotate180", 0, nullptr, 0, 1, {}, {{"off", 0}, {"on", 1}}},
        {"confidentialmark", "ext.dwConfidentialMark", 0, nullptr, 0, 1, {},
         {{"off", 0}, {"on", 1}}},
        // TrueType faces printed in the resident fonts the substitution table names.
        {"ttsubst", "ext.dwFeatures", DXF_TTSUBST, "DXF_TTSUBST", 0, 1, {},
         {{"off", 0}, {"on", 1}}},
        // Banded 1-bit pages (DXF_BITMAPMODE) instead of vector commands.
        {"bitmapmode", "ext.dwFeatures", DXF_BITMAPMODE, "DXF_BITMAPMODE", 0, 1, {},
         {{"off", 0}, {"on", 1}}},
        // Where the image lies on the sheet: offsets from the top-left corner in 0.1 mm.
        {"fronttop", "ext.aLayoutMargins[0]", 0, nullptr, -32767, 32767, {}, {}},
        {"frontleft", "ext.aLayoutMargins[1]", 0, nullptr, -32767, 32767, {}, {}},
        {"backtop", "ext.aLayoutMargins[2]", 0, nullptr, -32767, 32767, {}, {}},
        {"backleft", "ext.aLayoutMargins[3]", 0, nullptr, -32767, 32767, {}, {}},
        // Image adjustment: one pair for everything, or a pair per object class.
        {"imageadjust", "ext.wImageAdjustMode", 0, nullptr, 0, 1, {},
         {{"all", 0}, {"perclass", 1}}},
        {"brightness", "ext.alImageAdjust[0]", 0, nullptr, -100, 100, {}, {}},
        {"textbrightness", "ext.alImageAdjust[1]", 0, nullptr, -100, 100, {}, {}},
        {"graphicsbrightness", "ext.alImageAdjust[2]", 0, nullptr, -100, 100, {}, {}},
        {"imagebrightness", "ext.alImageAdjust[3]", 0, nullptr, -100, 100, {}, {}},
        {"contrast", "ext.alImageAdjust[4]", 0, nullptr, -100, 100, {}, {}},
        {"textcontrast", "ext.alImageAdjust[5]", 0, nullptr, -100, 100, {}, {}},
        {"graphicscontrast", "ext.alImageAdjust[6]", 0, nullptr, -100, 100, {}, {}},
        {"imagecontrast", "ext.alImageAdjust[7]", 0, nullptr, -100, 100, {}, {}},
    };
    return fields;
}

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The table's field a setting sets; every setting names one (a test holds them to it).
const DevmodeField& TableField(const FIELD& f) { return *FindDevmodeField(f.fieldName); }

bool IsText(const FIELD& f) { return TableField(f).kind == FK_TEXTW; }

const FIELD* FindField(const std::string& name) {
    for (const FIELD& f : Fields()) {
        if (SameName(name, f.name)) return &f;
        if (f.featureBit != 0 ? SameName(name, f.featureName) : FindDevmodeField(name) == &TableField(f)) return &f;
    }
    return nullptr;
}

bool ParseNumber(const FIELD& f, const std::string& text, long* value) {
    for (const VALUENAME& n : f.names) {
        if (SameName(text, n.name)) {
            *value = n.value;
            return true;
        }
    }
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long v = strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < f.minimum || v > f.maximum) return false;
    if (!f.allowed.empty()) {
        bool found = false;
        for (long a : f.allowed) found = found || a == v;
        if (!found) return false;
    }
    *value = v;
    return true;
}

std::string Expected(const FIELD& f) {
    std::string s;
    if (IsText(f)) return "a text of at most " + std::to_string(TableField(f).count - 1) + " characters";
    if (!f.allowed.empty()) {
        for (long a : f.allowed) s += (s.empty() ? "" : ", ") + std::to_string(a);
        s = "one of " + s;
    } else {
        s = std::to_string(f.minimum) + ".." + std::to_string(f.maximum);
    }
    for (const VALUENAME& n : f.names) s += std::string(", ") + n.name;
    return s;
}

}  // namespace

bool ApplyDevmodeSetting(DRVDEVMODE* pdm, const std::string& setting, std::string* error) {
    const size_t eq = setting.find('=');
    if (eq == std::string::npos || eq == 0) {
        *error = "--set takes FIELD=VALUE, not '" + setting + "'";
        return false;
    }
    const std::string name = setting.substr(0, eq), text = setting.substr(eq + 1);
    const FIELD* f = FindField(name);
    if (f == nullptr) {
        std::string known;
        for (const std::string& n : DevmodeSettingNames()) known += (known.empty() ? "" : ", ") + n;
        *error = "no devmode field named '" + name + "' (fields: " + known + ")";
        return false;
    }
    const DevmodeField& field = TableField(*f);
    BYTE* pb = reinterpret_cast<BYTE*>(pdm) + field.offset;
    if (field.kind == FK_TEXTW) {
        const std::u16string wide = QuillUtf8ToUtf16(text);
        if (wide.empty() || wide.size() >= field.count) {
            *error = "'" + text + "' is not a value for " + f->name + " (" + Expected(*f) + ")";
            return false;
        }
        memset(pb, 0, field.count * sizeof(WCHAR));
        memcpy(pb, wide.data(), wide.size() * sizeof(WCHAR));
        pdm->dm.dmFields = (pdm->dm.dmFields & ~f->clearsFields) | field.dmFieldBit;
        return true;
    }
    long v = 0;
    if (!ParseNumber(*f, text, &v)) {
        *error = "'" + text + "' is not a value for " + f->name + " (" + Expected(*f) + ")";
        return false;
    }
    if (f->featureBit != 0) {
        if (v) pdm->ext.dwFeatures |= f->featureBit;
        else pdm->ext.dwFeatures &= ~f->featureBit;
    } else if (field.kind == FK_SHORT || field.kind == FK_WORD || field.kind == FK_HEXWORD) {
        const WORD w = static_cast<WORD>(v);
        memcpy(pb, &w, sizeof w);
    } else {
        const DWORD d = static_cast<DWORD>(v);
        memcpy(pb, &d, sizeof d);
    }
    pdm->dm.dmFields = (pdm->dm.dmFields & ~f->clearsFields) | field.dmFieldBit;
    if (f->followingFeature != 0) {
        if (v) pdm->ext.dwFeatures |= f->followingFeature;
        else pdm->ext.dwFeatures &= ~f->followingFeature;
    }
    return true;
}

bool CheckDevmodeSettingForModel(const std::string& setting, const MODELDATA* pModel, std::string* error) {
    const size_t eq = setting.find('=');
    if (eq == std::string::npos || pModel == nullptr) return true;
    const FIELD* f = FindField(setting.substr(0, eq));
    if (f == nullptr || &TableField(*f) != FindDevmodeField("dm.dmPrintQuality")) return true;
    long v = 0;
    if (!ParseNumber(*f, setting.substr(eq + 1), &v)) return true;  // reported by ApplyDevmodeSetting
    std::string offered;
    const DWORD cRows = ModelTableCount(pModel, MT_RESOLUTION);
    for (DWORD i = 0; i < cRows; ++i) {
        const MODELRESOLUTION* pRow = GetModelResolution(pModel, i);
        if (pRow == nullptr) continue;
        if (static_cast<long>(pRow->dwDpi) == v) return true;
        offered += (offered.empty() ? "" : ", ") + std::to_string(pRow->dwDpi);
    }
    *error = "the printer does not print at " + std::to_string(v) + " dpi (" + f->name + ": one of " + offered + ")";
    return false;
}

std::vector<std::string> DevmodeSettingNames() {
    std::vector<std::string> names;
    for (const FIELD& f : Fields()) names.push_back(f.name);
    return names;
}
