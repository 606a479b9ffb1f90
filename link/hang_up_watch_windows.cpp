#include "hang_up_watch.h"

// QSerialPort's overlapped reads fail when the device goes away, and it reports that itself.
class HangUpWatch::Sleeper
{
};

HangUpWatch::HangUpWatch(QObject *parent)
    : QObject(parent)
{ }

HangUpWatch::~HangUpWatch() = default;

void HangUpWatch::start(PortHandle) { }

void HangUpWatch::stop() { }
