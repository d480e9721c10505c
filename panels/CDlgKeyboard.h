#ifndef CDLGKEYBOARD_H
#define CDLGKEYBOARD_H

#include <QList>
#include <QMap>
#include <QVarLengthArray>
#include <QWidget>

#include <array>

class QPalette;
class QPushButton;
class QHBoxLayout;
class QVBoxLayout;

// The keypad: one key per input and per output, the switch-type keys and
// Enter. An input key makes its input current; output keys and select-all
// edit the outputs listed under it; Enter routes them. Routing reports from
// the device move outputs between the inputs' lists (showRoute).
class CDlgKeyboard : public QWidget
{
    Q_OBJECT
public:
    static const int kMaxPorts = 288;
    static const int kMaxRows = 9;

    explicit CDlgKeyboard(QWidget* parent = nullptr);
    ~CDlgKeyboard() override;

    // The device shows input (0: off, up to kMaxPorts) on output; an output
    // beyond the port count is ignored.
    void showRoute(int input, int output);

    // The outputs listed under an input; empty when none.
    QList<int> outputsOfInput(int input) const;
    // Replaces the list of an input and returns the one it had.
    QList<int> setOutputsOfInput(int input, const QList<int>& outputs);

    // Shows a switch type as the current one, whichever panel chose it: its
    // key (none for type 8) disabled with the current look, the other type
    // keys enabled with the normal look.
    void showSwitchType(int switchType);

    // The key's caption, in its font, fits the part of the key the style
    // draws it in.
    static bool captionFits(const QPushButton* key);

public slots:
    void sl_OutPutSigBtn();
    void sl_AVBtn();
    void sl_AudioBtn();
    void sl_VoideBtn();
    void sl_Rs232Btn();
    void sl_comAgainstBtn();
    void sl_IRBtn();
    void sl_IRAgainstBtn();
    void sl_EnterBtn();
    void sl_upBtn();
    void sl_downBtn();

public:
    // Entry n-1 holds the key of port n; entries beyond the port count stay null.
    QPushButton* m_pInputBtn[kMaxPorts] = {};
    QPushButton* m_pOutputBtn[kMaxPorts] = {};
    QPushButton* m_pSignalInBtn = nullptr;
    // Accessible name "able" while an input is current, "unable" otherwise.
    QPushButton* m_pSelectAllBtn = nullptr;
    QPushButton* m_pAVBtn = nullptr;
    QPushButton* m_pAudioBtn = nullptr;
    QPushButton* m_pVoideBtn = nullptr;
    QPushButton* m_pRs232Btn = nullptr;
    QPushButton* m_pComAgainstBtn = nullptr;
    QPushButton* m_pIRBtn = nullptr;
    QPushButton* m_pIRAgainstBtn = nullptr;
    QPushButton* m_pEnterBtn = nullptr;
    QHBoxLayout* m_pInputRowLayout[kMaxRows] = {};
    QVBoxLayout* m_pInputLayout = nullptr;
    QHBoxLayout* m_pTypeLayout = nullptr;
    QHBoxLayout* m_pOutputRowLayout[kMaxRows] = {};
    QVBoxLayout* m_pOutputLayout = nullptr;
    QPushButton* m_pCurInputBtn = nullptr;
    int m_nCurInput = 0;
    // Written only through setOutputsOfInput and the keypad's own edits,
    // which keep m_inputsListing in step.
    QMap<int, QList<int>> m_outputsOfInput;

private:
    // For each output 1 to kMaxPorts, the inputs whose list holds it, so a
    // report touches only the lists it changes.
    std::array<QVarLengthArray<int, 2>, kMaxPorts + 1> m_inputsListing;
    // The look last given to each output key (null: the style's default).
    std::array<const QPalette*, kMaxPorts + 1> m_outputLook {};

    void listOutput(int input, int output);
    void unlistOutput(int input, int output);
    void setOutputLook(int output, const QPalette& look);

    void buildKeys();
    // Makes every key's caption fit the key as laid out: the font of the
    // port keys, and of each other key, shrinks until it does.
    void fitCaptions();
    void initState();
    void initTypeKeys();

    void resetAVBtn();
    void resetAudioBtn();
    void resetVoideBtn();
    void resetRs232Btn();
    void resetComAgainstBtn();
    void resetIRBtn();
    void resetIRAgainstBtn();

    // Stores the type and shows it. Refused, with the locked notice, while
    // the screen is locked.
    void chooseType(int switchType);
    // Builds rows of port keys into rowLayouts and keys, connected to slot.
    void buildPortRows(QVBoxLayout* into, QHBoxLayout** rowLayouts, QPushButton** keys, int perRow, int rows,
                       void (CDlgKeyboard::*slot)());
    // The port of a key from its caption; 0 unless it is that port's key in keys.
    int portOfKey(QPushButton* key, QPushButton* const* keys) const;
    QPushButton* outputKey(int output) const;
    void setEnterEnabled(bool on);
    void setSelectAllState(bool able);
};

#endif
