// Owner lifetime of components, kept in an intrusive list per owner.
#include "gleaner/TComponent.h"

namespace gleaner {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_ != nullptr) owner_->insertOwned(this);
}

TComponent::~TComponent() {
  // Newest first, so that a component never outlives one it was created before.
  while (lastOwned_ != nullptr) delete lastOwned_;
  if (owner_ != nullptr) owner_->removeOwned(this);
}

void TComponent::insertOwned(TComponent* child) noexcept {
  child->prevSibling_ = lastOwned_;
  child->nextSibling_ = nullptr;
  if (lastOwned_ != nullptr)
    lastOwned_->nextSibling_ = child;
  else
    firstOwned_ = child;
  lastOwned_ = child;
  ++componentCount_;
}

void TComponent::removeOwned(TComponent* child) noexcept {
  if (child->prevSibling_ != nullptr)
    child->prevSibling_->nextSibling_ = child->nextSibling_;
  else
    firstOwned_ = child->nextSibling_;
  if (child->nextSibling_ != nullptr)
    child->nextSibling_->prevSibling_ = child->prevSibling_;
  else
    lastOwned_ = child->prevSibling_;
  child->prevSibling_ = child->nextSibling_ = nullptr;
  child->owner_ = nullptr;
  --componentCount_;
}

}  // namespace gleaner
