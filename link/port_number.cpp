#include "port_number.h"

#include <QByteArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// The value of `c` as a digit in `base`, or -1.
int digitValue(char c, int base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value < base ? value : -1;
}

qsizetype skipDigits(const QByteArray &s, qsizetype pos)
{
    while (pos < s.size() && digitValue(s[pos], 10) >= 0)
        ++pos;
    return pos;
}

// The digits after &H or &O, read as BASIC does: two's complement in the smallest of 16, 32 and
// 64 bits that holds them, so &HFFFF is -1 and &HFFFFF is 1048575. More than 64 bits give
// infinity, which then fails the range check.
double radixValue(const QByteArray &s, int base)
{
    quint64 value = 0;
    for (qsizetype pos = 2; pos < s.size() && digitValue(s[pos], base) >= 0; ++pos) {
        const quint64 digit = quint64(digitValue(s[pos], base));
        if (value > (std::numeric_limits<quint64>::max() - digit) / quint64(base))
            return std::numeric_limits<double>::infinity();
        value = value * quint64(base) + digit;
    }
    if (value <= std::numeric_limits<quint16>::max())
        return qint16(value);
    if (value <= std::numeric_limits<quint32>::max())
        return qint32(value);
    return double(qint64(value));
}

// The value of a well-formed decimal number, whatever the user's locale: infinity when it is too
// large for a double, 0 when too small.
double parsedDecimal(QByteArrayView number)
{
    if (number.startsWith('+'))
        number = number.sliced(1);
    double value = 0;
    const auto [rest, error] = std::from_chars(number.begin(), number.end(), value);
    if (error != std::errc::result_out_of_range)
        return value;
    // Out of range: too large when the number's first significant digit stands before the
    // point, counting the exponent in.
    const qsizetype exponentAt = std::max(number.indexOf('e'), number.indexOf('E'));
    const QByteArrayView mantissa = exponentAt < 0 ? number : number.first(exponentAt);
    const qsizetype pointAt = mantissa.indexOf('.');
    const QByteArrayView whole = pointAt < 0 ? mantissa : mantissa.first(pointAt);
    const qsizetype leadingZeros
        = std::find_if(whole.begin(), whole.end(), [](char c) { return c != '0' && c != '-'; })
        - whole.begin();
    const qsizetype wholeDigits = whole.size() - leadingZeros;
    qint64 exponent = 0;
    if (exponentAt >= 0) {
        const QByteArrayView digits = number.sliced(exponentAt + 1);
        bool fits = false;
        exponent = digits.toByteArray().toLongLong(&fits);
        if (!fits)
            exponent = digits.startsWith('-') ? -(qint64(1) << 40) : qint64(1) << 40;
    }
    return wholeDigits + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// The longest leading [sign] digits [. digits] [E [sign] digits].
double decimalValue(const QByteArray &s)
{
    qsizetype end = 0;
    if (end < s.size() && (s[end] == '+' || s[end] == '-'))
        ++end;
    const qsizetype mantissaStart = end;
    end = skipDigits(s, end);
    if (end < s.size() && s[end] == '.')
        end = skipDigits(s, end + 1);
    const QByteArrayView mantissa = QByteArrayView(s).sliced(mantissaStart, end - mantissaStart);
    if (std::none_of(mantissa.begin(), mantissa.end(), [](char c) { return c != '.'; }))
        return 0;
    if (end < s.size() && (s[end] == 'e' || s[end] == 'E')) {
        qsizetype exponent = end + 1;
        if (exponent < s.size() && (s[exponent] == '+' || s[exponent] == '-'))
            ++exponent;
        if (skipDigits(s, exponent) > exponent)
            end = skipDigits(s, exponent);
    }
    return parsedDecimal(QByteArrayView(s).first(end));
}

} // namespace

bool isPortFieldBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

std::optional<qint16> portNumberFromText(const QString &text)
{
    QByteArray s;
    s.reserve(text.size());
    for (const QChar c : text) {
        if (isPortFieldBlank(c))
            continue;
        // Only ASCII can be part of a number; anything else ends it like any other letter.
        s.append(c.unicode() < 0x80 ? char(c.unicode()) : '\x7f');
    }

    double value = 0;
    if (s.startsWith("&H") || s.startsWith("&h"))
        value = radixValue(s, 16);
    else if (s.startsWith("&O") || s.startsWith("&o"))
        value = radixValue(s, 8);
    else
        value = decimalValue(s);

    // nearbyint rounds in the default mode: to nearest, exact halves to even.
    const double rounded = std::nearbyint(value);
    if (!(rounded >= std::numeric_limits<qint16>::min()
          && rounded <= std::numeric_limits<qint16>::max()))
        return std::nullopt;
    return qint16(rounded);
}
