#pragma once

// Raised by the stand-in interpreter once per start, after its log line.
constexpr const char* kStartSemaphore = "zuld-standin-started";
