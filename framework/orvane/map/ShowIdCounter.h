// The process-wide counters that hand out dynamic background keys and sprite picture ids: they count
// up through the whole int range and wrap from -1 back to 1, so 0 ("none") is never handed out.
#pragma once

namespace cmap {

// Advances the counter and returns its new value; unsigned arithmetic, so the wrap at INT_MAX is defined.
inline int NextShowId(int& counter) {
    const unsigned int next = static_cast<unsigned int>(counter) + 1u;
    counter = next == 0u ? 1 : static_cast<int>(next);
    return counter;
}

}  // namespace cmap
