// A bare PDEV for the graphics-state emitter tests: zero-filled as the module
// makes it, 600 dpi, 1-up, zoom 100, caches reset; the bytes the emitters
// write stay in the output buffer, where the tests read and decode them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "command_mode.h"
#include "last_sent.h"
#include "pdev.h"
#include "qrix.h"
#include "spool_stream.h"

using ByteList = std::vector<uint8_t>;

class EmitterTest : public ::testing::Test {
protected:
    void SetUp() override {
        pdev = static_cast<PDEV*>(calloc(1, sizeof(PDEV)));
        ASSERT_NE(pdev, nullptr);
        ResetOutputBuffer(pdev);
        pdev->wZoomPct = 100;
        pdev->cCoordMul = 1;
        pdev->dm.dm.dmPrintQuality = 600;
        pdev->dm.dm.dmOrientation = DMORIENT_PORTRAIT;
        pdev->dm.dm.dmDuplex = DMDUP_SIMPLEX;
        pdev->dm.ext.wNup = 1;
        pdev->wCurOrient = DMORIENT_PORTRAIT;
        pdev->psCur.iPage = 1;
        ResetPrinterStateCache(pdev);
    }
    void TearDown() override { free(pdev); }

    // What the emitters wrote since the last Clear.
    std::vector<uint8_t> Bytes() const {
        return std::vector<uint8_t>(pdev->abOutBuf, pdev->abOutBuf + pdev->cbOutBufUsed);
    }
    void Clear() { ResetOutputBuffer(pdev); }
    // The bytes through the decoder; a decoding error fails the test.
    QrixStream Decode() const {
        QrixStream s = QrixDecode(Bytes());
        EXPECT_TRUE(s.ok()) << s.ErrorText();
        return s;
    }
    // Bytes as "A6 00 F0 F0", for messages.
    static std::string Hex(const std::vector<uint8_t>& v) {
        std::string s;
        char buf[4];
        for (uint8_t b : v) {
            snprintf(buf, sizeof buf, "%02X", b);
            if (!s.empty()) s += ' ';
            s += buf;
        }
        return s;
    }
    // Sets up a 2-up page whose cell is turned against the sheet.
    void TurnCell() {
        pdev->dm.ext.wNup = 2;
        pdev->dm.dm.dmOrientation = DMORIENT_PORTRAIT;
        pdev->wCurOrient = DMORIENT_LANDSCAPE;
    }

    PDEV* pdev = nullptr;
};

#define EXPECT_BYTES(expected, actual) EXPECT_EQ(EmitterTest::Hex(expected), EmitterTest::Hex(actual))
