// The option compatibility tables and their lookups. Every table is indexed
// through a value-to-index map; the paper enters as a paper class. The tables
// are constant data: rows and columns are named in the comment above each.
#include "option_tables.h"

namespace {

// ---------------------------------------------------------------------------
// Value-to-index maps
// ---------------------------------------------------------------------------
const INT kSlotValues[] = {7, 1, 3, 2, 256, 4};  // automatic ... manual feed
const INT kOutputValues[] = {0, 1, 2};
const INT kTrayMediaValues[] = {0, 1, 3, 4, 5, 6, 10, 11, 12};
const INT kAutoMediaValues[] = {1, 3, 4, 5, 6, 10, 11, 12};
const INT kManualMediaValues[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14, 15, 16, 17};

constexpr int kSlots = 6;
constexpr int kOutputs = 3;
constexpr int kTrayTypes = 9;
constexpr int kAutoTypes = 8;
constexpr int kManualTypes = 15;
constexpr int kClasses = PAPERCLASS_COUNT;

template <size_t N>
INT MapToIndex(const INT (&values)[N], INT value, INT fallback) {
    for (size_t i = 0; i < N; ++i) {
        if (values[i] == value) {
            return static_cast<INT>(i);
        }
    }
    return fallback;
}

// ---------------------------------------------------------------------------
// Form names and their classes
// ---------------------------------------------------------------------------
struct NAMEDCLASS {
    const WCHAR* pszName;
    INT nClass;
};

// The second "ユーザー定義" row is never reached; it is kept so the table reads
// as the classes do.
const NAMEDCLASS kBasicNames[] = {
    {u"A3", 0},
    {u"A4", 1},
    {u"A5", 2},
    {u"B4 (JIS)", 3},
    {u"B5 (JIS)", 4},
    {u"Letter", 5},
    {u"はがき", 6},
    {u"往復はがき", 7},
    {u"長尺紙", 8},
    {u"封筒 洋形 4 号", 9},
    {u"ユーザー定義", 10},
    {u"ユーザー定義", 11},
};

const NAMEDCLASS kConversionNames[] = {
    {u"A3->B4", 3}, {u"A3->A4", 1}, {u"A4->A3", 0}, {u"A4x2->A4", 1}, {u"A4->B4", 3},   {u"A4->B5", 4}, {u"B4->A3", 0},
    {u"B4->A4", 1}, {u"B4->B5", 4}, {u"B5->A4", 1}, {u"B5->B4", 3},   {u"B5x2->B5", 4}, {u"LP->A4", 1}, {u"LP->B4", 3},
};

const NAMEDCLASS kRotatedNames[] = {
    {u"往復はがき 横", 7},
    {u"封筒 洋形 4 号 横", 9},
    {u"A3 Transverse", 0},
    {u"A3 横", 0},
    {u"A4 Small", 1},
    {u"A4 Transverse", 1},
    {u"A4 横", 1},
    {u"A5 Transverse", 2},
    {u"A5 横", 2},
    {u"B4 (JIS) 横", 3},
    {u"B5 (JIS) Transverse", 4},
    {u"B5 (JIS) 横", 4},
    {u"Letter Small", 5},
    {u"Letter Transverse", 5},
    {u"Note", 5},
    {u"Letter 横", 5},
    {u"はがき 横", 6},
};

template <size_t N>
INT FindNamedClass(const NAMEDCLASS (&table)[N], LPCWSTR pszName) {
    if (pszName == nullptr) {
        return -1;
    }
    for (size_t i = 0; i < N; ++i) {
        if (lstrcmpW(pszName, table[i].pszName) == 0) {
            return table[i].nClass;
        }
    }
    return -1;
}

BOOL InRange(LONG value, LONG low, LONG high) { return value >= low && value <= high; }

// The names every classifier knows: basic names, then conversion and rotated names.
INT ClassifyByName(LPCWSTR pszName, DWORD dwVersion) {
    INT nClass = FindNamedClass(kBasicNames, pszName);
    if (nClass < 0) {
        nClass = GetNamedPaperClass(dwVersion, pszName);
    }
    return nClass;
}

// ---------------------------------------------------------------------------
// Allowed-tables (1 allowed, 0 not)
// ---------------------------------------------------------------------------

// Input slot x tray paper type: trays 1, 3, 2 and 256 refuse types 6, 10 and 12.
const BYTE kTrayMediaForSlot[kSlots][kTrayTypes] = {
    //  0  1  3  4  5  6 10 11 12
    {1, 1, 1, 1, 1, 1, 1, 1, 1},  // 7 automatic
    {1, 1, 1, 1, 1, 0, 0, 1, 0},  // 1
    {1, 1, 1, 1, 1, 0, 0, 1, 0},  // 3
    {1, 1, 1, 1, 1, 0, 0, 1, 0},  // 2
    {1, 1, 1, 1, 1, 0, 0, 1, 0},  // 256
    {1, 1, 1, 1, 1, 1, 1, 1, 1},  // 4 manual feed
};

// Input slot x automatic-source paper type: the automatic source refuses 6, 10, 12.
const BYTE kAutoMediaForSlot[kSlots][kAutoTypes] = {
    //  1  3  4  5  6 10 11 12
    {1, 1, 1, 1, 0, 0, 1, 0},  // 7 automatic
    {1, 1, 1, 1, 1, 1, 1, 1},  // 1
    {1, 1, 1, 1, 1, 1, 1, 1},  // 3
    {1, 1, 1, 1, 1, 1, 1, 1},  // 2
    {1, 1, 1, 1, 1, 1, 1, 1},  // 256
    {1, 1, 1, 1, 1, 1, 1, 1},  // 4 manual feed
};

// Input slot x manual-feed paper type: manual feed takes only 0, 2, 4, 6 and 14.
const BYTE kManualMediaForSlot[kSlots][kManualTypes] = {
    //  0  1  2  3  4  5  6  7  8  9 13 14 15 16 17
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 7 automatic
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 1
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 3
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 2
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 256
    {1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0},  // 4 manual feed
};

// Tray paper type x output choice: choice 2 refuses types 6, 10, 11 and 12.
const BYTE kOutputForTrayMedia[kTrayTypes][kOutputs] = {
    {1, 1, 1},  // 0
    {1, 1, 1},  // 1
    {1, 1, 1},  // 3
    {1, 1, 1},  // 4
    {1, 1, 1},  // 5
    {1, 1, 0},  // 6
    {1, 1, 0},  // 10
    {1, 1, 0},  // 11
    {1, 1, 0},  // 12
};

// Automatic-source paper type x output choice: choice 2 refuses 6, 10, 11, 12.
const BYTE kOutputForAutoMedia[kAutoTypes][kOutputs] = {
    {1, 1, 1},  // 1
    {1, 1, 1},  // 3
    {1, 1, 1},  // 4
    {1, 1, 1},  // 5
    {1, 1, 0},  // 6
    {1, 1, 0},  // 10
    {1, 1, 0},  // 11
    {1, 1, 0},  // 12
};

// Manual-feed paper type x output choice: choice 2 refuses 8, 9 and 13 to 17.
const BYTE kOutputForManualMedia[kManualTypes][kOutputs] = {
    {1, 1, 1},  // 0
    {1, 1, 1},  // 1
    {1, 1, 1},  // 2
    {1, 1, 1},  // 3
    {1, 1, 1},  // 4
    {1, 1, 1},  // 5
    {1, 1, 1},  // 6
    {1, 1, 1},  // 7
    {1, 1, 0},  // 8
    {1, 1, 0},  // 9
    {1, 1, 0},  // 13
    {1, 1, 0},  // 14
    {1, 1, 0},  // 15
    {1, 1, 0},  // 16
    {1, 1, 0},  // 17
};

// Paper class x input slot: long paper, envelope and large custom sizes feed by hand only.
const BYTE kSlotForPaper[kClasses][kSlots] = {
    //  7  1  3  2 256 4
    {1, 1, 1, 1, 1, 1},  // 0 A3
    {1, 1, 1, 1, 1, 1},  // 1 A4
    {1, 1, 1, 1, 1, 1},  // 2 A5
    {1, 1, 1, 1, 1, 1},  // 3 B4
    {1, 1, 1, 1, 1, 1},  // 4 B5
    {1, 1, 1, 1, 1, 1},  // 5 Letter
    {1, 1, 1, 1, 1, 1},  // 6 postcard
    {1, 1, 1, 1, 1, 1},  // 7 reply postcard
    {0, 0, 0, 0, 0, 1},  // 8 long paper
    {0, 0, 0, 0, 0, 1},  // 9 envelope
    {1, 1, 1, 1, 1, 1},  // 10 custom inside
    {0, 0, 0, 0, 0, 1},  // 11 custom outside
};

// Paper class x tray paper type: postcards take only types 5, 6 and 11.
const BYTE kTrayMediaForPaper[kClasses][kTrayTypes] = {
    //  0  1  3  4  5  6 10 11 12
    {1, 1, 1, 1, 1, 1, 1, 1, 1},  // 0
    {1, 1, 1, 1, 1, 1, 1, 1, 1},  // 1
    {1, 1, 1, 1, 1, 1, 1, 1, 1},  // 2
    {1, 1, 1, 1, 1, 1, 1, 1, 1},  // 3
    {1, 1, 1, 1, 1, 1, 1, 1, 1},  // 4
    {1, 1, 1, 1, 1, 1, 1, 1, 1},  // 5
    {0, 0, 0, 0, 1, 1, 0, 1, 0},  // 6 postcard
    {0, 0, 0, 0, 1, 1, 0, 1, 0},  // 7 reply postcard
    {1, 1, 1, 1, 1, 1, 1, 1, 1},  // 8
    {1, 1, 1, 1, 1, 1, 1, 1, 1},  // 9
    {1, 1, 1, 1, 1, 1, 1, 1, 1},  // 10
    {1, 1, 1, 1, 1, 1, 1, 1, 1},  // 11
};

// Paper class x manual-feed paper type: postcards take 6, 7, 8, 9, 14, 15;
// the envelope takes 16 and 17.
const BYTE kManualMediaForPaper[kClasses][kManualTypes] = {
    //  0  1  2  3  4  5  6  7  8  9 13 14 15 16 17
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 0
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 1
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 2
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 3
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 4
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 5
    {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 1, 0, 0},  // 6 postcard
    {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 1, 0, 0},  // 7 reply postcard
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 8
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1},  // 9 envelope
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 10
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 11
};

