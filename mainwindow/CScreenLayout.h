#ifndef CSCREENLAYOUT_H
#define CSCREENLAYOUT_H

#include <QWidget>

// The main window's central area, top to bottom: the switch-type bar, the
// output wall (g_screenView) and the monitor strip (g_monitorView).
class CScreenLayout : public QWidget
{
    Q_OBJECT

public:
    explicit CScreenLayout(QWidget* parent = nullptr);
    ~CScreenLayout() override;
};

#endif
