#ifndef CCARDDIALOGS_H
#define CCARDDIALOGS_H

#include "panels/CCardCodes.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QString>
#include <QStringList>

class QGroupBox;
class QPushButton;
class QWidget;

// What the card dialogs share: the ports they offer, the rows they are built
// of and the checks before sending. Ports are listed for the cards that the
// last card report named present; a card the report did not (yet) name counts
// as absent. Lookups never add entries to the models.
class CCardDialogs
{
public:
    // Every port of every present input or output card, ascending.
    static QList<int> inputPorts();
    static QList<int> outputPorts();
    // The card type of a port's card; 0 when the card is absent or unknown.
    static int inputCardType(int port);
    static int outputCardType(int port);
    // The input's name in the input tree, the output's name on its wall tile;
    // the port number when there is none.
    static QString inputName(int port);
    static QString outputName(int port);

    // Fills a dialog's name and number lists (entry i of both is one port)
    // with the given ports.
    static void fillLists(QComboBox* names, QComboBox* numbers, const QList<int>& ports, bool output);
    // The number list's entry of a port; -1 when it is not listed.
    static int indexOfPort(const QComboBox* numbers, int port);

    // Gives a list a fixed size; fitWidth may widen it.
    static void fixSize(QComboBox* combo, int width, int height);
    // A plain-text label of fixed size, wider when its text needs it.
    static QLabel* fixedLabel(const QString& text, int width, int height, QWidget* parent);
    // Widens a list of fixed width (never narrows it) so that the widest of
    // texts shows whole in its field, in the list's own font.
    static void fitWidth(QComboBox* combo, const QStringList& texts);
    // The texts of a list's entries.
    static QStringList entryTexts(const QComboBox* combo);
    // The row of the name and number lists with their labels.
    static QHBoxLayout* portRow(const QString& nameText, QComboBox* names, const QString& numberText,
                                QComboBox* numbers, QWidget* parent);
    // The resolution row of a dialog (its m_pResolutionLabel, m_pResolutionCombo
    // and m_pResolutionLayout), wide enough for every text of the column; a
    // change of the list hands the entry's text to the dialog's
    // sl_resolutionComboboxChanged.
    template <class Dialog>
    static void buildResolutionRow(Dialog* dialog, const QString& labelText, CCardCodes::EColumn column)
    {
        dialog->m_pResolutionLabel = new QLabel(labelText, dialog);
        dialog->m_pResolutionLabel->setTextFormat(Qt::PlainText);
        QComboBox* combo = new QComboBox(dialog);
        fixSize(combo, 150, 20);
        QStringList texts;
        for (int code : CCardCodes::resolutionCodes())
            texts << CCardCodes::resolutionText(code, column);
        fitWidth(combo, texts);
        dialog->m_pResolutionCombo = combo;
        dialog->m_pResolutionLayout = new QHBoxLayout;
        dialog->m_pResolutionLayout->addWidget(dialog->m_pResolutionLabel);
        dialog->m_pResolutionLayout->addWidget(combo);
        QObject::connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), dialog,
                         [dialog, combo](int i) { dialog->sl_resolutionComboboxChanged(combo->itemText(i)); });
    }
    // The untitled box with OK and Cancel between stretches; both close the dialog.
    static QGroupBox* closeButtonBox(QWidget* dialog, QPushButton* ok, QPushButton* cancel, QHBoxLayout* row);
    // The on-screen menu box: up; left and right; down. keys gets up, down, left, right.
    static QGroupBox* osdBox(QWidget* parent, QList<QPushButton*>* keys);

    // False, after the locked notice, while the screen is locked: every
    // command of a card dialog asks first.
    static bool maySend(QWidget* dialog);
    // A picture value within 0 to maximum; otherwise a warning and false.
    static bool checkValue(QWidget* dialog, int value, int maximum);
};

#endif
