// Integer trigonometry of turned text: sine and cosine of whole degrees as
// values x 10000 from two 181-entry tables, the arc sine back to degrees,
// Heron's integer square root and the length of a vector.
#include <cmath>

#include "text_output.h"

namespace {

struct TrigTables {
    WORD awSine[181];    // round(|sin d| x 10000), d = 0..180
    WORD awCosine[181];  // round(|cos d| x 10000)
    TrigTables() {
        for (int d = 0; d <= 180; ++d) {
            const double r = d * M_PI / 180.0;
            awSine[d] = static_cast<WORD>(std::lround(std::fabs(std::sin(r)) * 10000.0));
            awCosine[d] = static_cast<WORD>(std::lround(std::fabs(std::cos(r)) * 10000.0));
        }
    }
};

const TrigTables& Tables() {
    static const TrigTables t;
    return t;
}

// Angles outside 0..360 are brought into it.
LONG Wrap(LONG a) {
    if (a >= 0 && a <= 360) return a;
    a %= 360;
    return a < 0 ? a + 360 : a;
}

}  // namespace

LONG SinDegrees(LONG a) {
    a = Wrap(a);
    return a <= 180 ? Tables().awSine[a] : -static_cast<LONG>(Tables().awSine[a - 180]);
}

LONG NegSinDegrees(LONG a) {
    a = Wrap(a);
    return a < 180 ? -static_cast<LONG>(Tables().awSine[a]) : Tables().awSine[a - 180];
}

LONG CosDegrees(LONG a) {
    a = Wrap(a);
    const WORD* c = Tables().awCosine;
    if (a <= 90) return c[a];
    if (a <= 180) return -static_cast<LONG>(c[a]);
    if (a < 270) return -static_cast<LONG>(c[a - 180]);
    return c[a - 180];
}

LONG ArcSinDegrees(LONG v) {
    if (v == 0) return 0;
    const LONG m = v < 0 ? -v : v;
    // The nearest whole degree: the value comes from truncated matrix
    // elements, so it can lie a little above the sine of the true angle.
    LONG d = 1;
    while (d < 90 && Tables().awSine[d] < m) ++d;
    if (d > 1 && m - Tables().awSine[d - 1] < Tables().awSine[d] - m) --d;
    return v > 0 ? d : 360 - d;
}

ULONGLONG IntegerSqrt(ULONGLONG n) {
    if (n == 0) return 0;
    // Heron's iteration from 1; it stops when the estimate repeats or meets
    // the quotient (the two straddle the root by at most one).
    ULONGLONG x = 1;
    for (int i = 0; i < 128; ++i) {
        const ULONGLONG q = n / x;
        const ULONGLONG next = (q + x) / 2;
        if (next == x || next == q) return next;
        x = next;
    }
    return x;
}

LONG GetHypotenuse(LONG a, LONG b) {
    const LONGLONG la = a < 0 ? -static_cast<LONGLONG>(a) : a, lb = b < 0 ? -static_cast<LONGLONG>(b) : b;
    if (la == 0) return static_cast<LONG>(lb);
    if (lb == 0) return static_cast<LONG>(la);
    return static_cast<LONG>(IntegerSqrt(static_cast<ULONGLONG>(la * la + lb * lb)));
}
