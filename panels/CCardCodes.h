#ifndef CCARDCODES_H
#define CCARDCODES_H

#include <QList>
#include <QString>
#include <QStringList>

// The vocabulary of the card dialogs: the two-digit codes of the card menus
// (resolution, video mode, colour standard, picture adjustments, on-screen
// menu keys), the texts the dialogs show for them and the resolution list of
// each card type. A code of 0 means "none"; no real code is 0.
class CCardCodes
{
public:
    // Device menus a code is sent to: code, "C", menu, ".".
    static constexpr int kMenuVideoMode = 2;
    static constexpr int kMenuResolution = 8;

    // Which dialog's resolution texts: codes 07 and 08 read differently.
    enum EColumn { OutputColumn, InputColumn };

    // The resolution code of a text, exact and case-sensitive; 0 when the
    // column has no such text.
    static int resolutionCode(const QString& text, EColumn column);
    // The text of a code in a column; empty when the column has none.
    static QString resolutionText(int code, EColumn column);
    // Every code of the resolution table, ascending.
    static QList<int> resolutionCodes();

    // Resolution lists by card type, in list order; empty for a type without one.
    static QStringList inputResolutions(int inputCardType);
    static QStringList outputResolutions(int outputCardType);

    // Video-mode and colour-standard lists and their codes; a text that is
    // not in the list takes the list's last code.
    static QStringList inputVideoModes();
    static QStringList outputVideoModes();
    static QStringList cvStandards();
    static int inputVideoModeCode(const QString& text);
    static int outputVideoModeCode(const QString& text);
    static int cvStandardCode(const QString& text);

    // The display-setting dialog goes by position: its texts and the code of
    // each position; 0 outside the list.
    static QStringList displayResolutions();
    static QStringList displayModes();
    static int displayResolutionCode(int position);
    static int displayModeCode(int position);

    // Picture adjustments of an input card, in dialog order.
    struct Adjustment
    {
        const char* labelKey;  // UI text key
        int maximum;           // values 0 to maximum
        int menu;              // device menu 20 to 29
    };
    static QList<Adjustment> pictureAdjustments();

    // On-screen menu keys in dialog order.
    struct OsdKey
    {
        const char* labelKey;
        int code;  // sent as code followed by "c15."
    };
    static QList<OsdKey> osdKeys();

    // The card of a port (eight ports per card) and its type in a card list;
    // a card the list does not (yet) hold counts as 0, no card.
    static int cardOfPort(int port);
    static int cardType(const QList<int>& cardTypes, int port);
};

#endif
