// Creates the root object by its ProgID, as any client does; a module that is not registered or
// cannot be loaded ends the command with words that say which registry was read and what to do.
#pragma once

#include "TintraSrvr.h"
#include "com_ref.h"

namespace kro {

// Initialises the thread's apartment for the life of the object and uninitialises it after.
class Apartment {
 public:
  Apartment();
  ~Apartment();
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;
};

Ref<ITintra> CreateTintra();

}  // namespace kro
