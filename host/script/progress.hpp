#pragma once
// Progress of a long command as a fraction from 0 to 1, reported through one
// callback. The default reports nowhere; sub() gives the part of a range a
// step covers (a step from 0.2 to 0.8 reporting 0.5 reports 0.5 overall), so
// an operation reports 0 to 1 whatever share of its command it is. The
// callback may be called from several threads at once.
#include <functional>

namespace vorn::host {

class Progress {
 public:
  using Callback = std::function<void(double fraction)>;

  Progress() = default;
  explicit Progress(Callback callback) : callback_(std::move(callback)) {}

  // Reports `fraction` (clamped to 0..1) of this range.
  void operator()(double fraction) const;
  // The range from `from` to `to` of this one.
  Progress sub(double from, double to) const;
  bool silent() const { return !callback_; }

 private:
  Callback callback_;
  double from_ = 0;
  double to_ = 1;
};

}  // namespace vorn::host
