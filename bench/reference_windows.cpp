#include "reference_windows.h"

#include "commands.h"
#include "dial_sequencer.h"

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
void place(QWidget &control, int left, int top, int width, int height)
{
    const auto px = [&](int twips) {
        return qRound(twips * control.logicalDpiX() / 1440.0);
    };
    control.setGeometry(px(left), px(top), px(width), px(height));
}

} // namespace

SequenceWindow::SequenceWindow(const QString &portPath)
{
    const auto px = [this](int twips) {
        return qRound(twips * logicalDpiX() / 1440.0);
    };
    setFixedSize(px(6990), px(3210));
    m_port.setPortName(portPath);
    m_poll.setObjectName(u"poll"_s);
    m_poll.setInterval(kStatusPollMs);
    m_poll.setTimerType(Qt::PreciseTimer);
    connect(&m_poll, &QTimer::timeout, this, &SequenceWindow::poll);
    connect(&m_port, &QSerialPort::readyRead, this, [this] {
        logReceived(m_port.readAll());
        dialWhenIdle();
    });
}

bool SequenceWindow::dial()
{
    emptyReceived();
    if (!m_port.open(QIODevice::ReadWrite) || !m_port.setBaudRate(QSerialPort::Baud38400)
        || !m_port.setDataBits(QSerialPort::Data8) || !m_port.setParity(QSerialPort::NoParity)
        || !m_port.setStopBits(QSerialPort::OneStop)
        || !m_port.setFlowControl(QSerialPort::NoFlowControl))
        return false;
    m_poll.start();
    sequenceStarted();
    return true;
}

void SequenceWindow::dialWhenIdle()
{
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
    if (!m_decoder.isValid())
        m_decoder = QStringDecoder(QStringDecoder::Latin1);
    for (QPlainTextEdit *pane : {&m_rx, &m_tx}) {
        pane->setReadOnly(true);
        pane->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    place(m_rx, 90, 105, 3315, 2490);
    place(m_tx, 3480, 120, 3405, 2490);
    m_watch.setObjectName(u"watch"_s);
    m_watch.setInterval(kIdleWatchMs);
    m_watch.setTimerType(Qt::PreciseTimer);
    connect(&m_watch, &QTimer::timeout, this, &PlainWindow::dialWhenIdle);
}

void PlainWindow::logReceived(QByteArrayView bytes)
{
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

BareTimers::BareTimers()
{
    const auto px = [this](int twips) {
        return qRound(twips * logicalDpiX() / 1440.0);
    };
    setFixedSize(px(6990), px(3210));
    for (QTimer *timer : {&m_watch, &m_poll})
        timer->setTimerType(Qt::PreciseTimer);
    m_watch.setObjectName(u"watch"_s);
    m_poll.setObjectName(u"poll"_s);
    m_watch.setInterval(kIdleWatchMs);
    m_poll.setInterval(kStatusPollMs);
}

void BareTimers::start()
{
    m_watch.start();
    m_poll.start();
}
