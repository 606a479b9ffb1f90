/*
 * Runs one dial sequence over a serial port, with the logs kept in different ways so that their
 * costs can be compared. SequenceWindow owns the port and the poll timer: each poll empties the
 * receive log and asks for the status, and each arrival is logged and then searched for the idle
 * markers. Once both are there it dials and stops polling. Its subclasses supply the logs through
 * virtual methods, while BareTimers opens no port and only lets its timers fire.
 */
#include "reference_windows.h"

#include "commands.h"
#include "dial_sequencer.h"
#include "traffic_pane.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTime>

using namespace Qt::StringLiterals;

namespace {

// Korvane's own periods and markers, so that the references do the same work.
constexpr auto kStatusPollMs = int(DialSequencer::kStatusPoll.count());
constexpr auto kIdleWatchMs = int(DialSequencer::kIdleWatch.count());
constexpr QByteArrayView kRingOff(Commands::kRingOff.data(), Commands::kRingOff.size());
constexpr QByteArrayView kDialOff(Commands::kDialOff.data(), Commands::kDialOff.size());

// Korvane's window and pane sizes and places, in twips at the screen's logical resolution.
int pixels(const QWidget &widget, int twips)
{
    // There are 1440 twips to an inch: at 96 dots per inch, 6990 twips make 466 pixels and 3210
    // make 214.
    return qRound(twips * widget.logicalDpiX() / 1440.0);
}

void place(QWidget &control, int left, int top, int width, int height)
{
    control.setGeometry(pixels(control, left), pixels(control, top), pixels(control, width),
                        pixels(control, height));
}

void fixKorvanesSize(QWidget &window)
{
    window.setFixedSize(pixels(window, 6990), pixels(window, 3210));
}

// The timers as Korvane sets its own up, named so that the benchmark can tell them apart.
void setUp(QTimer &timer, const QString &name, int intervalMs)
{
    timer.setObjectName(name);
    timer.setInterval(intervalMs);
    // Qt's default coarse timers may stray by 5 percent, which is 100 ms on a 2 s poll.
    timer.setTimerType(Qt::PreciseTimer);
}

} // namespace

SequenceWindow::SequenceWindow(const QString &portPath)
{
    fixKorvanesSize(*this);
    m_port.setPortName(portPath);
    setUp(m_poll, u"poll"_s, kStatusPollMs);
    connect(&m_poll, &QTimer::timeout, this, &SequenceWindow::poll);
    connect(&m_port, &QSerialPort::readyRead, this, [this] {
        // Logged before the check, which searches the log and not the bytes that just came.
        logReceived(m_port.readAll());
        dialWhenIdle();
    });
}

bool SequenceWindow::dial()
{
    // Markers left from an earlier run would otherwise count as an answer.
    emptyReceived();
    if (!m_port.open(QIODevice::ReadWrite) || !m_port.setBaudRate(QSerialPort::Baud38400)
        || !m_port.setDataBits(QSerialPort::Data8) || !m_port.setParity(QSerialPort::NoParity)
        || !m_port.setStopBits(QSerialPort::OneStop)
        || !m_port.setFlowControl(QSerialPort::NoFlowControl))
        return false;
    // The first poll goes out one full interval after this, not at once.
    m_poll.start();
    sequenceStarted();
    return true;
}

void SequenceWindow::dialWhenIdle()
{
    // The running poll timer also marks the sequence as not yet dialled, so later arrivals or
    // watch ticks cannot dial twice. The markers may come in separate arrivals, but both before
    // the next poll empties the log.
    if (!m_poll.isActive() || !receivedHolds(kRingOff) || !receivedHolds(kDialOff))
        return;
    send("/H11\r\n");
    send("/D,,,0120-000-000\r\n");
    m_poll.stop();
    sequenceEnded();
}

void SequenceWindow::send(QByteArrayView line)
{
    m_port.write(line.data(), line.size());
    logSent(line);
}

QByteArray SequenceWindow::timeStamp()
{
    return QTime::currentTime().toString(u"(hh:mm:ss) "_s).toLatin1();
}

void SequenceWindow::poll()
{
    emptyReceived();
    send("/S\r\n");
}

