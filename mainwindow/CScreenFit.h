#ifndef CSCREENFIT_H
#define CSCREENFIT_H

#include <QObject>

class QWidget;

// Keeps every window the program shows inside its screen: a window whose
// contents ask for more room than the screen has (a long UI text, say) is
// shown at the screen's size with its contents squeezed, never wider or
// taller than the screen.
class CScreenFit : public QObject
{
    Q_OBJECT
public:
    // Once, after the application object exists (main, and the tests that
    // show windows with long texts).
    static void install();
    // Fits one window now.
    static void fit(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

#endif
