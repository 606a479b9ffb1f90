#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QSerialPort>
#include <QStringDecoder>
#include <QTimer>
#include <QWidget>

// Windows that run Korvane's dial sequence on the same port, for the process-level benchmarks to
// set Korvane's costs beside: a status poll every 2 s that empties the receive log, and dialling
// once the receive log holds both idle markers. Each has a Dial step and a status-poll timer.
class SequenceWindow : public QWidget
{
public:
    // Opens the port at 38400 8N1 and starts the poll; false when the port does not open.
    bool dial();
    QTimer &pollTimer() { return m_poll; }

protected:
    explicit SequenceWindow(const QString &portPath);

    // The step of the sequence that may dial, after something arrived or on a watch tick.
    void dialWhenIdle();
    void send(QByteArrayView line);

    // What the logs are: the window keeps them as it likes.
    virtual void logReceived(QByteArrayView bytes) = 0;
    virtual void logSent(QByteArrayView bytes) = 0;
    virtual void emptyReceived() = 0;
    virtual bool receivedHolds(QByteArrayView marker) const = 0;
    // Called when the poll starts and when the sequence has dialled.
    virtual void sequenceStarted() { }
    virtual void sequenceEnded() { }

    static QByteArray timeStamp();

private:
    void poll();

    QSerialPort m_port;
    QTimer m_poll;
};

// What a careful plain Qt program does: two read-only QPlainTextEdits, each arrival appended at
// the end through a QTextCursor with its "(hh:mm:ss) " stamp, the view following the end while
// it is there; the idle watch searches the receive document every 100 ms.
class PlainWindow : public SequenceWindow
{
public:
    explicit PlainWindow(const QString &portPath);

private:
    void logReceived(QByteArrayView bytes) override;
    void logSent(QByteArrayView bytes) override;
    void emptyReceived() override;
    bool receivedHolds(QByteArrayView marker) const override;
    void sequenceStarted() override;
    void sequenceEnded() override;

    static void append(QPlainTextEdit &pane, const QString &entry);

    QPlainTextEdit m_rx;
    QPlainTextEdit m_tx;
    QStringDecoder m_decoder;
    QTimer m_watch;
};

// The floor: a window that shows nothing and keeps each log once, one byte a character, with
// its stamps; it looks for the idle markers only when something arrives.
class FloorWindow : public SequenceWindow
{
public:
    explicit FloorWindow(const QString &portPath);

protected:
    void logReceived(QByteArrayView bytes) override;
    void logSent(QByteArrayView bytes) override;

private:
    void emptyReceived() override;
    bool receivedHolds(QByteArrayView marker) const override;

    QByteArray m_rx;
    QByteArray m_tx;
};

// A strip that moves its picture up a row and fills the row it bares, drawing no text, at each
// entry that finds its last move a frame (Korvane's panes' frame) or more ago: at most one row a
// frame, and never a wake-up of its own. What showing the logs costs, the text's drawing left out.
class RowStrip : public QWidget
{
public:
    explicit RowStrip(QWidget *parent);
    void entryLogged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QElapsedTimer m_sinceMove;
};

// The floor with a strip where Korvane has its transmit pane: what a window that shows its logs
// through Qt's widgets costs at the least, Qt's repaint, the move and the image sent to the X
// server, for one row a frame.
class RepaintingFloorWindow : public FloorWindow
{
public:
    explicit RepaintingFloorWindow(const QString &portPath);

private:
    void logReceived(QByteArrayView bytes) override;
    void logSent(QByteArrayView bytes) override;

    RowStrip m_strip;
};

// What polling costs at the least: an empty window and two timers of the sequence's periods,
// 100 ms and 2 s, that do nothing.
class BareTimers : public QWidget
{
public:
    BareTimers();
    void start();
    QTimer &pollTimer() { return m_poll; }

private:
    QTimer m_watch;
    QTimer m_poll;
};
