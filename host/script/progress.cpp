/*
 * Maps a step's own 0 to 1 onto its share of the whole command before calling the callback.
 */
#include "host/script/progress.hpp"

#include <algorithm>

namespace vorn::host {

void Progress::operator()(double fraction) const {
  if (!callback_) return;
  const double f = std::clamp(fraction, 0.0, 1.0);
  callback_(from_ + f * (to_ - from_));
}

Progress Progress::sub(double from, double to) const {
  Progress part = *this;
  // Both ends come from this range, not from the changed copy: sub(0.5, 1) of 0.2 to 0.8 is 0.5 to
  // 0.8.
  part.from_ = from_ + std::clamp(from, 0.0, 1.0) * (to_ - from_);
  part.to_ = from_ + std::clamp(to, 0.0, 1.0) * (to_ - from_);
  return part;
}

}  // namespace vorn::host
