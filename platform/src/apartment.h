// The calling thread's apartment, as CoInitialize(Ex) recorded it.
#pragma once

namespace platform_apartment {

enum class Kind { None, SingleThreaded, MultiThreaded };

Kind CurrentKind();

}  // namespace platform_apartment