// Paper class (for output) x output choice.
const BYTE kOutputForPaper[kClasses][kOutputs] = {
    {1, 1, 0},  // 0 A3
    {1, 1, 1},  // 1 A4
    {1, 1, 1},  // 2 A5
    {1, 1, 0},  // 3 B4
    {1, 1, 1},  // 4 B5
    {1, 1, 1},  // 5 Letter
    {1, 1, 0},  // 6 postcard
    {1, 1, 0},  // 7 reply postcard
    {1, 0, 0},  // 8 long paper
    {1, 1, 0},  // 9 envelope
    {1, 1, 1},  // 10 custom inside
    {1, 0, 0},  // 11 custom outside
};

// Paper class (duplex window): reply postcards, long paper, envelopes and large
// custom sizes cannot be printed on both sides.
const BYTE kDuplexForPaper[kClasses] = {1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 0};

// Output choice: choice 1 cannot be printed on both sides.
const BYTE kDuplexForOutput[kOutputs] = {1, 0, 1};

// ---------------------------------------------------------------------------
// Forcing tables (1 = the cell is set: the rule applies)
// ---------------------------------------------------------------------------

// Paper class x input slot: the source becomes manual feed.
const BYTE kForceSlotForPaper[kClasses][kSlots] = {
    //  7  1  3  2 256 4
    {0, 0, 0, 0, 0, 0},  // 0
    {0, 0, 0, 0, 0, 0},  // 1
    {0, 0, 0, 0, 0, 0},  // 2
    {0, 0, 0, 0, 0, 0},  // 3
    {0, 0, 0, 0, 0, 0},  // 4
    {0, 0, 0, 0, 0, 0},  // 5
    {0, 0, 0, 0, 0, 0},  // 6
    {0, 0, 0, 0, 0, 0},  // 7
    {1, 1, 1, 1, 1, 0},  // 8 long paper
    {1, 1, 1, 1, 1, 0},  // 9 envelope
    {0, 0, 0, 0, 0, 0},  // 10
    {1, 1, 1, 1, 1, 0},  // 11 custom outside
};

