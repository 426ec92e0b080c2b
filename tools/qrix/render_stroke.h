// The renderer's stroker: the dots a pen of the printer's width, join, cap and
// dash pattern covers along a figure, handed out as merged row spans so that
// each dot is painted once whatever the raster operation.
#pragma once

#include <functional>
#include <vector>

struct QrixPointF {
    double x, y;  // dot (x, y) covers [x, x + 1) x [y, y + 1)
};

struct QrixPen {
    int width = 1;            // dots; 1 draws the one-dot line
    int join = 0;             // 0 round, 1 bevel, 2 miter
    int cap = 0;              // 0 round, 1 square, 2 butt
    double miterLimit = 10;   // miter length over line width beyond which a miter is bevelled
    std::vector<int> dashes;  // dash and gap lengths in dots; empty: solid
    int phase = 0;            // dots into the dash pattern at the start of each figure
};

// Calls span(y, x0, x1) for the dots [x0, x1) of row y that the stroke of the
// figure covers, rows from top to bottom, within the width x height canvas.
void QrixStrokeSpans(const std::vector<QrixPointF>& figure, bool closed, const QrixPen& pen, int width, int height,
                     const std::function<void(int, int, int)>& span);
