// The rendering module's test printer: an installed model whose driver module
// is loaded for its resources (paper names, font metrics), a started job on a
// capturing sink, and PDEVs made through DrvEnablePDEV.
#pragma once

#include <windows.h>
#include <winddi.h>

#include <string>
#include <vector>

#include "devmode_printer_fixture.h"
#include "pdev.h"

class RenderPrinterTest : public DevmodePrinterTest {
protected:
    void TearDown() override;

    // Installs the model (K4A20, K4A40, K4A60) and loads the installed
    // rendering module as this module's resource module.
    ::testing::AssertionResult InstallRenderModel(const std::string& model = "K4A20");
    // Loads the installed rendering module as this module's resource module.
    ::testing::AssertionResult LoadRenderModule();
    // Starts a job on the printer with the sink capturing its bytes.
    ::testing::AssertionResult StartJob();
    // The bytes WritePrinter received so far, and each call's size.
    std::vector<BYTE> Captured() const;
    std::vector<DWORD> WriteSizes() const;
    // The printer DC with its document and page started (null when it cannot
    // be made; *pcBefore the bytes captured before it), and the end of that
    // page and document with the bytes written since.
    HDC StartGdiPage(BOOL bBanding, const char16_t* pszDoc, size_t* pcBefore);
    std::vector<BYTE> EndGdiPage(HDC hdc, size_t cBefore);

    // DrvEnablePDEV with the devmode (null: none) filling m_gi and m_di.
    PDEV* EnablePdev(const DEVMODEW* pdm);
    // A devmode of the printer's defaults with the changes the test makes.
    DRVDEVMODE JobDevmode(WORD wResolution = 600, BOOL bBanding = FALSE);
    // One page drawn by draw(hdc) through GDI on the K4A40 at 600 dpi, in
    // vector or banding mode; the job's bytes.
    template <class Draw>
    std::vector<BYTE> PrintGdiPage(BOOL bBanding, const char16_t* pszDoc, Draw draw) {
        size_t cBefore = 0;
        HDC hdc = StartGdiPage(bBanding, pszDoc, &cBefore);
        if (!hdc) return {};
        draw(hdc);
        return EndGdiPage(hdc, cBefore);
    }

    HMODULE m_hDriverModule = nullptr;
    GDIINFO m_gi = {};
    DEVINFO m_di = {};
};

// A zero-filled PDEV that only carries an output stream to the printer.
class StreamPdev {
public:
    explicit StreamPdev(HANDLE hPrinter);
    ~StreamPdev();
    PDEV* operator->() { return m_p; }
    PDEV* get() { return m_p; }

private:
    PDEV* m_p;
};
