// The table of devmode fields `quill print --set` accepts, with each field's
// range and value names, and the parser that lays a setting into a DRVDEVMODE.
#include "devmode_fields.h"

#include <quillctl/text.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

enum FIELDKIND {
    FIELD_SHORT,    // a 16-bit word
    FIELD_DWORD,    // a 32-bit word
    FIELD_FEATURE,  // one bit of dwFeatures, 0 or 1
    FIELD_TEXT,     // a UTF-16 text of `limit` units with its terminator
};

struct VALUENAME {
    const char* name;
    long value;
};

struct FIELD {
    const char* name;       // the short name
    const char* longName;   // the name `quill devmode` prints, without "dm."/"ext."
    FIELDKIND kind;
    size_t offset;
    DWORD bit;              // the dmFields bit (0 for private fields); for FIELD_FEATURE the DXF_ bit
    long minimum, maximum;  // range of a number; units of a text
    std::vector<long> allowed;  // when not empty: the only values allowed
    std::vector<VALUENAME> names;
    // What the property page changes with the field: dmFields bits it clears
    // (a form chosen by name is no longer chosen by number or size), and a
    // DXF_ bit of the driver's own that follows the value (set when not 0).
    DWORD clearsFields = 0;
    DWORD followingFeature = 0;
};

#define AT(member) offsetof(DRVDEVMODE, member)

const std::vector<FIELD>& Fields() {
    static const std::vector<FIELD> fields = {
        {"orientation", "dmOrientation", FIELD_SHORT, AT(dm.dmOrientation), DM_ORIENTATION, 1, 2, {},
         {{"portrait", DMORIENT_PORTRAIT}, {"landscape", DMORIENT_LANDSCAPE}}},
        // Positions in the spooler's form list, from 1.
        {"papersize", "dmPaperSize", FIELD_SHORT, AT(dm.dmPaperSize), DM_PAPERSIZE, 1, 32767, {}, {}},
        {"formname", "dmFormName", FIELD_TEXT, AT(dm.dmFormName), DM_FORMNAME, 0, CCHFORMNAME, {}, {},
         DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH},
        {"copies", "dmCopies", FIELD_SHORT, AT(dm.dmCopies), DM_COPIES, 1, 999, {}, {}},
        {"defaultsource", "dmDefaultSource", FIELD_SHORT, AT(dm.dmDefaultSource), DM_DEFAULTSOURCE, 1, 32767, {}, {}},
        {"printquality", "dmPrintQuality", FIELD_SHORT, AT(dm.dmPrintQuality), DM_PRINTQUALITY, 1, 32767, {}, {}},
        {"duplex", "dmDuplex", FIELD_SHORT, AT(dm.dmDuplex), DM_DUPLEX, 1, 3, {},
         {{"simplex", DMDUP_SIMPLEX}, {"vertical", DMDUP_VERTICAL}, {"horizontal", DMDUP_HORIZONTAL},
          {"long", DMDUP_VERTICAL}, {"short", DMDUP_HORIZONTAL}}},
        // The driver collates by its own flag, which the property page sets with dmCollate.
        {"collate", "dmCollate", FIELD_SHORT, AT(dm.dmCollate), DM_COLLATE, 0, 1, {},
         {{"off", DMCOLLATE_FALSE}, {"on", DMCOLLATE_TRUE}}, 0, DXF_COLLATE},
        {"nup", "wNup", FIELD_SHORT, AT(ext.wNup), 0, 1, 16, {1, 2, 4, 6, 8, 9, 16}, {}},
        {"nupframe", "wNupFrame", FIELD_SHORT, AT(ext.wNupFrame), 0, 0, 4, {}, {}},
        {"rotate180", "dwRotate180", FIELD_DWORD, AT(ext.dwRotate180), 0, 0, 1, {}, {{"off", 0}, {"on", 1}}},
        {"confidentialmark", "dwConfidentialMark", FIELD_DWORD, AT(ext.dwConfidentialMark), 0, 0, 1, {},
         {{"off", 0}, {"on", 1}}},
        // TrueType faces printed in the resident fonts the substitution table names.
        {"ttsubst", "DXF_TTSUBST", FIELD_FEATURE, AT(ext.dwFeatures), DXF_TTSUBST, 0, 1, {},
         {{"off", 0}, {"on", 1}}},
        // Banded 1-bit pages (DXF_BITMAPMODE) instead of vector commands.
        {"bitmapmode", "DXF_BITMAPMODE", FIELD_FEATURE, AT(ext.dwFeatures), DXF_BITMAPMODE, 0, 1, {},
         {{"off", 0}, {"on", 1}}},
        // Where the image lies on the sheet: offsets from the top-left corner in 0.1 mm.
        {"fronttop", "aLayoutMargins[0]", FIELD_DWORD, AT(ext.aLayoutMargins[0]), 0, -32767, 32767, {}, {}},
        {"frontleft", "aLayoutMargins[1]", FIELD_DWORD, AT(ext.aLayoutMargins[1]), 0, -32767, 32767, {}, {}},
        {"backtop", "aLayoutMargins[2]", FIELD_DWORD, AT(ext.aLayoutMargins[2]), 0, -32767, 32767, {}, {}},
        {"backleft", "aLayoutMargins[3]", FIELD_DWORD, AT(ext.aLayoutMargins[3]), 0, -32767, 32767, {}, {}},
        // Image adjustment: one pair for everything, or a pair per object class.
        {"imageadjust", "wImageAdjustMode", FIELD_SHORT, AT(ext.wImageAdjustMode), 0, 0, 1, {},
         {{"all", 0}, {"perclass", 1}}},
        {"brightness", "alImageAdjust[0]", FIELD_DWORD, AT(ext.alImageAdjust[0]), 0, -100, 100, {}, {}},
        {"textbrightness", "alImageAdjust[1]", FIELD_DWORD, AT(ext.alImageAdjust[1]), 0, -100, 100, {}, {}},
        {"graphicsbrightness", "alImageAdjust[2]", FIELD_DWORD, AT(ext.alImageAdjust[2]), 0, -100, 100, {}, {}},
        {"imagebrightness", "alImageAdjust[3]", FIELD_DWORD, AT(ext.alImageAdjust[3]), 0, -100, 100, {}, {}},
        {"contrast", "alImageAdjust[4]", FIELD_DWORD, AT(ext.alImageAdjust[4]), 0, -100, 100, {}, {}},
        {"textcontrast", "alImageAdjust[5]", FIELD_DWORD, AT(ext.alImageAdjust[5]), 0, -100, 100, {}, {}},
        {"graphicscontrast", "alImageAdjust[6]", FIELD_DWORD, AT(ext.alImageAdjust[6]), 0, -100, 100, {}, {}},
        {"imagecontrast", "alImageAdjust[7]", FIELD_DWORD, AT(ext.alImageAdjust[7]), 0, -100, 100, {}, {}},
    };
    return fields;
}

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