// Paper class x tray paper type: the type becomes 11.
const BYTE kForceTrayMediaForPaper[kClasses][kTrayTypes] = {
    //  0  1  3  4  5  6 10 11 12
    {0, 0, 0, 0, 0, 0, 0, 0, 0},  // 0
    {0, 0, 0, 0, 0, 0, 0, 0, 0},  // 1
    {0, 0, 0, 0, 0, 0, 0, 0, 0},  // 2
    {0, 0, 0, 0, 0, 0, 0, 0, 0},  // 3
    {0, 0, 0, 0, 0, 0, 0, 0, 0},  // 4
    {0, 0, 0, 0, 0, 0, 0, 0, 0},  // 5
    {1, 1, 1, 1, 0, 0, 1, 0, 1},  // 6 postcard
    {1, 1, 1, 1, 0, 0, 1, 0, 1},  // 7 reply postcard
    {0, 0, 0, 0, 0, 0, 0, 0, 0},  // 8
    {0, 0, 0, 0, 0, 0, 0, 0, 0},  // 9
    {0, 0, 0, 0, 0, 0, 0, 0, 0},  // 10
    {0, 0, 0, 0, 0, 0, 0, 0, 0},  // 11
};

// Paper class x automatic-source paper type: the type becomes 11.
const BYTE kForceAutoMediaForPaper[kClasses][kAutoTypes] = {
    //  1  3  4  5  6 10 11 12
    {0, 0, 0, 0, 0, 0, 0, 0},  // 0
    {0, 0, 0, 0, 0, 0, 0, 0},  // 1
    {0, 0, 0, 0, 0, 0, 0, 0},  // 2
    {0, 0, 0, 0, 0, 0, 0, 0},  // 3
    {0, 0, 0, 0, 0, 0, 0, 0},  // 4
    {0, 0, 0, 0, 0, 0, 0, 0},  // 5
    {1, 1, 1, 0, 0, 1, 0, 1},  // 6 postcard
    {1, 1, 1, 0, 0, 1, 0, 1},  // 7 reply postcard
    {0, 0, 0, 0, 0, 0, 0, 0},  // 8
    {0, 0, 0, 0, 0, 0, 0, 0},  // 9
    {0, 0, 0, 0, 0, 0, 0, 0},  // 10
    {0, 0, 0, 0, 0, 0, 0, 0},  // 11
};

