#include "start_up_choices.h"

#include "large_buffers.h"
#include "x11_images.h"

void makeStartUpChoices()
{
    keepLargeBuffersOffTheHeap();
    preferPlainX11Images();
}
