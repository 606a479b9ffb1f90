#include "window_subject.h"

#include "cid.h"
#include "reference_windows.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

bool WindowSubject::isKorvanes(const QString &variant)
{
    return variant == u"korvane"_s || variant == u"hidden"_s;
}

bool WindowSubject::startsAsKorvane(const QString &variant)
{
    return isKorvanes(variant) || variant == u"repaint"_s;
}

WindowSubject::WindowSubject(const QString &variant, const QString &portPath)
{
    if (isKorvanes(variant)) {
        auto *window = new CID;
        window->findChild<QLineEdit *>(u"Tx1Port"_s)->setText(u"3"_s);
        m_dial = [window] {
            window->findChild<QPushButton *>(u"dial1"_s)->click();
        };
        m_pollTimer = window->findChild<QTimer *>(u"Timer1"_s);
        m_window.reset(window);
    } else if (variant == u"timers"_s) {
        auto *window = new BareTimers;
        m_dial = [window] {
            window->start();
        };
        m_pollTimer = &window->pollTimer();
        m_window.reset(window);
    } else {
        SequenceWindow *window = nullptr;
        if (variant == u"plain"_s)
            window = new PlainWindow(portPath);
        else if (variant == u"repaint"_s)
            window = new RepaintingFloorWindow(portPath);
        else
            window = new FloorWindow(portPath);
        m_dial = [window] {
            if (!window->dial())
                qFatal("window_cost: the reference window could not open the port");
        };
        m_pollTimer = &window->pollTimer();
        m_window.reset(window);
    }
    m_window->show();
    if (variant == u"hidden"_s)
        m_window->hide();
}
