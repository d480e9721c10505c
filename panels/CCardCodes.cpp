/*
 * Translates between the texts the card dialogs list and the numeric codes behind them, working
 * from constant tables alone, so calls may come in any order. Resolutions are held once, with an
 * output and an input text per code; the lists per card type name codes only and draw their texts
 * from that table. Video modes and colour standards are matched by text, the display-setting lists
 * by position. Small templates do the searching, and the public functions pick the table and the
 * column.
 */
#include "panels/CCardCodes.h"

#include <iterator>

namespace {

struct ResolutionRow
{
    // Must not be 0, because resolutionCode returns 0 for a text it cannot find.
    int code;
    const char* output;  // null: the output dialogs have no such row
    const char* input;   // null: the input dialog has no such row
};

// Kept in ascending code order, since resolutionCodes returns the rows as they stand. A text has a
// code only within its column: "1440x900 @60" is 8 for an output but 0, not found, for an input.
const ResolutionRow kResolutions[] = {
    {1, "800x600 @60", "800x600 @60"},
    {2, "1024x768 @60", "1024x768 @60"},
    {3, "1280x720 @60", "1280x720 @60"},
    {4, "1280x800 @60", "1280x800 @60"},
    {5, "1280x1024 @60", "1280x1024 @60"},
    {7, "1400x1050 @60", "1400x900 @60"},
    {8, "1440x900 @60", "1440x1050 @60"},
    {9, "1600x900 @60", "1600x900 @60"},
    {11, "1680x1050 @60", "1680x1050 @60"},
    {12, "1920x1080 @60", "1920x1080 @60"},
    {19, "1920x1080 @50", nullptr},
    {20, "1920x1080 @30", nullptr},
    {21, "1920x1080 @25", nullptr},
    {22, "1920x1080 @24", nullptr},
    {24, "1280x720 @50", nullptr},
    {25, "1280x720 @30", nullptr},
    {26, "1280x720 @25", nullptr},
    {29, "1280x768 @60", "1280x768 @60"},
    {30, "1280x960 @60", nullptr},
    {31, "1360x768 @60", nullptr},
    {32, "1366x768 @60", "1366x768 @60"},
    {33, "1600x1200 @60", "1600x1200 @60"},
    {34, "1920x1200 @60", "1920x1200 @60"},
    {35, "1920x1080i @60", nullptr},
    {36, "1920x1080i @50", nullptr},
};

// A resolution list: the card type and the codes in list order.
struct ResolutionList
{
    int cardType;
    QList<int> codes;
};

// Each code needs a text in the input column; one without it, such as 19, would show up as an
// empty entry.
const ResolutionList kInputLists[] = {
    {3, {1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 32, 33, 34}},
    {6, {1, 2, 3, 5, 12, 29, 33, 34}},
};

// The order of the codes is the order of the entries: type 6 starts with 1920x1080 @60 (12) and
// has 1280x720 @60 (3) in sixth place.
const ResolutionList kOutputLists[] = {
    {4, {1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 19, 24, 32, 33, 34, 35, 36}},   // VGA
    {5, {1, 2, 3, 5, 8, 12, 19, 24, 29, 30, 31, 32, 33}},                // DVI85
    {6, {12, 19, 20, 21, 22, 3, 24, 25, 26}},                            // SDI
    {9, {1, 2, 3, 5, 29, 8, 12, 19, 24, 32, 31, 33, 30}},                // PJ
};

// A list of texts with their codes; the last row also takes every other text.
struct NamedCode
{
    const char* text;
    int code;
};

// The last row is what namedCode falls back on, so appending or reordering rows changes the code
// of an unlisted text: 12 here, 5 for the output modes, 17 for the colour standards.
const NamedCode kInputVideoModes[] = {{"CV", 1}, {"YPbPr", 3}, {"VGA", 5}, {"YC", 12}};
const NamedCode kOutputVideoModes[] = {{"CV", 1}, {"YPbPr", 3}, {"VGA", 5}};
const NamedCode kCvStandards[] = {{"NTSC-M", 13}, {"NTSC-443", 14}, {"PAL-D", 15}, {"PAL-B", 16}, {"SECAM", 17}};

// The display-setting dialog's lists: entry texts (exact spacing) by position.
const NamedCode kDisplayResolutions[] = {
    {" 800 x 600  @60HZ", 1}, {"1280 x 720  @60HZ", 2}, {"1280 x 768  @60HZ", 3}, {"1280 x 800  @60HZ", 4},
    {"1280 x 1024 @60HZ", 5}, {"1440 x 900  @60HZ", 7}, {"1440 x 1050 @60HZ", 8}, {"1600 x 900  @60HZ", 9},
    {"1680 x 1050 @60HZ", 11}, {"1920 x 1080 @60HZ", 12},
};
const NamedCode kDisplayModes[] = {{"CV 模式", 1}, {"YC 模式", 12}, {"VGA模式", 5}, {"PYbPr模式", 3}};

const CCardCodes::Adjustment kAdjustments[] = {
    {"/luminance", 99, 20},        {"/contrast", 99, 21},           {"/saturability", 99, 22},
    {"/phase", 63, 23},            {"/clock_low-order", 99, 24},    {"/clock_high-order", 99, 25},
    {"/horizon_left_move", 99, 26}, {"/horizon_right_move", 99, 27}, {"/vertical_top_move", 23, 28},
    {"/vertical_down_move", 23, 29},
};

// CCardDialogs::osdBox places its buttons by index into this order, so a reordering here would
// move them.
const CCardCodes::OsdKey kOsdKeys[] = {{"/up", 5}, {"/down", 6}, {"/left", 3}, {"/right", 4}};

const char* columnText(const ResolutionRow& row, CCardCodes::EColumn column)
{
    return column == CCardCodes::InputColumn ? row.input : row.output;
}

// Taking the array by reference lets N be deduced, so the loop covers a table of any length. A
// card type without a row leaves the result empty.
template <size_t N>
QStringList listTexts(const ResolutionList (&lists)[N], int cardType, CCardCodes::EColumn column)
{
    QStringList out;
    for (const ResolutionList& list : lists) {
        if (list.cardType != cardType)
            continue;
        for (int code : list.codes)
            out << CCardCodes::resolutionText(code, column);
    }
    return out;
}

// Decodes as UTF-8 because the display modes contain Chinese characters.
template <size_t N>
QStringList namedTexts(const NamedCode (&rows)[N])
{
    QStringList out;
    for (const NamedCode& row : rows)
        out << QString::fromUtf8(row.text);
    return out;
}

template <size_t N>
int namedCode(const NamedCode (&rows)[N], const QString& text)
{
    for (const NamedCode& row : rows) {
        if (text == QString::fromUtf8(row.text))
            return row.code;
    }
    // An empty text ends here too. Unlike with resolutionCode, the caller cannot tell this result
    // from a real match on the last row.
    return rows[N - 1].code;
}

// For the display resolutions, position 5 gives 7, while 10, one past the end, gives 0, as does
// the -1 of a combo box without a selection.
template <size_t N>
int positionCode(const NamedCode (&rows)[N], int position)
{
    return position >= 0 && position < int(N) ? rows[position].code : 0;
}

} // namespace

