// The renderer of decoded QRIX streams: replays the printer state (raster operation,
// brushes, pen, clip, fonts, downloaded glyphs) command by command and draws each
// sheet into an 8-bit gray canvas. Raster images and downloaded glyphs are drawn
// pixel for pixel; vector objects as the commands describe them; resident-font
// characters with outline faces of the same metrics (boxes of their cells
// where no face has the character). Printer coordinates start at
// the printable area's top-left, which lies inside the sheet's edges.
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "qrix.h"
#include "qrix_fonts.h"
#include "render_stroke.h"

uint8_t QrixCanvas::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 255;
    return gray[static_cast<size_t>(y) * width + x];
}

int QrixCanvas::CountInk() const {
    int n = 0;
    for (uint8_t g : gray) n += g < 128;
    return n;
}

namespace {

struct PointF {
    double x, y;
};
using Figure = std::vector<PointF>;

// Ink of a gray operand (level + 16; 16 black, 79 white): 255 is full black.
uint8_t InkOfGray(int64_t operand) {
    int level = static_cast<int>(std::clamp<int64_t>(operand - 16, 0, 63));
    return static_cast<uint8_t>(255 - (level * 255 + 31) / 63);
}

// A printer raster-operation code applied bit by bit to ink values (1 = black):
// bit (P << 2 | S << 1 | D) of the code is the result for those inputs.
uint8_t ApplyRop(uint8_t code, uint8_t p, uint8_t s, uint8_t d) {
    uint8_t out = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(code & (1 << i))) continue;
        uint8_t term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        out |= term;
    }
    return out;
}

// Side bearings of the printer's proportional faces, codes 0x20-0x7F, in
// units of 3.75 % of the single-byte height word.
const signed char kSideBearing[96] = {
    0, 6, 5, 2, 2, 2, 2, 5, 7, 3, 3, 3, 7, 3, 7, 5, 2, 4, 2, 2, 2, 2, 2, 2, 2, 2, 7, 6, 4, 4, 4, 4,
    1, 2, 2, 1, 2, 1, 1, 1, 1, 7, 2, 0, 2, 1, 2, 2, 2, 2, 2, 2, 1, 1, 1, 0, 1, 1, 2, 9, 2, 3, 5, 1,
    6, 2, 2, 2, 1, 2, 4, 1, 3, 8, 4, 2, 7, 1, 3, 3, 2, 2, 5, 3, 5, 2, 3, 2, 3, 3, 3, 8, 6, 2, 0, 0,
};

class Renderer {
public:
    Renderer(const QrixStream& s, const QrixRenderOptions& o) : s_(s), o_(o) {}

    void Run(const std::function<bool(const QrixSheet&, const QrixCanvas&)>& onSheet) {
        std::vector<QrixSheet> sheets = QrixSheets(s_);
        size_t next = 0;
        bool open = false;
        for (size_t i = 0; i < s_.commands.size(); ++i) {
            if (!open && next < sheets.size() && i == sheets[next].first) {
                NewCanvas(sheets[next]);
                open = true;
            }
            Apply(s_.commands[i], open);
            if (open && i + 1 == sheets[next].end) {
                open = false;
                if (!onSheet(sheets[next], canvas_)) return;
                ++next;
            }
        }
        // Sheets that hold no commands (cannot happen for QrixSheets' cuts) are skipped.
    }

private:
    // ---- canvas and pixels -------------------------------------------------

    void NewCanvas(const QrixSheet& sh) {
        int w = o_.canvasWidth, h = o_.canvasHeight;
        ox_ = oy_ = 0;
        if (!w || !h) {
            int dpi = sh.dpi > 0 ? sh.dpi : o_.defaultDpi;
            w = sh.widthDots, h = sh.heightDots;
            if (!w || !h) {
                w = static_cast<int>((2100LL * dpi + 127) / 254);
                h = static_cast<int>((2970LL * dpi + 127) / 254);
            }
            QrixPrinterOrigin(sh.paper.orientation, dpi, &ox_, &oy_);
        }
        // The largest sheet (A3 at 1200 dpi) has 278 million pixels; larger claims are cut.
        w = std::clamp(w, 1, 30000);
        h = std::clamp(h, 1, 30000);
        if (static_cast<int64_t>(w) * h > 300000000) h = static_cast<int>(300000000 / w);
        canvas_.width = w;
        canvas_.height = h;
        canvas_.originX = ox_;
        canvas_.originY = oy_;
        canvas_.gray.assign(static_cast<size_t>(w) * h, 255);
        clipPath_.clear();
        if (!clipSet_) clip_ = {0, 0, w, h};
    }

