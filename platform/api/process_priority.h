#pragma once

// Background work: the whole process runs at the lowest priority while an object of
// this class lives, and goes back to what it had when the object ends.

namespace platform {

class LowestPriority {
 public:
  LowestPriority();
  ~LowestPriority();
  LowestPriority(const LowestPriority&) = delete;
  LowestPriority& operator=(const LowestPriority&) = delete;

  // False when the system refused to lower the priority.
  bool lowered() const { return lowered_; }

 private:
  bool lowered_ = false;
  int saved_nice_ = 0;
  int saved_policy_ = 0;
  int saved_sched_priority_ = 0;
};

}  // namespace platform
