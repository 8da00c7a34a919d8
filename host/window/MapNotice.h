#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

// A message where a map would be, with optional buttons under it: the Map tab's page before a
// dataset can be mapped, and the sheet laid over the chart while the map of a newly opened file
// is not ready, so that the previous file's map never shows under the new file's name.
class MapNotice : public QWidget
{
    Q_OBJECT
public:
    explicit MapNotice(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    // A button under the text, owned by the notice.
    QPushButton* addButton(const QString& text, const QString& toolTip);

private:
    QLabel* m_label;
    QHBoxLayout* m_buttons;
};
