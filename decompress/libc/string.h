// All that the SDK's decoder needs of a C library. It copies only the few last bytes of a stream
// that is cut short, and they have no alignment.
#pragma once

#include <stddef.h>

static inline void* memcpy(void* to, const void* from, size_t count) {
    for (size_t i = 0; i < count; ++i)
        ((unsigned char*)to)[i] = ((const unsigned char*)from)[i];
    return to;
}