// Paper class x manual-feed paper type: the cell holds the type to force
// (14 for postcards, 16 for the envelope), 0 when unset.
const BYTE kForceManualMediaForPaper[kClasses][kManualTypes] = {
    //   0   1   2   3   4   5   6   7   8   9  13  14  15  16  17
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},               // 0
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},               // 1
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},               // 2
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},               // 3
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},               // 4
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},               // 5
    {14, 14, 14, 14, 14, 14, 0, 0, 0, 0, 14, 0, 0, 14, 14},      // 6 postcard
    {14, 14, 14, 14, 14, 14, 0, 0, 0, 0, 14, 0, 0, 14, 14},      // 7 reply postcard
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},               // 8
    {16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 0, 0},  // 9 envelope
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},               // 10
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},               // 11
};

// Paper type x output choice: the output choice becomes 0.
const BYTE kForceOutputForTrayMedia[kTrayTypes][kOutputs] = {
    {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},  // 0 1 3 4 5
    {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1},             // 6 10 11 12
};
const BYTE kForceOutputForAutoMedia[kAutoTypes][kOutputs] = {
    {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},  // 1 3 4 5
    {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1},  // 6 10 11 12
};
const BYTE kForceOutputForManualMedia[kManualTypes][kOutputs] = {
    {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},  // 0-7
    {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1},             // 8 9 13-17
};

