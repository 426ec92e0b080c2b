// The rendering module's test printer (see render_fixture.h).
#include "render_fixture.h"

#include <quillctl/spooler.h>

#include <cstring>

#include "spool_stream.h"

// Sets up and takes down what the rendering tests print with: the driver module, a captured
// spooler job, PDEVs and GDI pages. Loading the module publishes its handle in the global
// g_hRenderModule, and teardown clears that global before FreeLibrary, so it does not outlive the
// module. Jobs switch capturing on first; Captured and WriteSizes then read the spooler's record,
// and a GDI page is cut out of it by the byte count taken before StartDocW.
void RenderPrinterTest::TearDown() {
    QuillSpoolerResetSinks();
    g_hRenderModule = nullptr;
    if (m_hDriverModule != nullptr) {
        FreeLibrary(m_hDriverModule);
        m_hDriverModule = nullptr;
    }
    DevmodePrinterTest::TearDown();
}

::testing::AssertionResult RenderPrinterTest::InstallRenderModel(const std::string& model) {
    ::testing::AssertionResult installed = InstallModel(model);
    if (!installed) return installed;
    return LoadRenderModule();
}

::testing::AssertionResult RenderPrinterTest::LoadRenderModule() {
    std::u16string path = DriverDirW() + u"\\qv7TK4d.dll";
    m_hDriverModule = LoadLibraryW(path.c_str());
    if (m_hDriverModule == nullptr) {
        return ::testing::AssertionFailure()
               << "LoadLibraryW of the installed rendering module failed, error " << GetLastError();
    }
    g_hRenderModule = m_hDriverModule;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult RenderPrinterTest::StartJob() {
    QuillSpoolerCaptureWrites(TRUE);
    std::u16string doc = u"render test";
    DOC_INFO_1W di = {doc.data(), nullptr, nullptr};
    if (StartDocPrinterW(m_hPrinter, 1, reinterpret_cast<LPBYTE>(&di)) == 0) {
        return ::testing::AssertionFailure() << "StartDocPrinterW failed, error " << GetLastError();
    }
    return ::testing::AssertionSuccess();
}

std::vector<BYTE> RenderPrinterTest::Captured() const {
    size_t cb = 0;
    const unsigned char* pb = QuillSpoolerCapturedBytes(&cb);
    return std::vector<BYTE>(pb, pb + cb);
}

std::vector<DWORD> RenderPrinterTest::WriteSizes() const {
    std::vector<DWORD> sizes;
    for (size_t i = 0; i < QuillSpoolerWriteCount(); ++i) sizes.push_back(QuillSpoolerWriteSize(i));
    return sizes;
}

PDEV* RenderPrinterTest::EnablePdev(const DEVMODEW* pdm) {
    // Cleared first, so a field the driver leaves alone reads as zero and not as the value of an
    // earlier call.
    m_gi = GDIINFO{};
    m_di = DEVINFO{};
    std::u16string device = u"ZEV Quillstream";
    return reinterpret_cast<PDEV*>(DrvEnablePDEV(const_cast<DEVMODEW*>(pdm), nullptr, 0, nullptr, sizeof m_gi,
                                                 reinterpret_cast<ULONG*>(&m_gi), sizeof m_di, &m_di, nullptr,
                                                 device.data(), m_hPrinter));
}

DRVDEVMODE RenderPrinterTest::JobDevmode(WORD wResolution, BOOL bBanding) {
    DRVDEVMODE dm = Defaults();
    dm.dm.dmPrintQuality = static_cast<SHORT>(wResolution);
    dm.dm.dmYResolution = static_cast<SHORT>(wResolution);
    if (bBanding) {
        dm.ext.dwFeatures |= DXF_BITMAPMODE;
    } else {
        dm.ext.dwFeatures &= ~DXF_BITMAPMODE;
    }
    return dm;
}

StreamPdev::StreamPdev(HANDLE hPrinter) {
    // GPTR zero-fills the record, so job state, store file and flags start out unset; only the
    // signatures, the printer handle and the buffer are filled in.
    m_p = static_cast<PDEV*>(GlobalAlloc(GPTR, sizeof(PDEV)));
    memcpy(m_p->abSignature, PDEV_SIGNATURE, 4);
    memcpy(m_p->tail.abSignatureEnd, PDEV_SIGNATURE, 4);
    m_p->hPrinter = hPrinter;
    ResetOutputBuffer(m_p);
}

// Frees the record alone: bytes still buffered are dropped, and a store file handle lent to it
// stays open for its owner.
StreamPdev::~StreamPdev() { GlobalFree(m_p); }

// When CreateDCW fails, *pcBefore is left as it was. The count is taken once the DC exists but
// before StartDocW, so the page's bytes include the document start.
HDC RenderPrinterTest::StartGdiPage(BOOL bBanding, const char16_t* pszDoc, size_t* pcBefore) {
    QuillSpoolerCaptureWrites(TRUE);
    DRVDEVMODE dm = JobDevmode(600, bBanding);
    HDC hdc = CreateDCW(nullptr, u"ZEV Quillstream K4A40 QRIX", nullptr, &dm.dm);
    EXPECT_NE(hdc, nullptr) << "CreateDCW, error " << GetLastError();
    if (!hdc) return nullptr;
    DOCINFOW di = {};
    di.cbSize = sizeof di;
    di.lpszDocName = pszDoc;
    *pcBefore = Captured().size();
    EXPECT_GT(StartDocW(hdc, &di), 0);
    EXPECT_GT(StartPage(hdc), 0);
    return hdc;
}

std::vector<BYTE> RenderPrinterTest::EndGdiPage(HDC hdc, size_t cBefore) {
    EXPECT_GT(EndPage(hdc), 0);
    EXPECT_GT(EndDoc(hdc), 0);
    EXPECT_TRUE(DeleteDC(hdc));
    const std::vector<BYTE> all = Captured();
    // cBefore must come from the same capture: with 300 bytes captured before and 1000 now, the
    // last 700 are returned.
    return std::vector<BYTE>(all.begin() + static_cast<long>(cBefore), all.end());
}
