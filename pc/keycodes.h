// The BIOS key codes, named once for every layer. A character key is its code page 437
// byte with a high byte of 0; an extended key is its scan code times 256 with a low byte
// of 0. These are the codes INT 16h returns and the consoles put in the type-ahead buffer.
#pragma once

#include <cstdint>

namespace pc::key {

// Characters and control characters.
constexpr uint16_t CtrlE = 5;
constexpr uint16_t Backspace = 8;
constexpr uint16_t Tab = 9;
constexpr uint16_t Enter = 13;
constexpr uint16_t Esc = 27;
constexpr uint16_t Space = 32;
constexpr uint16_t CtrlBackspace = 127;

// Ctrl-2: the BIOS's code for the NUL character.
constexpr uint16_t CtrlAt = 0x0300;
constexpr uint16_t ShiftTab = 0x0F00;

// The cursor block.
constexpr uint16_t Home = 0x4700;
constexpr uint16_t Up = 0x4800;
constexpr uint16_t PgUp = 0x4900;
constexpr uint16_t Left = 0x4B00;
constexpr uint16_t Right = 0x4D00;
constexpr uint16_t End = 0x4F00;
constexpr uint16_t Down = 0x5000;
constexpr uint16_t PgDn = 0x5100;
constexpr uint16_t Ins = 0x5200;
constexpr uint16_t Del = 0x5300;

// The cursor block with Ctrl held (the keys that have a code of their own).
constexpr uint16_t CtrlLeft = 0x7300;
constexpr uint16_t CtrlRight = 0x7400;
constexpr uint16_t CtrlEnd = 0x7500;
constexpr uint16_t CtrlPgDn = 0x7600;
constexpr uint16_t CtrlHome = 0x7700;
constexpr uint16_t CtrlPgUp = 0x8400;

// The enhanced keyboard's codes, which INT 16h functions 00h and 01h never hand over: the
// cursor block with Ctrl or Alt, keypad 5, and Alt with Enter, Backspace or Tab.
constexpr uint16_t Keypad5 = 0x4C00;
constexpr uint16_t CtrlUp = 0x8D00;
constexpr uint16_t CtrlKeypad5 = 0x8F00;
constexpr uint16_t CtrlDown = 0x9100;
constexpr uint16_t CtrlIns = 0x9200;
constexpr uint16_t CtrlDel = 0x9300;
constexpr uint16_t AltHome = 0x9700;
constexpr uint16_t AltUp = 0x9800;
constexpr uint16_t AltPgUp = 0x9900;
constexpr uint16_t AltLeft = 0x9B00;
constexpr uint16_t AltRight = 0x9D00;
constexpr uint16_t AltEnd = 0x9F00;
constexpr uint16_t AltDown = 0xA000;
constexpr uint16_t AltPgDn = 0xA100;
constexpr uint16_t AltIns = 0xA200;
constexpr uint16_t AltDel = 0xA300;
constexpr uint16_t AltEnter = 0x1C00;
constexpr uint16_t AltBackspace = 0x0E00;
constexpr uint16_t AltTab = 0xA500;

// Function keys: F1-F10 are consecutive scan codes, F11 and F12 came later.
constexpr uint16_t F1 = 0x3B00;
constexpr uint16_t F2 = 0x3C00;
constexpr uint16_t F3 = 0x3D00;
constexpr uint16_t F4 = 0x3E00;
constexpr uint16_t F5 = 0x3F00;
constexpr uint16_t F6 = 0x4000;
constexpr uint16_t F7 = 0x4100;
constexpr uint16_t F8 = 0x4200;
constexpr uint16_t F9 = 0x4300;
constexpr uint16_t F10 = 0x4400;
constexpr uint16_t F11 = 0x8500;
constexpr uint16_t F12 = 0x8600;

// F1-F10 with Shift, Ctrl or Alt held: each a run of ten scan codes from these.
constexpr uint16_t ShiftF1 = 0x5400;
constexpr uint16_t CtrlF1 = 0x5E00;
constexpr uint16_t AltF1 = 0x6800;
// F11 and F12 with Shift, Ctrl or Alt held.
constexpr uint16_t ShiftF11 = 0x8700;
constexpr uint16_t ShiftF12 = 0x8800;
constexpr uint16_t CtrlF11 = 0x8900;
constexpr uint16_t CtrlF12 = 0x8A00;
constexpr uint16_t AltF11 = 0x8B00;
constexpr uint16_t AltF12 = 0x8C00;

// Alt with a letter: the scan code of the letter's key, in keyboard order.
constexpr uint16_t AltQ = 0x1000;
constexpr uint16_t AltW = 0x1100;
constexpr uint16_t AltE = 0x1200;
constexpr uint16_t AltR = 0x1300;
constexpr uint16_t AltT = 0x1400;
constexpr uint16_t AltY = 0x1500;
constexpr uint16_t AltU = 0x1600;
constexpr uint16_t AltI = 0x1700;
constexpr uint16_t AltO = 0x1800;
constexpr uint16_t AltP = 0x1900;
constexpr uint16_t AltA = 0x1E00;
constexpr uint16_t AltS = 0x1F00;
constexpr uint16_t AltD = 0x2000;
constexpr uint16_t AltF = 0x2100;
constexpr uint16_t AltG = 0x2200;
constexpr uint16_t AltH = 0x2300;
constexpr uint16_t AltJ = 0x2400;
constexpr uint16_t AltK = 0x2500;
constexpr uint16_t AltL = 0x2600;
constexpr uint16_t AltZ = 0x2C00;
constexpr uint16_t AltX = 0x2D00;
constexpr uint16_t AltC = 0x2E00;
constexpr uint16_t AltV = 0x2F00;
constexpr uint16_t AltB = 0x3000;
constexpr uint16_t AltN = 0x3100;
constexpr uint16_t AltM = 0x3200;

// Alt with a digit of the top row: Alt-1 to Alt-9, then Alt-0.
constexpr uint16_t Alt1 = 0x7800;
constexpr uint16_t Alt2 = 0x7900;
constexpr uint16_t Alt3 = 0x7A00;
constexpr uint16_t Alt4 = 0x7B00;
constexpr uint16_t Alt5 = 0x7C00;
constexpr uint16_t Alt6 = 0x7D00;
constexpr uint16_t Alt7 = 0x7E00;
constexpr uint16_t Alt8 = 0x7F00;
constexpr uint16_t Alt9 = 0x8000;
constexpr uint16_t Alt0 = 0x8100;

// The scan code of an extended key, the second byte direct console input gives for it.
constexpr uint8_t scan_code(uint16_t code) { return static_cast<uint8_t>(code >> 8); }

}  // namespace pc::key