PlainWindow::PlainWindow(const QString &portPath)
    : SequenceWindow(portPath)
    , m_rx(this)
    , m_tx(this)
    , m_decoder("Shift_JIS")
{
    // Qt may have no converter for this encoding; Latin-1 is built in and turns each byte into one
    // character.
    if (!m_decoder.isValid())
        m_decoder = QStringDecoder(QStringDecoder::Latin1);
    for (QPlainTextEdit *pane : {&m_rx, &m_tx}) {
        pane->setReadOnly(true);
        pane->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    place(m_rx, 90, 105, 3315, 2490);
    place(m_tx, 3480, 120, 3405, 2490);
    setUp(m_watch, u"watch"_s, kIdleWatchMs);
    connect(&m_watch, &QTimer::timeout, this, &PlainWindow::dialWhenIdle);
}

void PlainWindow::logReceived(QByteArrayView bytes)
{
    // The decoder is a member because it keeps state: a two-byte character split between arrivals
    // is completed by the next one.
    append(m_rx, QString::fromLatin1(timeStamp()) + m_decoder(bytes));
}

void PlainWindow::logSent(QByteArrayView bytes)
{
    append(m_tx, QString::fromLatin1(timeStamp()) + QString::fromLatin1(bytes));
}

void PlainWindow::emptyReceived()
{
    m_rx.clear();
}

bool PlainWindow::receivedHolds(QByteArrayView marker) const
{
    // A null cursor means no match. This search ignores case by default, unlike the byte search in
    // FloorWindow.
    return !m_rx.document()->find(QString::fromLatin1(marker)).isNull();
}

void PlainWindow::sequenceStarted()
{
    m_watch.start();
}

void PlainWindow::sequenceEnded()
{
    m_watch.stop();
}

void PlainWindow::append(QPlainTextEdit &pane, const QString &entry)
{
    QScrollBar *bar = pane.verticalScrollBar();
    // Read before the insertion, which can raise the maximum. An empty pane has both at 0 and so
    // follows its end from the start.
    const bool atEnd = bar->value() == bar->maximum();
    QTextCursor cursor(pane.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString(entry).replace(u"\r\n"_s, u"\n"_s));
    if (atEnd)
        bar->setValue(bar->maximum());
}

FloorWindow::FloorWindow(const QString &portPath)
    : SequenceWindow(portPath)
{ }

void FloorWindow::logReceived(QByteArrayView bytes)
{
    m_rx += timeStamp();
    m_rx += bytes;
}

void FloorWindow::logSent(QByteArrayView bytes)
{
    m_tx += timeStamp();
    m_tx += bytes;
}

void FloorWindow::emptyReceived()
{
    m_rx.clear();
}

bool FloorWindow::receivedHolds(QByteArrayView marker) const
{
    return m_rx.contains(marker);
}

RowStrip::RowStrip(QWidget *parent)
    : QWidget(parent)
{
    // Qt then leaves the background unerased, so paintEvent() must fill all of the area it is
    // given.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void RowStrip::entryLogged()
{
    // The clock is invalid until the first entry, which therefore moves the strip at once. Entries
    // inside a frame are dropped, not put off: were a frame 40 ms, entries at 0, 10 and 45 ms
    // would move it at 0 and 45.
    if (m_sinceMove.isValid() && m_sinceMove.elapsed() < TrafficPane::kFrameMs)
        return;
    m_sinceMove.start();
    // A negative distance moves the picture up; Qt then asks for a repaint of the bared row at the
    // bottom.
    scroll(0, -fontMetrics().lineSpacing());
}

void RowStrip::paintEvent(QPaintEvent *event)
{
    QPainter(this).fillRect(event->rect(), palette().base());
}

RepaintingFloorWindow::RepaintingFloorWindow(const QString &portPath)
    : FloorWindow(portPath)
    , m_strip(this)
{
    place(m_strip, 3480, 120, 3405, 2490);
}

void RepaintingFloorWindow::logReceived(QByteArrayView bytes)
{
    FloorWindow::logReceived(bytes);
    m_strip.entryLogged();
}

void RepaintingFloorWindow::logSent(QByteArrayView bytes)
{
    FloorWindow::logSent(bytes);
    m_strip.entryLogged();
}

BareTimers::BareTimers()
{
    fixKorvanesSize(*this);
    setUp(m_watch, u"watch"_s, kIdleWatchMs);
    setUp(m_poll, u"poll"_s, kStatusPollMs);
}

void BareTimers::start()
{
    // Neither timer is connected to anything, yet each timeout still wakes the event loop, which
    // is the cost wanted here.
    m_watch.start();
    m_poll.start();
}