// Input slot x paper type: dmDuplex becomes 1 (simplex).
const BYTE kForceDuplexForTrayMedia[kSlots][kTrayTypes] = {
    //  0  1  3  4  5  6 10 11 12
    {0, 0, 0, 0, 0, 0, 0, 0, 0},  // 7
    {0, 0, 0, 0, 0, 1, 1, 0, 1},  // 1
    {0, 0, 0, 0, 0, 1, 1, 0, 1},  // 3
    {0, 0, 0, 0, 0, 1, 1, 0, 1},  // 2
    {0, 0, 0, 0, 0, 1, 1, 0, 1},  // 256
    {0, 0, 0, 0, 0, 0, 0, 0, 0},  // 4
};
const BYTE kForceDuplexForAutoMedia[kSlots][kAutoTypes] = {
    //  1  3  4  5  6 10 11 12
    {0, 0, 0, 0, 1, 1, 0, 1},  // 7 automatic
    {0, 0, 0, 0, 0, 0, 0, 0},  // 1
    {0, 0, 0, 0, 0, 0, 0, 0},  // 3
    {0, 0, 0, 0, 0, 0, 0, 0},  // 2
    {0, 0, 0, 0, 0, 0, 0, 0},  // 256
    {0, 0, 0, 0, 0, 0, 0, 0},  // 4
};
const BYTE kForceDuplexForManualMedia[kSlots][kManualTypes] = {
    //  0  1  2  3  4  5  6  7  8  9 13 14 15 16 17
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 7
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 1
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 3
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 2
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 256
    {0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1},  // 4 manual feed
};

// A class from the classifiers is always 0..11; the guard keeps a table read
// inside its rows whatever a caller hands in.
INT ClampClass(INT nClass) { return (nClass >= 0 && nClass < kClasses) ? nClass : PAPERCLASS_CUSTOMOUTSIDE; }

}  // namespace

// ---------------------------------------------------------------------------
// Classifiers
// ---------------------------------------------------------------------------
INT GetConversionPaperClass(LPCWSTR pszName) { return FindNamedClass(kConversionNames, pszName); }

INT GetRotatedPaperClass(LPCWSTR pszName) { return FindNamedClass(kRotatedNames, pszName); }

INT GetNamedPaperClass(DWORD dwVersion, LPCWSTR pszName) {
    INT nClass = GetConversionPaperClass(pszName);
    if (nClass < 0 && dwVersion > 3) {
        nClass = GetRotatedPaperClass(pszName);
    }
    return nClass;
}

INT GetPaperClass(LPCWSTR pszName, LONG lWidth, LONG lLength, DWORD dwVersion) {
    INT nClass = ClassifyByName(pszName, dwVersion);
    if (nClass >= 0) {
        return nClass;
    }
    return (InRange(lWidth, 750, 2970) && InRange(lLength, 1480, 4320)) ? PAPERCLASS_CUSTOM : PAPERCLASS_CUSTOMOUTSIDE;
}

INT GetPaperClassDuplex(LPCWSTR pszName, LONG lWidth, LONG lLength, DWORD dwVersion) {
    INT nClass = ClassifyByName(pszName, dwVersion);
    if (nClass >= 0) {
        return nClass;
    }
    return (InRange(lWidth, 1000, 2970) && InRange(lLength, 1480, 4320)) ? PAPERCLASS_CUSTOM : PAPERCLASS_CUSTOMOUTSIDE;
}

INT GetPaperClassForOutput(LPCWSTR pszName, LONG lWidth, LONG lLength, INT nOutput, DWORD dwVersion) {
    INT nClass = ClassifyByName(pszName, dwVersion);
    if (nClass >= 0) {
        return nClass;
    }
    BOOL fInside;
    switch (nOutput) {
    case 1: fInside = InRange(lWidth, 700, 2970) && InRange(lLength, 980, 4320); break;
    case 2: fInside = InRange(lWidth, 700, 2970) && InRange(lLength, 1480, 2970); break;
    default: fInside = TRUE; break;
    }
    return fInside ? PAPERCLASS_CUSTOM : PAPERCLASS_CUSTOMOUTSIDE;
}

