#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gleaner/TComponent.h"

namespace gleaner {
namespace {

// Records its destruction in a shared log.
class Tracked : public TComponent {
 public:
  Tracked(TComponent* owner, std::string name, std::vector<std::string>& log)
      : TComponent(owner), log_(log) {
    Name = std::move(name);
  }
  ~Tracked() override { log_.push_back(Name); }

 private:
  std::vector<std::string>& log_;
};

TEST(ComponentTest, OwnerDeletesWhatItOwnsNewestFirst) {
  std::vector<std::string> log;
  auto* owner = new Tracked(nullptr, "owner", log);
  auto* a = new Tracked(owner, "a", log);
  new Tracked(a, "a.child", log);
  new Tracked(owner, "b", log);
  EXPECT_EQ(owner->componentCount(), 2);
  EXPECT_EQ(a->owner(), owner);
  delete owner;
  // A derived destructor runs before the base deletes what it owns.
  EXPECT_EQ(log, (std::vector<std::string>{"owner", "b", "a", "a.child"}));
}

TEST(ComponentTest, ComponentDeletedFirstLeavesItsOwnersList) {
  std::vector<std::string> log;
  Tracked owner(nullptr, "owner", log);
  auto* a = new Tracked(&owner, "a", log);
  auto* b = new Tracked(&owner, "b", log);
  auto* c = new Tracked(&owner, "c", log);
  delete b;  // from the middle
  delete a;  // from the front
  EXPECT_EQ(owner.componentCount(), 1);
  delete c;  // the last one
  EXPECT_EQ(owner.componentCount(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"b", "a", "c"}));
}

TEST(ComponentTest, ManyOwnedComponentsAreReleasedInLinearTime) {
  // Deleting 200,000 owned components one by one from the front must not be
  // quadratic (it would take minutes).
  TComponent owner(nullptr);
  std::vector<TComponent*> parts;
  for (int i = 0; i < 200000; ++i) parts.push_back(new TComponent(&owner));
  for (TComponent* part : parts) delete part;
  EXPECT_EQ(owner.componentCount(), 0);
}

}  // namespace
}  // namespace gleaner
