#include "user_messages.h"

#include "port_locator.h"

#include <algorithm>

using namespace Qt::StringLiterals;

// Every text is filled in by one multi-argument arg(), so that a "%" in a path or in the OS's
// own words is never taken for a place of the next argument.
namespace UserMessages {

QString portName(int number)
{
    return u"COM%1"_s.arg(number);
}

QString guardedPortName(int number, const QString &device)
{
    return u"%1（%2）"_s.arg(portName(number), device);
}

QString linkedDevice(const QString &link, const QString &device)
{
    return u"%1 → %2"_s.arg(link, device);
}

QString portNumberOutOfRange(const QString &field)
{
    return u"COMポートの番号「%1」はポート番号として扱える範囲（-32768〜32767）を超えています。1〜96 などの番号を入れてください。"_s
        .arg(field);
}

QString portFieldReadAs(const QString &field, int number)
{
    if (field.trimmed().isEmpty())
        return u"ポート番号の欄が空なので、%1 と読みました。"_s.arg(QString::number(number));
    // The field's rule reads ASCII digits only; full-width ones read as letters do.
    const bool fullWidthDigits = std::any_of(field.cbegin(), field.cend(),
                                             [](QChar c) { return c >= u'０' && c <= u'９'; });
    return u"ポート番号の欄の「%1」を %2 と読みました（欄の先頭にある半角の数だけを読みます）。%3"_s
        .arg(field, QString::number(number),
             fullWidthDigits ? u"数字は半角で入れてください。"_s : QString());
}

#ifdef Q_OS_WIN

QString noSuchPort(int number)
{
    return u"%1 というポートはありません。デバイス マネージャーの「ポート (COM と LPT)」に出ている機器の COM 番号（COM3 なら 3）を入れてください。"_s
        .arg(portName(number));
}

QString deviceNotFound(int number, const QString &target, const QString &reason)
{
    return u"%1 を開けません: %2 が見つかりません（%3）。機器がつながっているか、デバイス マネージャーの「ポート (COM と LPT)」にこの番号があるかを確かめてください。"_s
        .arg(portName(number), target, reason);
}

#else

QString noSuchPort(int number)
{
    return u"%1 というポートはありません。COM1〜COM96 を指定するか、%2 に com%3 という名前で機器へのリンクを置いてください。"_s
        .arg(portName(number), PortLocator::linkFolder(), QString::number(number));
}

QString deviceNotFound(int number, const QString &target, const QString &reason)
{
    return u"%1 を開けません: %2 が見つかりません（%3）。機器がつながっているか、%4 のリンクが正しいかを確かめてください。"_s
        .arg(portName(number), target, reason, PortLocator::linkFolder());
}

QString accessDenied(int number, const QString &target, const QString &reason)
{
    return u"%1 を開けません: %2 を開く権限がありません（%3）。このユーザーを dialout グループに加えて（sudo adduser $USER dialout）、ログインし直してください。"_s
        .arg(portName(number), target, reason);
}

QString notASerialDevice(int number, const QString &target)
{
    return u"%1 を開けません: %2 はシリアル デバイスではありません。%3 のリンクが機器のデバイス（/dev/ttyUSB0 など）を指しているかを確かめてください。"_s
        .arg(portName(number), target, PortLocator::linkFolder());
}

#endif

QString portInUse(int number, const QString &target, const QString &reason)
{
    return u"%1 を開けません: %2 はほかのプログラムが使っています%3。そのプログラムを終えてから、もう一度発信してください。"_s
        .arg(portName(number), target, reason.isEmpty() ? QString() : u"（%1）"_s.arg(reason));
}

QString openFailed(int number, const QString &target, const QString &reason)
{
    return u"%1 を開けません: %2（%3）。"_s.arg(portName(number), target, reason);
}

QString portNotOpen(int number)
{
    return u"%1 は開いていません。"_s.arg(portName(number));
}

QString writeFailed(int number, const QString &reason)
{
    return u"%1 に書き込めません（%2）。"_s.arg(portName(number), reason);
}

QString hangUpNotSent()
{
    return u"切断コマンド（/H00）を送れないまま、ポートを閉じました。機器がまだ回線をつないでいるなら、機器の側で切ってください。"_s;
}

QString deviceLost(int number)
{
    return u"%1 の機器との接続が切れたので、ポートを閉じました（機器が外されたか、電源が切れたか、機器の側で回線が切られました）。機器をつなぎ直してから、もう一度発信してください。"_s
        .arg(portName(number));
}

QString hangUpNotDrained(int number, int waitedMs, qint64 pendingBytes)
{
    return u"%1: 切断コマンド（/H00）が %2 ms のうちに送り出せず、未送信の %3 バイトを捨ててポートを閉じました。回線がまだつながっているかもしれません。機器の側で切ってください。"_s
        .arg(portName(number), QString::number(waitedMs), QString::number(pendingBytes));
}

#ifdef Q_OS_WIN

QString guardNotStarted(const QString &portName, const QString &reason)
{
    return u"%1: 回線の見張り（korvane-guard.exe）を起動できません（%2）。この通話は見張りなしで続けます: Korvane がタスク マネージャーなどで強制終了されると、回線はつながったまま残ります。通話は「停止」で終えてください。korvane-guard.exe が korvane.exe と同じフォルダーにあるか、ウイルス対策ソフトが隔離していないかを確かめ、なければ Korvane を入れ直してください。"_s
        .arg(portName, reason);
}

QString guardStartTimedOut(int waitedMs)
{
    return u"%1 ms のうちに起動しませんでした"_s.arg(QString::number(waitedMs));
}

QString guardStarterFailed(qint64 code)
{
    return u"終了コード %1"_s.arg(QString::number(code));
}

QString guardStuck(const QString &portName, int waitedMs)
{
    return u"%1: 回線の見張り（korvane-guard.exe）が %2 ms のうちに終わらないので、終わらせました。この通話のあいだ、見張りは働いていなかったかもしれません。続くときは、ウイルス対策ソフトなどが korvane-guard.exe を止めていないかを確かめてください。"_s
        .arg(portName, QString::number(waitedMs));
}

QString guardEndedEarly(const QString &portName, qint64 how)
{
    return u"%1: 回線の見張り（korvane-guard.exe）が通話の途中で、終了コード %2 で終わっていました。そのあとで Korvane が強制終了されていたら、回線はつながったまま残っていました。続くときは、ウイルス対策ソフトなどが korvane-guard.exe を止めていないかを確かめてください。"_s
        .arg(portName, QString::number(how));
}

#else

QString guardNotStarted(const QString &portName, const QString &reason)
{
    return u"%1: 強制終了のときに回線を切る見張りのプロセスを起動できません（%2）。この通話は見張りなしで続けます: Korvane が kill -9 などで強制終了されると、回線はつながったまま残ります。通話は「停止」で終えてください。ほかのプログラムを終えてから、もう一度発信してください。"_s
        .arg(portName, reason);
}

QString guardStuck(const QString &portName, int waitedMs)
{
    return u"%1: 回線の見張りのプロセスが %2 ms のうちに終わらないので、終わらせました。この通話のあいだ、見張りは働いていなかったかもしれません。"_s
        .arg(portName, QString::number(waitedMs));
}

QString guardEndedEarly(const QString &portName, qint64 how)
{
    return u"%1: 回線の見張りのプロセスが通話の途中でシグナル %2 で終わっていました。そのあとで Korvane が強制終了されていたら、回線はつながったまま残っていました。"_s
        .arg(portName, QString::number(how));
}

#endif

} // namespace UserMessages