    bool InClip(int x, int y) const {
        if (x < clip_.x0 || y < clip_.y0 || x >= clip_.x1 || y >= clip_.y1) return false;
        if (!clipPath_.empty()) {
            size_t i = static_cast<size_t>(y - clipBox_.y0) * (clipBox_.x1 - clipBox_.x0) + (x - clipBox_.x0);
            if (x < clipBox_.x0 || y < clipBox_.y0 || x >= clipBox_.x1 || y >= clipBox_.y1 || !clipPath_[i])
                return false;
        }
        return true;
    }

    // One pixel at printer position (x, y): ink p of the brush or pen, s the
    // source bit, code the raster operation for it.
    void Put(int x, int y, uint8_t code, uint8_t p, bool s) {
        if (!InClip(x, y)) return;
        const int cx = x + ox_, cy = y + oy_;
        if (x < 0 || y < 0 || cx >= canvas_.width || cy >= canvas_.height) return;
        uint8_t& g = canvas_.gray[static_cast<size_t>(cy) * canvas_.width + cx];
        uint8_t d = static_cast<uint8_t>(255 - g);
        g = static_cast<uint8_t>(255 - ApplyRop(code, p, s ? 0xFF : 0x00, d));
    }

    // ---- brushes -----------------------------------------------------------

    enum class BrushKind { Solid, Hatch, Pattern };

    // The brush's ink at a pixel and the raster operation that applies there.
    void BrushAt(int x, int y, uint8_t* ink, uint8_t* code) const {
        uint8_t fg = ropKnown_ ? ropFg_ : 0xF0, bg = ropKnown_ ? ropBg_ : 0xF0;
        if (brush_ == BrushKind::Pattern) {
            const int n = pattern24On_ ? 24 : 8, px = ((x % n) + n) % n, py = ((y % n) + n) % n;
            bool set = pattern24On_ ? (pattern24_[3 * py + px / 8] & (0x80 >> (px % 8)))
                                    : (pattern_[py] & (0x80 >> px));
            *ink = InkOfGray(set ? patSetGray_ : patClearGray_);
            *code = set ? patSetRop_ : patClearRop_;
            return;
        }
        if (brush_ == BrushKind::Hatch) {
            int mx = ((x % 8) + 8) % 8, my = ((y % 8) + 8) % 8;
            bool h = my == 0, v = mx == 0, f = mx == my, b = mx == (8 - my) % 8;
            int style = hatchKind_ - 2;
            bool line = style == 0 ? h : style == 1 ? v : style == 2 ? f : style == 3 ? b : style == 4 ? (h || v) : (f || b);
            *ink = InkOfGray(line ? hatchFg_ : hatchBg_);
            *code = line ? fg : bg;
            return;
        }
        *ink = InkOfGray(brushGray_);
        *code = fg;
    }

    void FillSpan(int y, int x0, int x1) {
        // A solid brush of gray operand 0 (below black's 16) is the empty
        // brush of outlines: a filled and outlined figure shows its outline only.
        if (brush_ == BrushKind::Solid && brushGray_ < 16) return;
        x0 = std::max(x0, 0);
        x1 = std::min(x1, canvas_.width);
        for (int x = x0; x < x1; ++x) {
            uint8_t ink, code;
            BrushAt(x, y, &ink, &code);
            Put(x, y, code, ink, true);
        }
    }

    void FillBox(int x0, int y0, int x1, int y1) {
        for (int y = std::max(y0, 0); y < std::min(y1, canvas_.height); ++y) FillSpan(y, x0, x1);
    }

