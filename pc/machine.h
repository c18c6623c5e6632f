// The PC the programs were written for, modelled as far as they use it: text video memory,
// the BIOS data fields, the cursor, the keyboard buffer, the mouse driver, the timer-tick
// vector, the CRT's retrace and the DOS date. Everything that waits presents the screen
// on the console and blocks there until input or the next timer tick; nothing spins.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "pc/console.h"

namespace pc {

constexpr uint16_t ColourSegment = 0xB800;
constexpr uint16_t MonoSegment = 0xB000;
constexpr uint16_t ColourCrtcPort = 0x3D4;
constexpr uint16_t MonoCrtcPort = 0x3B4;

// Timer ticks: 1193182 / 65536 a second, 0x1800B0 a day.
constexpr double TicksPerSecond = 1193182.0 / 65536.0;
constexpr uint32_t TicksPerDay = 0x1800B0;

// An entry of the interrupt vector table: the routine and its data.
struct InterruptVector {
  void (*routine)(void* context) = nullptr;
  void* context = nullptr;
  void operator()() const {
    if (routine != nullptr) routine(context);
  }
  bool operator==(const InterruptVector&) const = default;
};

// The BIOS data area fields the programs read (segment 0040h).
struct BiosData {
  uint16_t equipment = 0x0021;       // 0010h: bits 4-5 = 10b colour 80x25, 11b monochrome
  uint8_t columns = 80;              // 004Ah
  uint16_t regen_length = 4000;      // 004Ch
  uint16_t page_offset = 0;          // 004Eh
  uint16_t crtc_port = ColourCrtcPort;  // 0063h
  uint8_t rows_minus_one = 24;       // 0084h
};

class Machine {
 public:
  static constexpr std::size_t SegmentBytes = 32768;
  static constexpr std::size_t KeyBufferSize = 15;
  static constexpr int MickeysPerRow = 18;
  static constexpr int MickeysPerColumn = 35;

  // The machine becomes the current one (see machine()) until it is destroyed.
  explicit Machine(Console& console);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Console& console() { return console_; }
  bool monochrome() const { return monochrome_; }

  // --- Video memory -------------------------------------------------------------------
  // The memory at a segment: the adapter's display memory for its own segment (B800h
  // colour, B000h monochrome), a scratch area that nobody sees for any other.
  uint8_t* segment(uint16_t segment);
  uint16_t video_segment() const { return monochrome_ ? MonoSegment : ColourSegment; }
  uint8_t* video() { return display_.data(); }
  // The frame as it stands now (video page 0 and the cursor), presented or not.
  Frame frame() const;

  // --- BIOS ---------------------------------------------------------------------------
  BiosData& bios() { return bios_; }
  // Tick count since midnight (0040:006Ch), following local time; to a tick's handler, the
  // count of that tick, as the BIOS counts it before it calls the handler.
  uint32_t tick_count();

  // The bit of a cursor shape (CH bit 5) that hides the cursor.
  static constexpr uint16_t HiddenCursor = 0x2000;

  // INT 10h. Mode 3 (colour) or 7 (monochrome) clears page 0 and resets the cursor.
  void set_video_mode(uint8_t mode);
  void set_cursor_shape(uint16_t cx);      // AH=01h: start line in CH, end in CL; CH bit 5 hides
  void set_cursor_position(uint16_t dx);   // AH=02h, page 0: row in DH, column in DL, 0-based
  uint16_t cursor_position() const { return cursor_position_; }  // AH=03h: DX
  uint16_t cursor_shape() const { return cursor_shape_; }        // AH=03h: CX

  // INT 16h AH=01h: the first waiting key without taking it. Finding none, the machine
  // first waits for input or the next tick, so a loop around it does not spin. When the
  // ticks have changed the screen at a steady interval, it sleeps instead to the tick
  // expected to change it next (a second at most), and with no handler on the tick a
  // second; every tick due has run when it returns. Mouse travel that mouse_motion() has
  // not yet handed out ends the wait at once while the program reads it.
  bool key_peek(uint16_t& code);
  // INT 16h AH=00h: takes the first waiting key, waiting for one.
  // Both, like the PC BIOS's functions for the 83/84-key keyboard, throw away the keys only
  // the enhanced keyboard has (F11, F12, Ctrl-Up, Alt-Down, keypad 5 ...): a program that
  // uses them never sees those.
  uint16_t key_read();
  // INT 21h AH=0Ch: takes in what the console has already delivered, then empties the
  // type-ahead buffer. The keys of a paste not yet typed in stay.
  void key_flush();
  std::size_t keys_waiting() const { return key_buffer_.size(); }
  // The most keys held behind the buffer; a paste beyond it is dropped.
  static constexpr std::size_t MaxHeldKeys = 4096;

  // INT 33h. Reset answers FFFFh when a mouse is present, else 0.
  uint16_t mouse_reset();
  // AX=0003h: buttons held (BX). A button seen held and still held waits first for input
  // or the next tick, so a wait for its release does not spin.
  uint16_t mouse_buttons();
  // AX=000Bh: motion since the last read, in mickeys; handed out in chunks of at most a
  // row (vertical) and a column (horizontal) of pointer travel, as a real mouse reports.
  void mouse_motion(int16_t& cx, int16_t& dx);

