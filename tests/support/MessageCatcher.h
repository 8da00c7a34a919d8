#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

// Closes each message box that a modal call opens while it lives and remembers its title and
// text, so that a test can call code that reports an error without blocking.
class MessageCatcher : public QObject
{
public:
    MessageCatcher();

    QStringList titles;
    QStringList texts;

private:
    QTimer m_timer;
};