    // Scan-line fill of figures (closed implicitly) with the winding or alternate rule.
    template <class Span>
    static void ScanFigures(const std::vector<Figure>& figs, bool winding, int height, Span span) {
        double ymin = 1e18, ymax = -1e18;
        for (const Figure& f : figs)
            for (const PointF& p : f) ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
        if (ymin > ymax) return;
        int y0 = static_cast<int>(std::clamp(std::floor(ymin), 0.0, static_cast<double>(height)));
        int y1 = static_cast<int>(std::clamp(std::ceil(ymax) + 1, 0.0, static_cast<double>(height)));
        std::vector<std::pair<double, int>> xs;
        for (int y = y0; y < y1; ++y) {
            double cy = y + 0.5;
            xs.clear();
            for (const Figure& f : figs) {
                for (size_t i = 0; i < f.size(); ++i) {
                    PointF a = f[i], b = f[(i + 1) % f.size()];
                    if ((a.y <= cy) == (b.y <= cy)) continue;
                    double x = a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y);
                    xs.push_back({x, b.y > a.y ? 1 : -1});
                }
            }
            std::sort(xs.begin(), xs.end());
            int wind = 0;
            for (size_t i = 0; i + 1 < xs.size(); ++i) {
                wind = winding ? wind + xs[i].second : wind ^ 1;
                if (wind != 0) {
                    int a = static_cast<int>(std::lround(xs[i].first)), b = static_cast<int>(std::lround(xs[i + 1].first));
                    if (b > a) span(y, a, b);
                }
            }
        }
    }

    void FillFigures(const std::vector<Figure>& figs, bool winding) {
        ScanFigures(figs, winding, canvas_.height, [&](int y, int a, int b) { FillSpan(y, a, b); });
    }

    // ---- strokes -----------------------------------------------------------

    void PenPixel(int x, int y) { Put(x, y, ropKnown_ ? ropFg_ : 0xF0, InkOfGray(penGray_), true); }

    // Cuts the segment to the box (Liang-Barsky); false when nothing is left.
    static bool ClipSegment(PointF* a, PointF* b, double x0, double y0, double x1, double y1) {
        double t0 = 0, t1 = 1, dx = b->x - a->x, dy = b->y - a->y;
        const double p[4] = {-dx, dx, -dy, dy}, q[4] = {a->x - x0, x1 - a->x, a->y - y0, y1 - a->y};
        for (int i = 0; i < 4; ++i) {
            if (p[i] == 0) {
                if (q[i] < 0) return false;
                continue;
            }
            double t = q[i] / p[i];
            if (p[i] < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
            if (t0 > t1) return false;
        }
        PointF na{a->x + t0 * dx, a->y + t0 * dy}, nb{a->x + t1 * dx, a->y + t1 * dy};
        *a = na;
        *b = nb;
        return true;
    }

    // A stroke of the current line width: one-dot lines step pixel by pixel, wider
    // ones are filled as the band around the segment with square ends.
    void StrokeLine(PointF a, PointF b) {
        int w = std::max(1, lineWidth_);
        double m = w + 2.0;
        if (!ClipSegment(&a, &b, -m, -m, canvas_.width + m, canvas_.height + m)) return;
        if (w > 1) {
            double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy), h = w / 2.0;
            double ux = len > 0 ? dx / len : 1, uy = len > 0 ? dy / len : 0;
            PointF s{a.x - ux * h, a.y - uy * h}, e{b.x + ux * h, b.y + uy * h};
            Figure band{{s.x - uy * h, s.y + ux * h}, {e.x - uy * h, e.y + ux * h}, {e.x + uy * h, e.y - ux * h},
                        {s.x + uy * h, s.y - ux * h}};
            ScanFigures({band}, true, canvas_.height, [&](int y, int x0, int x1) {
                for (int x = std::max(x0, 0); x < std::min(x1, canvas_.width); ++x) PenPixel(x, y);
            });
            return;
        }
        int x0 = static_cast<int>(std::lround(a.x)), y0 = static_cast<int>(std::lround(a.y));
        int x1 = static_cast<int>(std::lround(b.x)), y1 = static_cast<int>(std::lround(b.y));
        int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            PenPixel(x0, y0);
            if (x0 == x1 && y0 == y1) break;
            int e2 = 2 * err;
            if (e2 >= dy) err += dy, x0 += sx;
            if (e2 <= dx) err += dx, y0 += sy;
        }
    }

    // The pen of strokes as the printer holds it: width, join and cap, and
    // the dash pattern of styled and alternate lines.
    QrixPen Pen() const {
        QrixPen pen;
        pen.width = std::max(1, lineWidth_);
        pen.join = join_;
        pen.cap = cap_;
        pen.miterLimit = miterLimit_;
        if (lineStyle_ == 1) pen.dashes = {1, 1};
        if (lineStyle_ == 0x10) {
            pen.dashes = dashes_;
            pen.phase = dashPhase_;
        }
        return pen;
    }

    void StrokeFigures(const std::vector<Figure>& figs, bool closed) {
        const QrixPen pen = Pen();
        for (const Figure& f : figs) {
            std::vector<QrixPointF> pts;
            for (const PointF& p : f) pts.push_back({p.x, p.y});
            QrixStrokeSpans(pts, closed, pen, canvas_.width, canvas_.height, [&](int y, int x0, int x1) {
                for (int x = x0; x < x1; ++x) PenPixel(x, y);
            });
        }
    }

    static void AddCubic(Figure* f, PointF p0, PointF p1, PointF p2, PointF p3) {
        for (int i = 1; i <= 16; ++i) {
            double t = i / 16.0, u = 1 - t;
            f->push_back({u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                          u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
        }
    }

    // Positions far off the canvas are held at a distance where sums cannot overflow.
    static int Fit(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -(1 << 30), 1 << 30)); }

    static PointF F(QrixPoint p) { return {static_cast<double>(p.x), static_cast<double>(p.y)}; }

    static std::vector<Figure> Figures(const QrixCommand& c) {
        std::vector<Figure> figs;
        for (const QrixSubpath& sp : c.subpaths) {
            Figure f;
            if (sp.points.empty()) continue;
            f.push_back(F(sp.points[0]));
            if (sp.kind == 1) {
                for (size_t i = 1; i + 2 < sp.points.size(); i += 3)
                    AddCubic(&f, f.back(), F(sp.points[i]), F(sp.points[i + 1]), F(sp.points[i + 2]));
            } else {
                for (size_t i = 1; i < sp.points.size(); ++i) f.push_back(F(sp.points[i]));
            }
            figs.push_back(std::move(f));
        }
        return figs;
    }

    // ---- images and glyphs -------------------------------------------------

    // Draws a bitmap with its top-left at (x, y) scaled to dw x dh; fg/bg codes for
    // its 1 and 0 pixels, ink p of the brush (or text gray).
    void DrawBitmap(const QrixBitmap& bm, int x, int y, int dw, int dh, uint8_t fg, uint8_t bg, uint8_t p) {
        if (bm.width <= 0 || bm.height <= 0 || dw <= 0 || dh <= 0) return;
        // Only the part that lands on the canvas is walked.
        int ty0 = std::max(0, -y), ty1 = std::min(dh, canvas_.height - y);
        int tx0 = std::max(0, -x), tx1 = std::min(dw, canvas_.width - x);
        for (int ty = ty0; ty < ty1; ++ty) {
            int py = y + ty;
            int sy = static_cast<int>(static_cast<int64_t>(ty) * bm.height / dh);
            for (int tx = tx0; tx < tx1; ++tx) {
                int px = x + tx;
                int sx = static_cast<int>(static_cast<int64_t>(tx) * bm.width / dw);
                bool on = bm.Get(sx, sy);
                Put(px, py, on ? fg : bg, p, on);
            }
        }
    }

    // The outline of a character cell in the text gray: the advance along the text
    // angle, the cell height across it, from the character origin.
    void DrawCharBox(PointF o, double adv, double height, double angle) {
        double r = angle * M_PI / 180.0;
        PointF dir{std::cos(r), -std::sin(r)}, down{std::sin(r), std::cos(r)};
        PointF a = o, b{o.x + dir.x * adv, o.y + dir.y * adv};
        PointF c{b.x + down.x * height, b.y + down.y * height}, d{o.x + down.x * height, o.y + down.y * height};
        int save = lineWidth_;
        uint8_t saveGray = penGray_;
        bool saveKnown = ropKnown_;
        uint8_t saveFg = ropFg_;
        lineWidth_ = 1;
        ropKnown_ = true;
        ropFg_ = 0xF0;
        penGray_ = textGray_;
        StrokeLine(a, b);
        StrokeLine(b, c);
        StrokeLine(c, d);
        StrokeLine(d, a);
        lineWidth_ = save;
        penGray_ = saveGray;
        ropKnown_ = saveKnown;
        ropFg_ = saveFg;
    }

    // A resident-font character with its outline face; false when none has it.
    // The printer's character origin lies above the baseline: by 0.85 of the
    // single-byte height word (an em is 1.25 of it) and by 0.88 of the em of
    // the double-byte fonts.
    bool DrawResident(PointF pos, uint32_t code, double angle) {
        QrixResidentFont f;
        f.doubleByte = codeWidth_ == 2;
        f.fontWord = f.doubleByte ? dbFont_ : sbFont_;
        f.bold = attr_ & 0x1;
        f.italic = attr_ & 0x2;
        const bool vertical = f.doubleByte && (attr_ & 0x8000);
        double em, drop;
        if (f.doubleByte) {
            em = vertical ? dbWidth_ : dbHeight_;
            drop = 0.88 * em;
        } else {
            em = sbHeight_ * 1.25;
            drop = 0.85 * sbHeight_;
        }
        double glyphAngle = angle;
        // Set in a column, full-width characters stand upright against the line.
        if (vertical && code >= 0x100) glyphAngle += 90;
        const double r = angle * M_PI / 180.0;
        PointF base{pos.x + std::sin(r) * drop, pos.y + std::cos(r) * drop};
        // A character wholly off the canvas has nothing to draw.
        if (base.x < -2 * em || base.y < -2 * em || base.x > canvas_.width + 2 * em ||
            base.y > canvas_.height + 2 * em)
            return true;
        // Glyphs are made once per font, size, angle and code.
        const GlyphKey key{f.fontWord, f.doubleByte, attr_ & 0x3, code, static_cast<int>(std::lround(em * 4)),
                           static_cast<int>(std::lround(glyphAngle * 16))};
        auto it = glyphs_.find(key);
        if (it == glyphs_.end()) {
            QrixGlyphImage made;
            if (!QrixResidentGlyph(f, code, em, glyphAngle, &made)) made.width = -1;
            if (glyphs_.size() > 4096) glyphs_.clear();
            it = glyphs_.emplace(key, std::move(made)).first;
        }
        const QrixGlyphImage& g = it->second;
        if (g.width < 0) return false;
        // The printer's proportional faces (Helv 0x30, TmsRmn 0x00) set a glyph
        // right of its origin by the glyph's side bearing, which the driver
        // takes off the origin: put it back along the baseline.
        if (!f.doubleByte && (f.fontWord == 0x30 || f.fontWord == 0x00) && code >= 0x20 && code < 0x80) {
            const double bearing = 0.0375 * kSideBearing[code - 0x20] * sbHeight_;
            base.x += std::cos(r) * bearing;
            base.y -= std::sin(r) * bearing;
        }
        const int bx = Fit(std::llround(base.x)) + g.left, by = Fit(std::llround(base.y)) + g.top;
        const uint8_t code8 = ropKnown_ ? ropFg_ : 0xF0, ink = InkOfGray(textGray_);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                if (g.ink[static_cast<size_t>(y) * g.width + x]) Put(bx + x, by + y, code8, ink, true);
        return true;
    }

    void Characters(const QrixCommand& c, bool draw) {
        if (!c.penValid) return;
        PointF pos = F(c.pen);
        bool download = font_ >= 0 && downloaded_.count(static_cast<uint16_t>(font_));
        double angle = textAngle_;
        for (const QrixChar& ch : c.chars) {
            double adv;
            double height;
            if (codeWidth_ == 2) {
                bool full = ch.code >= 0x100;
                adv = full ? dbWidth_ : dbWidth_ / 2.0;
                height = dbHeight_;
            } else {
                adv = sbWidth_;
                height = sbHeight_;
            }
            const bool space = ch.code == 0x20 || (codeWidth_ == 2 && ch.code == 0x8140);
            if (download) {
                const std::vector<QrixBitmap>& g = downloaded_[static_cast<uint16_t>(font_)];
                if (draw && ch.code < g.size()) {
                    const QrixBitmap& bm = g[ch.code];
                    DrawBitmap(bm, Fit(std::llround(pos.x)), Fit(std::llround(pos.y)), bm.width, bm.height, 0xC0, 0xAA,
                               InkOfGray(textGray_));
                    adv = bm.width;
                }
            } else if (draw && !space) {
                if (!(o_.residentGlyphs && DrawResident(pos, ch.code, angle)) && o_.textBoxes)
                    DrawCharBox(pos, adv, height, angle);
            }
            double r = angle * M_PI / 180.0;
            pos.x += std::cos(r) * adv + ch.dx;
            pos.y += -std::sin(r) * adv + ch.dy;
        }
    }

    // ---- mnemonic paths ----------------------------------------------------

    void Mnemonic(const QrixCommand& c, bool draw) {
        if (!c.error.empty()) return;
        const std::string& n = c.name;
        if (n == "NP") {
            path_.clear();
        } else if (n == "MA") {
            path_.push_back({F(c.points[0])});
        } else if (n == "PR") {
            if (path_.empty() && c.penValid) path_.push_back({F(c.pen)});
            for (const QrixPoint& p : c.points) path_.back().push_back(F(p));
        } else if (n == "BR") {
            if (path_.empty() && c.penValid) path_.push_back({F(c.pen)});
            if (path_.empty()) return;
            for (size_t i = 0; i + 2 < c.points.size(); i += 3)
                AddCubic(&path_.back(), path_.back().back(), F(c.points[i]), F(c.points[i + 1]), F(c.points[i + 2]));
        } else if (n == "CP") {
            if (!path_.empty() && path_.back().size() > 1) path_.back().push_back(path_.back().front());
        } else if (n == "ST") {
            if (draw) StrokeFigures(path_, false);
        } else if (n == "FL" || n == "EF") {
            if (draw) FillFigures(path_, n == "FL");
        }
    }

    // ---- the command walk --------------------------------------------------

    struct Box {
        int x0, y0, x1, y1;
    };

    void SetClipPath(const QrixCommand& c) {
        std::vector<Figure> figs = Figures(c);
        double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
        for (const Figure& f : figs)
            for (const PointF& p : f) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        clip_ = {0, 0, canvas_.width, canvas_.height};
        clipSet_ = true;
        if (figs.empty()) return;
        clipBox_ = {std::max(0, Fit(static_cast<int64_t>(std::floor(x0)))),
                    std::max(0, Fit(static_cast<int64_t>(std::floor(y0)))),
                    std::min(canvas_.width, Fit(static_cast<int64_t>(std::ceil(x1)) + 1)),
                    std::min(canvas_.height, Fit(static_cast<int64_t>(std::ceil(y1)) + 1))};
        if (clipBox_.x1 <= clipBox_.x0 || clipBox_.y1 <= clipBox_.y0) {
            clip_ = {0, 0, 0, 0};
            return;
        }
        clipPath_.assign(static_cast<size_t>(clipBox_.x1 - clipBox_.x0) * (clipBox_.y1 - clipBox_.y0), 0);
        int bw = clipBox_.x1 - clipBox_.x0;
        ScanFigures(figs, true, canvas_.height, [&](int y, int a, int b) {
            if (y < clipBox_.y0 || y >= clipBox_.y1) return;
            for (int x = std::max(a, clipBox_.x0); x < std::min(b, clipBox_.x1); ++x)
                clipPath_[static_cast<size_t>(y - clipBox_.y0) * bw + (x - clipBox_.x0)] = 1;
        });
    }

    void Apply(const QrixCommand& c, bool draw) {
        if (c.kind == QrixKind::Mnemonic) return Mnemonic(c, draw);
        if (c.kind == QrixKind::Fs && c.name == "Resolution" && c.Int(0) > 0) dpi_ = static_cast<int>(c.Int(0));
        if (c.kind != QrixKind::Binary || !c.error.empty()) return;
        const std::string& n = c.name;
        if (n == "RasterOp") {
            ropFg_ = static_cast<uint8_t>(c.ints[0]);
            ropBg_ = static_cast<uint8_t>(c.ints[1]);
            ropKnown_ = true;
        } else if (n == "SolidBrush") {
            brush_ = BrushKind::Solid;
            brushGray_ = static_cast<uint8_t>(c.ints[0]);
        } else if (n == "HatchBrush") {
            brush_ = BrushKind::Hatch;
            hatchKind_ = static_cast<int>(c.ints[0]);
            hatchFg_ = static_cast<uint8_t>(c.ints[1]);
            hatchBg_ = static_cast<uint8_t>(c.ints[2]);
        } else if (n == "DefinePattern") {
            if (c.bytes.size() == sizeof pattern24_)
                std::copy(c.bytes.begin(), c.bytes.end(), pattern24_);
            else if (c.bytes.size() == sizeof pattern_)
                std::copy(c.bytes.begin(), c.bytes.end(), pattern_);
        } else if (n == "SelectPattern") {
            brush_ = BrushKind::Pattern;
            pattern24On_ = c.Int(0) == 1;
        } else if (n == "PatternSetGray") {
            patSetRop_ = static_cast<uint8_t>(c.ints[0]);
            patSetGray_ = static_cast<uint8_t>(c.ints[1]);
        } else if (n == "PatternClearGray") {
            patClearRop_ = static_cast<uint8_t>(c.ints[0]);
            patClearGray_ = static_cast<uint8_t>(c.ints[1]);
        } else if (n == "PenGray") {
            penGray_ = static_cast<uint8_t>(c.ints[0]);
        } else if (n == "LineWidth") {
            lineWidth_ = static_cast<int>(c.ints[0]);
        } else if (n == "JoinCap") {
            const int j = static_cast<int>(c.ints[0]);
            join_ = std::min(j & 0x0F, 2);
            cap_ = std::min((j >> 4) & 0x0F, 2);
            // The miter code is the limit over two; 0 leaves the default.
            if (c.ints[1] > 0) miterLimit_ = 2.0 * static_cast<double>(c.ints[1]);
        } else if (n == "LineStyle") {
            lineStyle_ = static_cast<int>(c.ints[0]);
            dashPhase_ = static_cast<int>(c.ints[2]);
        } else if (n == "DashPattern") {
            dashes_.clear();
            for (int64_t v : c.ints) dashes_.push_back(static_cast<int>(std::clamp<int64_t>(v, 1, 1 << 20)));
        } else if (n == "ClipRect") {
            if (!c.penValid) return;
            clip_ = {Fit(c.pen.x), Fit(c.pen.y), Fit(int64_t(c.pen.x) + c.ints[1]), Fit(int64_t(c.pen.y) + c.ints[0])};
            clipSet_ = true;
            clipPath_.clear();
        } else if (n == "ClipPath") {
            SetClipPath(c);
        } else if (n == "FillRect" || n == "FillOutlineRect") {
            if (!draw) return;
            int h = static_cast<int>(c.ints[0]), w = static_cast<int>(c.ints[1]);
            int x = static_cast<int>(c.ints[2]), y = static_cast<int>(c.ints[3]);
            FillBox(x, y, x + w, y + h);
            if (n == "FillOutlineRect") {
                Figure f{{double(x), double(y)}, {double(x + w - 1), double(y)}, {double(x + w - 1), double(y + h - 1)},
                         {double(x), double(y + h - 1)}};
                StrokeFigures({f}, true);
            }
        } else if (n == "Polyline") {
            if (draw) StrokeFigures(Figures(c), false);
        } else if (n == "FillPolygon" || n == "FillOutlinePolygon") {
            if (!draw) return;
            std::vector<Figure> figs = Figures(c);
            FillFigures(figs, c.ints[0] & 1);
            if (n == "FillOutlinePolygon") StrokeFigures(figs, true);
        } else if (n == "Path") {
            if (!draw) return;
            std::vector<Figure> figs = Figures(c);
            int mode = static_cast<int>(c.ints[0]);
            if (mode == 0x00 || mode == 0x10) {
                StrokeFigures(figs, mode == 0x10);
            } else {
                FillFigures(figs, mode & 0x10);
                if (mode & 0x01) StrokeFigures(figs, true);
            }
        } else if (n == "ResetDownload") {
            downloaded_.clear();
        } else if (n == "TextGray") {
            textGray_ = static_cast<uint8_t>(c.ints[0]);
        } else if (n == "SbCharHeight") {
            sbHeight_ = static_cast<int>(c.ints[0]);
        } else if (n == "SbCharWidth") {
            sbWidth_ = static_cast<int>(c.ints[0]);
        } else if (n == "DbCharHeight") {
            dbHeight_ = static_cast<int>(c.ints[0]);
        } else if (n == "DbCharWidth") {
            dbWidth_ = static_cast<int>(c.ints[0]);
        } else if (n == "TextAngle") {
            textAngle_ = static_cast<int>(c.ints[0]);
        } else if (n == "SelectSbFont") {
            font_ = -1;  // resident single-byte fonts only
            sbFont_ = static_cast<int>(c.ints[0]);
            codeWidth_ = 1;
        } else if (n == "SelectDbFont") {
            font_ = static_cast<int>(c.ints[0]);
            dbFont_ = static_cast<int>(c.ints[0]);
            codeWidth_ = 2;
        } else if (n == "CharAttributes") {
            attr_ = static_cast<int>(c.ints[0]);
        } else if (n == "DefineGlyph") {
            std::vector<QrixBitmap>& g = downloaded_[static_cast<uint16_t>(c.ints[0])];
            if (c.opcode == 0xC0) g.clear();
            QrixBitmap bm = c.bitmap;
            bm.width = static_cast<int>(c.ints[1]);  // the glyph's own width within its columns
            g.push_back(bm);
        } else if (n == "Char" || n == "CharRun" || n == "PositionedRun") {
            Characters(c, draw);
        } else if (n == "Image") {
            if (!draw || !c.hasBitmap || !c.penValid) return;
            uint8_t fg = ropKnown_ ? ropFg_ : 0xEE, bg = ropKnown_ ? ropBg_ : 0xEE;
            uint8_t ink;
            uint8_t code;
            BrushAt(0, 0, &ink, &code);
            // A glyph sent as an image goes out in the text state (the text
            // pair C0 AA and the text gray), as a downloaded glyph does, and
            // prints in the text gray like one.
            if (ropKnown_ && ropFg_ == 0xC0 && ropBg_ == 0xAA) ink = InkOfGray(textGray_);
            DrawBitmap(c.bitmap, Fit(c.pen.x), Fit(c.pen.y), static_cast<int>(c.ints[3]), static_cast<int>(c.ints[4]), fg,
                       bg, ink);
        }
    }

    const QrixStream& s_;
    QrixRenderOptions o_;
    QrixCanvas canvas_;
    int ox_ = 0, oy_ = 0;  // the printer's origin on the canvas
    int dpi_ = 0;
    bool ropKnown_ = false;
    uint8_t ropFg_ = 0xF0, ropBg_ = 0xF0;
    BrushKind brush_ = BrushKind::Solid;
    uint8_t brushGray_ = 16;
    int hatchKind_ = 2;
    uint8_t hatchFg_ = 16, hatchBg_ = 79;
    uint8_t pattern_[8] = {};
    uint8_t pattern24_[72] = {};  // 24 rows of 3 bytes
    bool pattern24On_ = false;    // the 24 x 24 pattern is selected
    uint8_t patSetRop_ = 0xF0, patClearRop_ = 0xF0, patSetGray_ = 16, patClearGray_ = 79;
    uint8_t penGray_ = 16;
    int lineWidth_ = 1;
    int join_ = 0, cap_ = 0;
    double miterLimit_ = 10;
    int lineStyle_ = 0;
    std::vector<int> dashes_;
    int dashPhase_ = 0;
    Box clip_{0, 0, 0, 0};
    bool clipSet_ = false;
    Box clipBox_{0, 0, 0, 0};
    std::vector<uint8_t> clipPath_;
    uint8_t textGray_ = 16;
    int sbHeight_ = 0, sbWidth_ = 0, dbHeight_ = 0, dbWidth_ = 0, textAngle_ = 0;
    int font_ = -1;
    int sbFont_ = 0x20, dbFont_ = 0x0310, attr_ = 0;
    int codeWidth_ = 1;
    std::map<uint16_t, std::vector<QrixBitmap>> downloaded_;
    using GlyphKey = std::tuple<int, bool, int, uint32_t, int, int>;  // font, kind, style, code, em x 4, angle x 16
    std::map<GlyphKey, QrixGlyphImage> glyphs_;
    std::vector<Figure> path_;
};

}  // namespace

