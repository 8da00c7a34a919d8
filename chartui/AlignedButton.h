#pragma once

#include <QIcon>
#include <QPixmap>
#include <QPushButton>

// A push button whose icon sits at its left edge while the text stays centred, so a column of
// buttons shows its glyphs in one line.
class AlignedButton : public QPushButton
{
    Q_OBJECT
public:
    explicit AlignedButton(QWidget* parent = nullptr);

    // Hides QAbstractButton::setIcon on purpose: the base keeps no icon and paints only the text.
    // The icon is rendered once, at the current iconSize(), normal mode, off state.
    void setIcon(const QIcon& icon);
    QIcon alignedIcon() const { return m_icon; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon m_icon;
    QPixmap m_pixmap;
};