const FIELD* FindField(std::string name) {
    for (const char* prefix : {"dm.", "ext."}) {
        if (name.size() > strlen(prefix) && strncasecmp(name.c_str(), prefix, strlen(prefix)) == 0) {
            name = name.substr(strlen(prefix));
            break;
        }
    }
    for (const FIELD& f : Fields()) {
        if (SameName(name, f.name) || SameName(name, f.longName)) return &f;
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
    if (f.kind == FIELD_TEXT) return "a text of at most " + std::to_string(f.maximum - 1) + " characters";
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
    BYTE* pb = reinterpret_cast<BYTE*>(pdm) + f->offset;
    if (f->kind == FIELD_TEXT) {
        const std::u16string wide = QuillUtf8ToUtf16(text);
        if (wide.empty() || wide.size() >= static_cast<size_t>(f->maximum)) {
            *error = "'" + text + "' is not a value for " + f->name + " (" + Expected(*f) + ")";
            return false;
        }
        memset(pb, 0, f->maximum * sizeof(WCHAR));
        memcpy(pb, wide.data(), wide.size() * sizeof(WCHAR));
        pdm->dm.dmFields = (pdm->dm.dmFields & ~f->clearsFields) | f->bit;
        return true;
    }
    long v = 0;
    if (!ParseNumber(*f, text, &v)) {
        *error = "'" + text + "' is not a value for " + f->name + " (" + Expected(*f) + ")";
        return false;
    }
    switch (f->kind) {
    case FIELD_SHORT: {
        const SHORT s = static_cast<SHORT>(v);
        memcpy(pb, &s, sizeof s);
        pdm->dm.dmFields |= f->bit;
        break;
    }
    case FIELD_DWORD: {
        const DWORD d = static_cast<DWORD>(v);
        memcpy(pb, &d, sizeof d);
        break;
    }
    case FIELD_FEATURE:
        if (v) pdm->ext.dwFeatures |= f->bit;
        else pdm->ext.dwFeatures &= ~f->bit;
        break;
    case FIELD_TEXT:
        break;
    }
    pdm->dm.dmFields &= ~f->clearsFields;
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
    if (f == nullptr || f->offset != AT(dm.dmPrintQuality)) return true;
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
