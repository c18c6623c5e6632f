// WindowParams: the block of 16-bit variables shared by the window drawing services, the
// key and mouse services and the window kit. One instance, owned by the drawing services.
#pragma once

#include <cstdint>

struct WindowParamsBlock {
  // Request and result of WINPLACE / WINBUFFER.
  int16_t AreaTop = 0;
  int16_t AreaLeft = 0;
  int16_t AreaWidth = 0;
  int16_t AreaHeight = 0;
  int16_t PlacedTop = 0;
  int16_t PlacedLeft = 0;
  int16_t WinIndex = 0;
  int16_t WinStatus = 0;
  int16_t WinAttr = 0;
  int16_t FrameStyle = 0;
  int16_t ShadowPos = 0;
  int16_t ShadowAttr = 0;
  int16_t WinTitled = 0;
  int16_t WinFrameCode = 0;
  int16_t WinDirect = 0;
  // Working area of the current window.
  int16_t WinTop = 0;
  int16_t WinLeft = 0;
  int16_t WinWidth = 0;
  int16_t WinHeight = 0;
  // Printing.
  int16_t HiliteAttr = 0;
  int16_t HotKeyPos = 0;
  int16_t BufferOp = 0;
  // Mouse (the key and mouse services).
  int16_t MouseMode = 0;
  int16_t KeyFromMouse = 0;
};

extern WindowParamsBlock WindowParams;

// Back to the values at program start (tests).
void ResetWindowParams();
