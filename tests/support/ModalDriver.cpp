/*
 * Polls every 5 ms, from whatever event loop is running, for an active popup or else an active
 * modal widget, and hands the first one found to the action.
 */
#include "tests/support/ModalDriver.h"

#include <QApplication>
#include <QWidget>

ModalDriver::ModalDriver(std::function<void(QWidget*)> act)
    : m_act(std::move(act))
{
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        QWidget* widget = QApplication::activePopupWidget();
        if (!widget)
            widget = QApplication::activeModalWidget();
        // Until the five-second deadline, counted from construction, an empty poll just waits for
        // the next tick.
        if (!widget && !m_deadline.hasExpired())
            return;
        m_timer.stop();
        // Reached on a widget or on the expired deadline, and the timer stops either way, so the
        // driver acts at most once.
        m_handled = widget != nullptr;
        if (widget) {
            m_className = QString::fromLatin1(widget->metaObject()->className());
            m_act(widget);
        }
    });
    m_timer.start();
}