  // --- Ports, interrupts, timer ---------------------------------------------------------
  // Reading a port takes a microsecond of machine time. The CRT status port (3DAh/3BAh)
  // reads the adapter's retrace at real rates (pc/crt.h): bit 0 during every horizontal and
  // vertical retrace, bit 3 during the vertical one. Other ports read FFh.
  uint8_t inp(uint16_t port);
  // The paced routines' waits on the retrace, each as long as the loop of status reads it
  // stands for, with the same frames presented and catch-ups on the way, read by read: a
  // read each microsecond from the next one on. With n = 0, until a read shows no retrace;
  // else until the n-th start of a horizontal retrace from the next read on, which a read
  // sees when the one before it showed none (call it with n = 0 first to wait out a retrace
  // under way). The start of the next vertical retrace after the one the next read shows,
  // if it shows one.
  void wait_horizontal_retraces(int n);
  void wait_vertical_retrace();
  void cli();
  void sti();
  bool interrupts_enabled() const { return interrupts_enabled_; }
  InterruptVector get_vector(uint8_t number) const { return vectors_[number]; }
  void set_vector(uint8_t number, InterruptVector vector) { vectors_[number] = vector; }

  // Machine time in microseconds: the console's clock, or ahead of it during paced work.
  int64_t now_us();
  // Waits for the given time, presenting and dispatching ticks.
  void delay_us(int64_t microseconds);
  // Presents the frame when it changed since the last presentation.
  void present();

  // --- DOS and speaker --------------------------------------------------------------
  struct Date {
    int year;
    int month;
    int day;
  };
  Date dos_date();
  void bell();
  // A tone on the speaker. A terminal has no speaker: the bell stands in for it.
  void tone(int hertz, double ticks);

 private:
  void wait_for_input(bool for_key = false);
  bool first_key();
  void type_held_keys();
  void read_status_until(int64_t end_us);
  void present_frame();
  void frame_into(Frame& f) const;
  void take(std::vector<InputEvent>& events);
  void take_mouse(const InputEvent& event);
  void dispatch_ticks();
  void run_tick(uint32_t tick);
  int ticks_to_sleep() const;
  void catch_up();
  int64_t next_tick_deadline(int ticks = 1);

  Console& console_;
  bool monochrome_;
  BiosData bios_;
  std::array<uint8_t, SegmentBytes> display_{};
  std::array<uint8_t, SegmentBytes> scratch_{};
  uint16_t cursor_position_ = 0;
  uint16_t cursor_shape_ = 0x0607;

  std::deque<uint16_t> key_buffer_;
  // A paste is typed in one key at a time, each only when the program waits for a key with
  // the buffer empty, so that a program that empties the buffer after each key (GETKEY)
  // still gets all of it. Keys typed while a paste waits queue behind it.
  struct HeldKey {
    uint16_t code;
    bool pasted;
  };
  std::deque<HeldKey> held_keys_;

  bool mouse_present_;
  bool pointer_known_ = false;
  int pointer_column_ = 0;
  int pointer_row_ = 0;
  int pending_dx_ = 0;
  int pending_dy_ = 0;
  std::deque<uint16_t> button_states_;
  uint16_t buttons_ = 0;
  bool buttons_seen_held_ = false;
  bool motion_read_ = false;  // mouse_motion() was called since the last wait

  bool interrupts_enabled_ = true;
  std::array<InterruptVector, 256> vectors_{};
  bool ticks_started_ = false;
  uint32_t last_tick_ = 0;
  int64_t ticks_looked_at_ = 0;  // the console's clock when the ticks were last counted
  // The ticks that changed what the screen shows, so that a key wait can sleep through the
  // ones that do not: ticks run so far, the last that changed the screen, the interval
  // before it, and that interval when the one before was the same (0 while it was not).
  int64_t ticks_run_ = 0;
  bool in_tick_ = false;
  int64_t last_change_tick_ = 0;
  int64_t change_interval_ = 0;
  int64_t change_period_ = 0;
  std::array<uint8_t, ScreenBytes> before_tick_{};
  int64_t clock_us_ = 0;
  int64_t last_retrace_frame_ = -1;  // the frame whose vertical retrace a read saw last
  // The vertical retrace the reads present next: from its first microsecond a read may see
  // to its end, machine time.
  int64_t frame_retrace_us_ = 0;
  int64_t frame_retrace_end_us_ = 0;
  // Where the last paced horizontal wait ended, machine time, at the start of paced_line_
  // or of its horizontal retrace: the next wait, with the clock still there, goes on by
  // lines from it.
  int64_t paced_us_ = -1;
  int64_t paced_line_ = 0;
  bool paced_in_retrace_ = false;
  int64_t catch_up_at_ = 0;  // machine time before which paced work cannot be a frame ahead

  bool presented_once_ = false;
  Frame last_presented_{};
  std::vector<InputEvent> events_;
};

// The current machine. Services and programs are plain procedures and reach the PC here.
Machine& machine();

}  // namespace pc
