// Shared set-up of the device-font tests: the built rendering module (its
// resources), and a PDEV of the tests' own making with the fonts loaded the
// way DrvEnablePDEV loads them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <windows.h>
#include <winddi.h>

#include "device_fonts.h"
#include "pdev.h"
#include "system_root.h"

class DeviceFontTest : public SystemRootTest {
protected:
    void SetUp() override {
        SystemRootTest::SetUp();
        m_hModule = LoadLibraryW(u"qv7TK4d");
        ASSERT_NE(m_hModule, nullptr) << "the rendering module qv7TK4d is not built";
        // What DrvEnableDriver does, as FreeGlyphSets below is DrvDisableDriver's part.
        ASSERT_TRUE(CreateAnsiGlyphSet());
    }
    void TearDown() override {
        FreeGlyphSets();
        if (m_hModule) FreeLibrary(m_hModule);
        SystemRootTest::TearDown();
    }

    // A zeroed, signed PDEV in a new ALLOCLIST. With fonts, the 29 metrics
    // resources are loaded into it (none in banding mode).
    PDEV* MakePdev(bool loadFonts = true, bool banding = false) {
        PALLOCLIST pList = CreateAllocList();
        if (!pList) return nullptr;
        auto* pPdev = static_cast<PDEV*>(AllocListAlloc(pList, sizeof(PDEV)));
        if (!pPdev) {
            DestroyAllocList(pList);
            return nullptr;
        }
        memcpy(pPdev->abSignature, PDEV_SIGNATURE, 4);
        memcpy(pPdev->tail.abSignatureEnd, PDEV_SIGNATURE, 4);
        pPdev->pAllocList = pList;
        pPdev->hModule = m_hModule;
        pPdev->dm.dm.dmPrintQuality = 600;
        if (banding) pPdev->dwDevState |= PDEVSTATE_BANDING;
        pPdev->cDevFonts = banding ? 0 : DEVICE_FONT_COUNT;
        if (loadFonts && pPdev->cDevFonts) {
            pPdev->apFontMetrics =
                static_cast<FONTMETRICSRES**>(AllocListAlloc(pList, (pPdev->cDevFonts + 1) * sizeof(FONTMETRICSRES*)));
            if (!pPdev->apFontMetrics) return pPdev;
            for (ULONG id = 1; id <= pPdev->cDevFonts; ++id) {
                pPdev->apFontMetrics[id - 1] = LoadFontMetrics(pPdev, id);
                EXPECT_NE(pPdev->apFontMetrics[id - 1], nullptr) << "font metrics resource " << id;
            }
        }
        return pPdev;
    }
    // Frees each font copy and the array, then the whole list.
    static void DestroyPdev(PDEV* pPdev) {
        if (!pPdev) return;
        PALLOCLIST pList = pPdev->pAllocList;
        if (pPdev->apFontMetrics) {
            for (ULONG i = 0; i < pPdev->cDevFonts; ++i)
                if (pPdev->apFontMetrics[i]) AllocListFree(pList, pPdev->apFontMetrics[i]);
            AllocListFree(pList, pPdev->apFontMetrics);
        }
        DestroyAllocList(pList);
    }

    // The bytes of a resource of the module.
    std::string ResourceBytes(WORD type, WORD id) {
        HRSRC h = FindResourceW(m_hModule, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(type));
        if (!h) return {};
        HGLOBAL g = LoadResource(m_hModule, h);
        const char* p = static_cast<const char*>(LockResource(g));
        return p ? std::string(p, SizeofResource(m_hModule, h)) : std::string();
    }

    HMODULE m_hModule = nullptr;
};

// A little-endian field of a byte string.
template <typename T>
T FieldAt(const std::string& bytes, size_t off) {
    T v{};
    if (off + sizeof(T) <= bytes.size()) memcpy(&v, bytes.data() + off, sizeof(T));
    return v;
}
