#ifndef CELIDINGCOMBOBOX_H
#define CELIDINGCOMBOBOX_H

#include <QComboBox>
#include <QString>

// A combo box whose closed face shows the current text whole when it fits
// and cut with an ellipsis when it does not, never clipped mid-letter. The
// list shows the texts whole.
class CElidingComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit CElidingComboBox(QWidget* parent = nullptr);

    // The text the closed face shows.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

#endif
