// Text jobs through the GDI layer: an installed printer, a vector-mode page
// drawn by the test with the text calls it makes, and the job's bytes through
// the decoder, with helpers that pick out the text commands.
#pragma once

#include <quillctl/spooler.h>

#include <functional>
#include <string>
#include <vector>

#include "page_control.h"
#include "qrix.h"
#include "render_fixture.h"

class TextJobTest : public RenderPrinterTest {
protected:
    void SetUp() override {
        RenderPrinterTest::SetUp();
        ASSERT_TRUE(InstallModel(Model()));
        QuillSpoolerCaptureWrites(TRUE);
    }
    virtual std::string Model() const { return "K4A20"; }
    // Forgets the bytes captured so far.
    void Clear() {
        QuillSpoolerResetSinks();
        QuillSpoolerCaptureWrites(TRUE);
    }

    std::u16string PrinterName() const {
        const std::string m = Model();
        return u"ZEV Quillstream " + std::u16string(m.begin(), m.end()) + u" QRIX";
    }

    // A vector-mode devmode at the resolution, one copy, 1-up.
    DRVDEVMODE VectorDevmode(WORD wDpi = 600) {
        DRVDEVMODE dm = JobDevmode(wDpi, FALSE);
        dm.dm.dmCopies = 1;
        dm.ext.dwFeatures &= ~(DXF_COLLATE | DXF_PRINTBLANKPAGES | DXF_BITMAPMODE);
        dm.ext.wNup = 1;
        return dm;
    }

    // Prints one page per drawing function; FALSE from a function fails the test.
    void PrintPages(const DRVDEVMODE& dm, const std::vector<std::function<void(HDC)>>& pages) {
        HDC hdc = CreateDCW(nullptr, PrinterName().c_str(), nullptr, &dm.dm);
        ASSERT_NE(hdc, nullptr) << "CreateDCW, error " << GetLastError();
        DOCINFOW di = {};
        di.cbSize = sizeof di;
        di.lpszDocName = u"text";
        ASSERT_GT(StartDocW(hdc, &di), 0);
        for (const auto& draw : pages) {
            StartPage(hdc);
            draw(hdc);
            EXPECT_GT(EndPage(hdc), 0);
        }
        EXPECT_GT(EndDoc(hdc), 0);
        DeleteDC(hdc);
    }

    // Text in a font made from its face, height in pixels (negative: em), weight and escapement.
    static BOOL DrawText(HDC hdc, int x, int y, const char16_t* face, int height, const std::u16string& s,
                         int escapement = 0, int weight = FW_NORMAL, BYTE charset = DEFAULT_CHARSET) {
        HFONT f = CreateFontW(height, 0, escapement, escapement, weight, FALSE, FALSE, FALSE, charset,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
        HGDIOBJ old = SelectObject(hdc, f);
        BOOL ok = TextOutW(hdc, x, y, s.data(), static_cast<int>(s.size()));
        SelectObject(hdc, old);
        DeleteObject(f);
        return ok;
    }

    QrixStream Decoded() {
        QrixStream s = QrixDecode(Captured());
        EXPECT_TRUE(s.ok()) << s.ErrorText();
        return s;
    }

    // The commands of the stream as "Name ints" lines from the first command
    // named `from` (for messages and small comparisons).
    static std::string Listing(const QrixStream& s, size_t first = 0, size_t count = 400) {
        std::string out;
        for (size_t i = first; i < s.commands.size() && i < first + count; ++i) {
            const QrixCommand& c = s.commands[i];
            if (c.kind == QrixKind::Pjl) continue;
            out += c.name;
            for (int64_t v : c.ints) out += " " + std::to_string(v);
            if (!c.text.empty() && c.kind == QrixKind::Binary) {
                out += " [";
                for (unsigned char ch : c.text) {
                    char b[4];
                    snprintf(b, sizeof b, "%02X", ch);
                    out += b;
                }
                out += "]";
            }
            out += "\n";
        }
        return out;
    }

    // Every character code the stream prints with resident fonts, in order.
    static std::vector<uint32_t> ResidentCodes(const QrixStream& s) {
        std::vector<uint32_t> out;
        int64_t font = -1;
        for (const QrixCommand& c : s.commands) {
            if (c.Is("SelectSbFont") || c.Is("SelectDbFont")) font = c.Int(0);
            if (font >= 0xF000) continue;  // a download font
            if (c.Is("Char") || c.Is("CharRun") || c.Is("PositionedRun"))
                for (const QrixChar& ch : c.chars) out.push_back(ch.code);
        }
        return out;
    }
};