void QrixRender(const QrixStream& s, const QrixRenderOptions& options,
                const std::function<bool(const QrixSheet&, const QrixCanvas&)>& onSheet) {
    Renderer(s, options).Run(onSheet);
}

QrixCanvas QrixRenderSheet(const QrixStream& s, int sheetIndex, const QrixRenderOptions& options) {
    QrixCanvas out;
    QrixRender(s, options, [&](const QrixSheet& sh, const QrixCanvas& c) {
        if (sh.index != sheetIndex) return true;
        out = c;
        return false;
    });
    return out;
}

void QrixPrinterOrigin(char orientation, int dpi, int* x, int* y) {
    // 1/6 inch (4233 micrometres) from the left and top edges; a landscape
    // sheet keeps 5 mm at its top. Rounded up to the printer's 1/240-inch grid
    // and then to dots, as the driver rounds its printable area.
    // 200 and 300 dpi are halves of 400 and 600.
    auto up = [](int64_t a, int64_t b, int64_t c) { return (a * b + c - 1) / c; };
    auto dots = [&](int64_t microns) {
        int64_t u = up(microns, 240, 25400);
        if (dpi == 200 || dpi == 300) return static_cast<int>(up(u, 2 * dpi, 240) / 2);
        return static_cast<int>(up(u, dpi > 0 ? dpi : 0, 240));
    };
    *x = dots(4233);
    *y = dots(orientation == kQrixLandscape ? 5000 : 4233);
}
