#pragma once

// Gives every large buffer a mapping of its own, returned to the OS once it is freed, unless the
// user has set malloc's mapping threshold. Should run before anything large is allocated.
void keepLargeBuffersOffTheHeap();
