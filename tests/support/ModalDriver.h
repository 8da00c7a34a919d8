#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <QTimer>

#include <functional>

class QWidget;

// Acts on the first modal dialog or popup menu that opens while a test is blocked in it (a
// static dialog function, a dialog's exec or a menu's exec). It looks every few milliseconds
// from the blocking event loop, gives up after five seconds and stops watching when it goes
// out of scope, so it never acts on a later test's dialog.
class ModalDriver
{
public:
    explicit ModalDriver(std::function<void(QWidget*)> act);
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    // Whether a modal widget or popup showed up and was acted on.
    bool handled() const { return m_handled; }
    // The class name of the widget acted on.
    QString className() const { return m_className; }

private:
    std::function<void(QWidget*)> m_act;
    QTimer m_timer;
    QDeadlineTimer m_deadline{5000};
    bool m_handled = false;
    QString m_className;
};
