/*
 * Derives whole seconds from the clock's milliseconds, rounding down: -1500 gives -2.
 */
#include "Platform.h"

std::int64_t Clock::nowSeconds()
{
    std::int64_t ms = nowMillis();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}
