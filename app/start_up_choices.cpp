#include "start_up_choices.h"

#include "large_buffers.h"
#include "x11_images.h"

std::unique_ptr<QApplication> makeApplication(int &argc, char **argv)
{
    keepLargeBuffersOffTheHeap();
    preferPlainX11Images();
    auto application = std::make_unique<QApplication>(argc, argv);
    makeRoomForRepaints();
    return application;
}
