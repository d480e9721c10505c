/*
 * Builds the lower rows of a connection dialog and returns them as a struct of plain pointers. The
 * dialog owns the widgets from their creation, but the three row layouts have no parent, so the
 * caller must add them to the dialog's own layout before they arrange or own anything. No signals
 * are connected here.
 */
#include "project/CConnectFields.h"

#include "viewbase/CDialogKeys.h"

#include "project/globals.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QHBoxLayout* CConnectFields::row(QLabel* label, QWidget* field)
{
    auto* layout = new QHBoxLayout;
    layout->addWidget(label);
    layout->addWidget(field);
    // The stretch takes the spare width, which keeps the label and field together at the left.
    layout->addStretch(0);
    return layout;
}

CConnectFields CConnectFields::build(QDialog* owner)
{
    // Widgets are created in the order they appear, because Qt's default Tab order follows
    // creation.
    CConnectFields f;
    f.modelLabel = new QLabel(uiText(QStringLiteral("/type")), owner);
    f.modelLabel->setFixedWidth(75);
    f.modelLabel->setTextFormat(Qt::PlainText);
    f.modelEdit = new QLineEdit(owner);
    f.modelEdit->setFixedWidth(120);
    f.modelEdit->setReadOnly(true);
    f.modelEdit->setStyleSheet(QStringLiteral("background:#FFF;"));
    // The longest model names fit at this size.
    QFont modelFont = owner->font();
    // Changes a copy of the dialog's font, so the other widgets keep their size.
    modelFont.setPixelSize(11);
    f.modelEdit->setFont(modelFont);
    f.modelLabel->setBuddy(f.modelEdit);

    f.projectLabel = new QLabel(uiText(QStringLiteral("/program_name")), owner);
    f.projectLabel->setFixedWidth(75);
    f.projectLabel->setTextFormat(Qt::PlainText);
    f.projectEdit = new QLineEdit(owner);
    f.projectEdit->setFixedWidth(165);
    f.projectLabel->setBuddy(f.projectEdit);
    f.importButton = new QPushButton(uiText(QStringLiteral("/import")), owner);
    f.importButton->setFixedWidth(50);

    f.testButton = new QPushButton(uiText(QStringLiteral("/connect_test")), owner);
    f.testButton->setFixedWidth(80);
    f.okButton = new QPushButton(uiText(QStringLiteral("/sure_connect")), owner);
    f.okButton->setFixedWidth(50);
    f.cancelButton = new QPushButton(uiText(QStringLiteral("/cancel_connect")), owner);
    f.cancelButton->setFixedWidth(50);
    // No key is a default one: Return in a field presses nothing (Qt would
    // make Import the default and open a file dialog); a focused Cancel
    // takes Return itself.
    CDialogKeys::set(owner, nullptr, {f.cancelButton});

    f.modelLayout = row(f.modelLabel, f.modelEdit);
    // Built by hand because row() takes one label and one field, and this row also holds the
    // import button.
    f.projectLayout = new QHBoxLayout;
    f.projectLayout->addWidget(f.projectLabel);
    f.projectLayout->addWidget(f.projectEdit);
    f.projectLayout->addWidget(f.importButton);
    f.projectLayout->addStretch(0);
    f.buttonLayout = new QHBoxLayout;
    f.buttonLayout->addWidget(f.testButton);
    f.buttonLayout->addWidget(f.okButton);
    f.buttonLayout->addWidget(f.cancelButton);
    f.buttonLayout->addStretch(0);
    return f;
}
