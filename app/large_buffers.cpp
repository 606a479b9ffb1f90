#include "large_buffers.h"

#include <cstdlib>
#include <cstring>

#ifdef __GLIBC__
#include <malloc.h>
#endif

void keepLargeBuffersOffTheHeap()
{
#ifdef __GLIBC__
    // A flood's arrivals are read, decoded and stamped in buffers of megabytes that live for a
    // moment. Once one is freed, glibc raises the size from which a buffer gets a mapping of its
    // own to that buffer's, so the next ones come from the heap, between the chunks of the log,
    // and the heap keeps their pages after they are freed: a megabyte or two a megabyte logged.
    // Setting the threshold keeps it where it starts.
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    if (std::getenv("MALLOC_MMAP_THRESHOLD_")
        || (tunables && std::strstr(tunables, "mmap_threshold")))
        return;
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}
