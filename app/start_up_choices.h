#pragma once

// The choices Korvane makes for its process before the QApplication is made: plain X11 images
// and large buffers off the heap. Apart from main() so that the benchmarks start the same way.
void makeStartUpChoices();
