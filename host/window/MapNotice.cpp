/*
 * Shows a plain-text message, centred in an opaque white widget, with an optional row of buttons
 * under it. The text can be selected with the mouse. Buttons added later go between two stretches,
 * so the row always stays centred under the message.
 */
#include "host/window/MapNotice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

MapNotice::MapNotice(QWidget* parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
    , m_buttons(new QHBoxLayout)
{
    setObjectName(QStringLiteral("mapNotice"));
    // Opaque: laid over the chart it hides what is drawn below.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_label);
    // The two stretches start with nothing between them. addButton inserts each button before the
    // last stretch, so each new button lands to the right of the earlier ones: the first at
    // position 1, the next at 2.
    m_buttons->addStretch();
    m_buttons->addStretch();
    layout->addLayout(m_buttons);
    layout->addStretch();
}

void MapNotice::setText(const QString& text)
{
    m_label->setText(text);
}

QString MapNotice::text() const
{
    return m_label->text();
}

QPushButton* MapNotice::addButton(const QString& text, const QString& toolTip)
{
    auto* button = new QPushButton(text, this);
    button->setToolTip(toolTip);
    // Between the two stretches, so the row stays centred.
    m_buttons->insertWidget(m_buttons->count() - 1, button);
    return button;
}
