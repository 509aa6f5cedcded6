#pragma once

namespace dw {

// The processors this thread may run on: its affinity mask where the system keeps one (a
// process pinned to one core counts one), else what the standard library reports; at least 1.
unsigned usableCores();

}  // namespace dw
