#include "mainwindow/CDlgFeedBack.h"

#include "viewbase/CDialogKeys.h"
#include "project/globals.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

CDlgFeedBack::CDlgFeedBack(QWidget* parent)
    : QDialog(parent)
{
    auto* label = new QLabel(uiText(QStringLiteral("/problem_describtion")), this);
    label->setTextFormat(Qt::PlainText);
    m_pTextEdit = new QTextEdit(this);
    m_pTextEdit->setAcceptRichText(false);
    m_pSubmitButton = new QPushButton(uiText(QStringLiteral("/submit_problem")), this);

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addStretch();
    top->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addStretch();
    bottom->addWidget(m_pSubmitButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_pTextEdit);
    layout->addLayout(bottom);

    connect(m_pSubmitButton, &QPushButton::clicked, this, &CDlgFeedBack::sl_submitProblem);
    // No key is the default: Return on a focused Submit submits nothing.
    CDialogKeys::set(this, nullptr, {});
}

void CDlgFeedBack::sl_submitProblem()
{
    // The quoted form escapes quotes and line breaks, so the text stays one line.
    qDebug().nospace() << "text::" << m_pTextEdit->toPlainText();
}
