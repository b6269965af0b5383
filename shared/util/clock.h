#pragma once

// Where the programs take the current local time from; tests set a fixed clock.

#include "shared/text/date_time.h"

namespace shared {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual text::DateTime Now() const = 0;
};

class FixedClock final : public Clock {
 public:
  explicit FixedClock(text::DateTime now) : now_(now) {}
  text::DateTime Now() const override { return now_; }
  void Set(text::DateTime now) { now_ = now; }

 private:
  text::DateTime now_;
};

}  // namespace shared