// ---------------------------------------------------------------------------
// Index maps
// ---------------------------------------------------------------------------
INT GetSlotIndex(INT nSource) { return MapToIndex(kSlotValues, nSource, 0); }
INT GetOutputIndex(INT nOutput) { return MapToIndex(kOutputValues, nOutput, 0); }
INT GetTrayMediaIndex(INT nType) { return MapToIndex(kTrayMediaValues, nType, 1); }
INT GetAutoMediaIndex(INT nType) { return MapToIndex(kAutoMediaValues, nType, 0); }
INT GetManualMediaIndex(INT nType) { return MapToIndex(kManualMediaValues, nType, 0); }

// ---------------------------------------------------------------------------
// Allowed-tables
// ---------------------------------------------------------------------------
INT IsTrayMediaAllowedForSlot(INT nSource, INT nTrayType) {
    return kTrayMediaForSlot[GetSlotIndex(nSource)][GetTrayMediaIndex(nTrayType)];
}

INT IsAutoMediaAllowedForSlot(INT nSource, INT nAutoType) {
    return kAutoMediaForSlot[GetSlotIndex(nSource)][GetAutoMediaIndex(nAutoType)];
}

INT IsManualMediaAllowedForSlot(INT nSource, INT nManualType) {
    return kManualMediaForSlot[GetSlotIndex(nSource)][GetManualMediaIndex(nManualType)];
}

INT IsOutputAllowedForTrayMedia(INT nTrayType, INT nOutput) {
    return kOutputForTrayMedia[GetTrayMediaIndex(nTrayType)][GetOutputIndex(nOutput)];
}

INT IsOutputAllowedForAutoMedia(INT nAutoType, INT nOutput) {
    return kOutputForAutoMedia[GetAutoMediaIndex(nAutoType)][GetOutputIndex(nOutput)];
}

INT IsOutputAllowedForManualMedia(INT nManualType, INT nOutput) {
    return kOutputForManualMedia[GetManualMediaIndex(nManualType)][GetOutputIndex(nOutput)];
}

INT IsSlotAllowedForPaper(LPCWSTR pszName, LONG lWidth, LONG lLength, INT nSource, DWORD dwVersion) {
    INT nClass = ClampClass(GetPaperClass(pszName, lWidth, lLength, dwVersion));
    return kSlotForPaper[nClass][GetSlotIndex(nSource)];
}

INT IsTrayMediaAllowedForPaper(LPCWSTR pszName, LONG lWidth, LONG lLength, INT nTrayType, DWORD dwVersion) {
    INT nClass = ClampClass(GetPaperClass(pszName, lWidth, lLength, dwVersion));
    return kTrayMediaForPaper[nClass][GetTrayMediaIndex(nTrayType)];
}

INT IsManualMediaAllowedForPaper(LPCWSTR pszName, LONG lWidth, LONG lLength, INT nManualType, DWORD dwVersion) {
    INT nClass = ClampClass(GetPaperClass(pszName, lWidth, lLength, dwVersion));
    return kManualMediaForPaper[nClass][GetManualMediaIndex(nManualType)];
}

INT IsOutputAllowedForPaper(LPCWSTR pszName, LONG lWidth, LONG lLength, INT nOutput, DWORD dwVersion) {
    INT nClass = ClampClass(GetPaperClassForOutput(pszName, lWidth, lLength, nOutput, dwVersion));
    return kOutputForPaper[nClass][GetOutputIndex(nOutput)];
}

INT IsDuplexAllowedForPaper(LPCWSTR pszName, LONG lWidth, LONG lLength, DWORD dwVersion) {
    return kDuplexForPaper[ClampClass(GetPaperClassDuplex(pszName, lWidth, lLength, dwVersion))];
}

INT IsDuplexAllowedForOutput(INT nOutput) { return kDuplexForOutput[GetOutputIndex(nOutput)]; }

// These two have the shapes of the paper tables above with every cell 1.
INT AllowAnyTrayMedia(LPCWSTR, LONG, LONG, INT, DWORD) { return 1; }
INT AllowAnyManualMedia(LPCWSTR, LONG, LONG, INT, DWORD) { return 1; }

