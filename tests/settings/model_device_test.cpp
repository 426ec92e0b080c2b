// Device choices: a DEVSLOT filled from the model's *InputDevice and
// *OptionDevice rows, with and without the current device value.
#include <gtest/gtest.h>

#include "model_test_util.h"

namespace {

// Checks how the mask of a device row and an optional current value turn into the two words of a
// DEVSLOT. The high half of the mask becomes the flags word, and the bits of the low half list the
// allowed values. For Feeder2, 0x00090006 gives flags 0x9, and bits 1 and 2 allow the values 2 and
// 3. Without a usable current value the lowest set bit decides.
const char16_t* const kDevices =
    u"*InputDevice \"Feeder2\" 0x00090006\r\n"  // installed; standard tray (2) or 550-sheet tray (3)
    u"*InputDevice \"Feeder5\" 0x00010300\r\n"  // 2000-sheet (7) or 800-sheet (6) unit
    u"*InputDevice \"Feeder1\" 0x00090005\r\n"  // 1 or 3
    u"*InputDevice \"MSF\" 0x00010000\r\n"      // no listed value
    u"*InputDevice \"ENV\" 0x00011000\r\n"      // only a bit beyond the ten values
    u"*InputDevice \"Feeder2\" 0x00010001\r\n"  // a second row of the same name is never used
    u"*OptionDevice \"Duplex\" 0x00090001\r\n"
    u"*OptionDevice \"HDD\" 0x00010200\r\n"
    u"*OptionDevice \"Combo\" 0x00010003\r\n";  // 1 or 1001

// The flags and value members are the expected result; current is passed on only if hasCurrent is
// set.
struct Case {
    const char* what;
    bool input;
    const char16_t* key;
    bool hasCurrent;
    DWORD current;
    WORD flags;
    WORD value;
};

TEST(ModelDevices, SlotFromTheDeviceRow) {
    ModelPtr m = CompileText(kDevices);
    ASSERT_TRUE(m);
    // Lowest means the lowest bit, not the smallest number: Feeder5 has bits 8 and 9, which stand
    // for 7 and 6, and yields 7. Feeder2 keeps a current 6 although no bit of its own lists it,
    // because the value 2 in its mask admits that kind. For options the bits map to other numbers:
    // bit 0 is 1, bit 1 is 1001 and bit 9 is 7001.
    const Case cases[] = {
        {"lowest allowed value", true, u"Feeder2", false, 0, 0x9, 2},
        {"value 2 accepts a device of kind 3", true, u"Feeder2", true, 3, 0x9, 3},
        {"value 2 accepts a device of kind 6", true, u"Feeder2", true, 6, 0x9, 6},
        {"value 2 does not accept 2 itself", true, u"Feeder2", true, 2, 0x9, 2},
        {"value not allowed keeps the lowest", true, u"Feeder2", true, 4, 0x9, 2},
        {"bits 8 and 9 give 7 then 6", true, u"Feeder5", false, 0, 0x1, 7},
        {"current 6 taken at bit 9", true, u"Feeder5", true, 6, 0x1, 6},
        {"current 3 at bit 2", true, u"Feeder1", true, 3, 0x9, 3},
        {"current 1 at bit 0", true, u"Feeder1", true, 1, 0x9, 1},
        {"no listed bit: value unchanged", true, u"MSF", true, 1, 0x1, 0x55},
        {"only an unlisted bit: value unchanged", true, u"ENV", false, 0, 0x1, 0x55},
        {"unknown name: slot unchanged", true, u"Feeder9", true, 1, 0x77, 0x55},
        {"names compare exactly", true, u"feeder2", false, 0, 0x77, 0x55},
        {"option bit 0", false, u"Duplex", false, 0, 0x9, 1},
        {"option bit 9", false, u"HDD", false, 0, 0x1, 7001},
        {"option current value allowed", false, u"Combo", true, 1001, 0x1, 1001},
        {"option current value not allowed", false, u"Combo", true, 2001, 0x1, 1},
        {"option value 2 rule is for input devices only", false, u"Combo", true, 3, 0x1, 1},
        {"input device name is not an option", false, u"Feeder2", false, 0, 0x77, 0x55},
    };
    for (const Case& c : cases) {
        // No row produces these two numbers, so finding them afterwards proves the word was not
        // written. MSF shows the words are handled apart: its flags become 1 while 0x55 stays.
        DEVSLOT slot = {0x77, 0x55};
        const DWORD* current = c.hasCurrent ? &c.current : nullptr;
        if (c.input)
            GetInputDeviceChoice(&slot, current, c.key, m.get());
        else
            GetOptionDeviceChoice(&slot, current, c.key, m.get());
        EXPECT_EQ(slot.wFlags, c.flags) << c.what << ": flags word";
        EXPECT_EQ(slot.wValue, c.value) << c.what << ": value word";
    }
}

TEST(ModelDevices, NullInputsChangeNothing) {
    // Covers a null model, a null name and a null slot; the calls must return without touching
    // anything.
    DEVSLOT slot = {1, 2};
    GetInputDeviceChoice(&slot, nullptr, u"Feeder1", nullptr);
    GetOptionDeviceChoice(&slot, nullptr, nullptr, nullptr);
    GetInputDeviceChoice(nullptr, nullptr, u"Feeder1", nullptr);
    EXPECT_EQ(slot.wFlags, 1);
    EXPECT_EQ(slot.wValue, 2);
}

}  // namespace
