// ISO-8601 time stamps of measured rows: UTC, to the millisecond ("2026-12-30T10:15:03.123Z").
#pragma once

#include <chrono>
#include <string>

namespace kro {

std::string IsoTimestamp(std::chrono::system_clock::time_point when);

}  // namespace kro
