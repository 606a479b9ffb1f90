#pragma once

#include <QApplication>

#include <memory>

// Korvane's application, made with the choices Korvane makes for its process: plain X11 images
// and large buffers off the heap before Qt starts, room on the X connection for its repaints once
// it has. Apart from main() so that the benchmarks start the same way.
std::unique_ptr<QApplication> makeApplication(int &argc, char **argv);
