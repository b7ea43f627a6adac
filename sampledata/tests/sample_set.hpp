#pragma once
// A small generated sample data set, made once per test process.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sampledata/boundary_files.hpp"
#include "sampledata/generator.hpp"
#include "testsupport/support.hpp"

namespace vorn::sample::test {

struct SampleSet {
  vorn::test::TempDir dir;
  Options options;
  std::vector<Product> products;
  std::vector<Xy> outline;
  std::string root() const { return dir.path(); }
  std::vector<const Product*> of_kind(ProductKind kind) const {
    std::vector<const Product*> out;
    for (const auto& p : products)
      if (p.kind == kind) out.push_back(&p);
    return out;
  }
};

// Small enough for a quick run, large enough to cross the quad corner at
// 46 N, 96 W and so the zone 14/15 boundary.
inline std::unique_ptr<SampleSet> make_sample_set() {
  auto s = std::make_unique<SampleSet>();
  s->options.root = s->dir.path();
  s->options.area_radius = 380;
  s->options.margin = 250;
  s->options.overedge = 200;
  s->options.collar = 200;
  s->products = generate(s->options);
  s->outline = area_outline(s->options.area_radius);
  return s;
}

// A test suite sharing one sample set: made before the suite's first test,
// removed after its last. `Suite` is the deriving suite, which gets its own set.
template <typename Suite>
class SampleSetSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { set_ = make_sample_set(); }
  static void TearDownTestSuite() { set_.reset(); }
  static const SampleSet& set() { return *set_; }

 private:
  static inline std::unique_ptr<SampleSet> set_;
};

}  // namespace vorn::sample::test
