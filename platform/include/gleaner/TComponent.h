// Component base with owner lifetime: an owner deletes the components it owns
// when it is deleted itself; a component deleted first leaves its owner's list.
#pragma once

#include <cstdint>
#include <string>

namespace gleaner {

class TComponent {
 public:
  // `owner` may be null. A component with an owner must be created with `new`,
  // since the owner deletes it.
  explicit TComponent(TComponent* owner);
  virtual ~TComponent();

  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* owner() const noexcept { return owner_; }
  // Number of components this one currently owns.
  std::int32_t componentCount() const noexcept { return componentCount_; }

  // Free-form properties for the owner's use; the component never reads them.
  std::string Name;
  std::intptr_t Tag = 0;

 private:
  void insertOwned(TComponent* child) noexcept;
  void removeOwned(TComponent* child) noexcept;

  TComponent* owner_ = nullptr;
  // Owned components form an intrusive doubly linked list, so that removing
  // one (an owned component deleted first) costs O(1) however many there are.
  TComponent* firstOwned_ = nullptr;
  TComponent* lastOwned_ = nullptr;
  TComponent* prevSibling_ = nullptr;
  TComponent* nextSibling_ = nullptr;
  std::int32_t componentCount_ = 0;
};

}  // namespace gleaner
