// The PC speaker with its calibrated delay: a square wave of a given timer
// divisor, held for a number of delay units and then switched off.
#pragma once

namespace platform {

// The PC timer's input clock, in Hz: a divisor d gives a tone of
// TIMER_CLOCK_HZ / d Hz.
inline constexpr unsigned TIMER_CLOCK_HZ = 1193181;
// One delay unit is 1/223 of the 54.925 ms timer tick.
inline constexpr unsigned DELAY_UNIT_NANOSECONDS_TIMES_223 = 54925000;

class Speaker {
 public:
  virtual ~Speaker() = default;
  // Sounds the tone and returns when it has been switched off again. Where
  // the system has no speaker the tone is skipped silently.
  virtual void tone(unsigned divisor, unsigned delayUnits) = 0;
};

}  // namespace platform