int CCardCodes::resolutionCode(const QString& text, EColumn column)
{
    for (const ResolutionRow& row : kResolutions) {
        const char* t = columnText(row, column);
        // Without the null test an empty text would equal the first row lacking a text in this
        // column, which for inputs is code 19.
        if (t && text == QLatin1String(t))
            return row.code;
    }
    return 0;
}

QString CCardCodes::resolutionText(int code, EColumn column)
{
    for (const ResolutionRow& row : kResolutions) {
        // A null column text turns into an empty string here, so the caller sees the same result
        // as for an unknown code.
        if (row.code == code)
            return QLatin1String(columnText(row, column));
    }
    return QString();
}

QList<int> CCardCodes::resolutionCodes()
{
    QList<int> out;
    for (const ResolutionRow& row : kResolutions)
        out << row.code;
    return out;
}

QStringList CCardCodes::inputResolutions(int inputCardType)
{
    return listTexts(kInputLists, inputCardType, InputColumn);
}

QStringList CCardCodes::outputResolutions(int outputCardType)
{
    return listTexts(kOutputLists, outputCardType, OutputColumn);
}

QStringList CCardCodes::inputVideoModes()
{
    return namedTexts(kInputVideoModes);
}

QStringList CCardCodes::outputVideoModes()
{
    return namedTexts(kOutputVideoModes);
}

QStringList CCardCodes::cvStandards()
{
    return namedTexts(kCvStandards);
}

int CCardCodes::inputVideoModeCode(const QString& text)
{
    return namedCode(kInputVideoModes, text);
}

int CCardCodes::outputVideoModeCode(const QString& text)
{
    return namedCode(kOutputVideoModes, text);
}

int CCardCodes::cvStandardCode(const QString& text)
{
    return namedCode(kCvStandards, text);
}

QStringList CCardCodes::displayResolutions()
{
    return namedTexts(kDisplayResolutions);
}

QStringList CCardCodes::displayModes()
{
    return namedTexts(kDisplayModes);
}

int CCardCodes::displayResolutionCode(int position)
{
    return positionCode(kDisplayResolutions, position);
}

int CCardCodes::displayModeCode(int position)
{
    return positionCode(kDisplayModes, position);
}

QList<CCardCodes::Adjustment> CCardCodes::pictureAdjustments()
{
    // The rows are copied, but their labelKey pointers refer to string literals and stay valid for
    // the whole run.
    return QList<Adjustment>(std::begin(kAdjustments), std::end(kAdjustments));
}

QList<CCardCodes::OsdKey> CCardCodes::osdKeys()
{
    return QList<OsdKey>(std::begin(kOsdKeys), std::end(kOsdKeys));
}

int CCardCodes::cardOfPort(int port)
{
    // Ports count from 1 and cards from 0: ports 1 to 8 give card 0, port 9 gives 1. The test is
    // needed because integer division would turn port 0 into (0 - 1) / 8 = 0, the first card.
    return port >= 1 ? (port - 1) / 8 : -1;
}

int CCardCodes::cardType(const QList<int>& cardTypes, int port)
{
    // value() also takes the -1 of an invalid port and returns 0 for it, as for an index past the
    // end.
    return cardTypes.value(cardOfPort(port), 0);
}