// ---------------------------------------------------------------------------
// Forcing rules
// ---------------------------------------------------------------------------
INT ResolveSlotForPaper(LPCWSTR pszName, LONG lWidth, LONG lLength, INT nSource, DWORD dwVersion) {
    INT nClass = ClampClass(GetPaperClass(pszName, lWidth, lLength, dwVersion));
    return kForceSlotForPaper[nClass][GetSlotIndex(nSource)] ? 4 : nSource;
}

INT ResolveTrayMediaForPaper(LPCWSTR pszName, LONG lWidth, LONG lLength, INT nTrayType, DWORD dwVersion) {
    INT nClass = ClampClass(GetPaperClass(pszName, lWidth, lLength, dwVersion));
    return kForceTrayMediaForPaper[nClass][GetTrayMediaIndex(nTrayType)] ? 11 : nTrayType;
}

INT ResolveAutoMediaForPaper(LPCWSTR pszName, LONG lWidth, LONG lLength, INT nAutoType, DWORD dwVersion) {
    INT nClass = ClampClass(GetPaperClass(pszName, lWidth, lLength, dwVersion));
    return kForceAutoMediaForPaper[nClass][GetAutoMediaIndex(nAutoType)] ? 11 : nAutoType;
}

INT ResolveManualMediaForPaper(LPCWSTR pszName, LONG lWidth, LONG lLength, INT nManualType, DWORD dwVersion) {
    INT nClass = ClampClass(GetPaperClass(pszName, lWidth, lLength, dwVersion));
    BYTE bForced = kForceManualMediaForPaper[nClass][GetManualMediaIndex(nManualType)];
    return bForced ? bForced : nManualType;
}

// Set exactly where the output allowed-table refuses the pair.
INT ResolveOutputForPaper(LPCWSTR pszName, LONG lWidth, LONG lLength, INT nOutput, DWORD dwVersion) {
    return IsOutputAllowedForPaper(pszName, lWidth, lLength, nOutput, dwVersion) ? nOutput : 0;
}

INT ResolveOutputForTrayMedia(INT nTrayType, INT nOutput) {
    return kForceOutputForTrayMedia[GetTrayMediaIndex(nTrayType)][GetOutputIndex(nOutput)] ? 0 : nOutput;
}

INT ResolveOutputForAutoMedia(INT nAutoType, INT nOutput) {
    return kForceOutputForAutoMedia[GetAutoMediaIndex(nAutoType)][GetOutputIndex(nOutput)] ? 0 : nOutput;
}

INT ResolveOutputForManualMedia(INT nManualType, INT nOutput) {
    return kForceOutputForManualMedia[GetManualMediaIndex(nManualType)][GetOutputIndex(nOutput)] ? 0 : nOutput;
}

INT ResolveDuplexForTrayMedia(INT nSource, INT nTrayType, INT nDuplex) {
    return kForceDuplexForTrayMedia[GetSlotIndex(nSource)][GetTrayMediaIndex(nTrayType)] ? 1 : nDuplex;
}

INT ResolveDuplexForAutoMedia(INT nSource, INT nAutoType, INT nDuplex) {
    return kForceDuplexForAutoMedia[GetSlotIndex(nSource)][GetAutoMediaIndex(nAutoType)] ? 1 : nDuplex;
}

INT ResolveDuplexForManualMedia(INT nSource, INT nManualType, INT nDuplex) {
    return kForceDuplexForManualMedia[GetSlotIndex(nSource)][GetManualMediaIndex(nManualType)] ? 1 : nDuplex;
}

INT ResolveDuplexForOutput(INT nOutput, INT nDuplex) { return IsDuplexAllowedForOutput(nOutput) ? nDuplex : 1; }

INT ResolveDuplexForPaper(LPCWSTR pszName, LONG lWidth, LONG lLength, INT nDuplex, DWORD dwVersion) {
    return IsDuplexAllowedForPaper(pszName, lWidth, lLength, dwVersion) ? nDuplex : 1;
}
