#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The device's character set, the Japanese Windows Shift_JIS (windows-31j). ASCII passes
// unchanged both ways, controls included.
namespace ShiftJis {

// Decodes a byte stream that arrives in pieces: a character split across two pieces comes out
// whole with the later one. A byte sequence that does not decode gives one U+FFFD and never
// swallows an ASCII byte after it: a lead byte and the byte after it that make no character are
// one U+FFFD, followed by that byte when it is ASCII, as the WHATWG Encoding Standard decodes
// Shift_JIS. The characters are windows-31j's.
class Decoder
{
public:
    QString decode(QByteArrayView bytes);
    // The stream paused: a lead byte still waiting for its trail will get none and is taken for
    // noise, one U+FFFD; otherwise nothing.
    QString flush();
    // Whether a lead byte waits for its trail.
    bool hasPendingLead() const { return m_pendingLead != 0; }

private:
    uchar m_pendingLead = 0;
};

// Text as the device reads it. A character with no encoding is sent as "?".
QByteArray encode(const QString &text);

} // namespace ShiftJis
