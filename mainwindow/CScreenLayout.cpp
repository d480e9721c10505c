/*
 * Creates the three stacked widgets and publishes them through globals, by which other code
 * reaches them.
 */
#include "mainwindow/CScreenLayout.h"

#include "panels/CDlgCutButton.h"
#include "wall/CMonitorView.h"
#include "wall/CScreenView.h"
#include "project/globals.h"
#include "mainwindow/viewglobals.h"

#include <QVBoxLayout>

CScreenLayout::CScreenLayout(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout;
    auto* bar = new CDlgCutButton;
    g_dlgCutButton = bar;
    g_screenView = new CScreenView;
    g_monitorView = new CMonitorView;
    g_monitorView->setFixedHeight(125);
    layout->addWidget(bar, 0);
    layout->addWidget(g_screenView, 0);
    layout->addWidget(g_monitorView, 0);
    layout->setContentsMargins(0, 0, 0, 0);
    // Makes the three widgets children of this one, which then owns them.
    setLayout(layout);
}

CScreenLayout::~CScreenLayout()
{
    if (g_screenView) {
        // Deleted ahead of the other children; a deleted child leaves its parent's list, so
        // QWidget does not free it again.
        delete g_screenView;
        g_screenView = nullptr;
    }
}
