/*
 * An event filter on the application object sees each widget's Show event and passes top-level
 * windows, except popups and tooltips, to fit, which shrinks those too large for their screen.
 */
#include "mainwindow/CScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QWidget>

void CScreenFit::install()
{
    static CScreenFit* s_pFilter = nullptr;
    if (s_pFilter)
        return;
    s_pFilter = new CScreenFit(qApp);
    qApp->installEventFilter(s_pFilter);
}

void CScreenFit::fit(QWidget* window)
{
    QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Sizes set on a widget exclude its frame, so the frame comes off the room first: a 16 by 39
    // frame in a 1920 by 1040 area leaves 1904 by 1001.
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    const QSize room = screen->availableGeometry().size() - frame;
    if (window->width() <= room.width() && window->height() <= room.height()
        && window->minimumWidth() <= room.width() && window->minimumHeight() <= room.height())
        return;
    // The layout would set its minimum again: from here on it keeps none.
    if (QLayout* layout = window->layout())
        layout->setSizeConstraint(QLayout::SetNoConstraint);
    // The minimum goes down first, because resize cannot take a window below it.
    window->setMinimumSize(window->minimumSize().boundedTo(room));
    window->resize(window->size().boundedTo(room));
}

bool CScreenFit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const Qt::WindowType type = widget->windowType();
        if (widget->isWindow() && type != Qt::Popup && type != Qt::ToolTip)
            fit(widget);
    }
    // The base filter returns false, so the window still receives its event.
    return QObject::eventFilter(watched, event);
}
