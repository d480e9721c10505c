#ifndef CREPLYAPPLIER_H
#define CREPLYAPPLIER_H

#include "link/CReceiveRing.h"

// Applies the device's decoded replies to the models: the routing tables,
// the card type lists and the output records' labels and colours. Then the
// model announces the change; the views that show it listen to the model.
// The device is the authority: every report is applied, nothing is sent
// back. Keeps no state: any instance serves.
class CReplyApplier : public CReplySink
{
public:
    // A routing report (input 0: the output was switched off); acts only for
    // an input 0 to 288 and an output 1 to 288.
    void applySwitchReport(int input, int output);
    // Card lists: types holds one character per card of eight ports
    // (CMacCodeKorvaNex::cardCount()), the first for ports 1 to 8.
    void applyOutputCardTypes(const char* types);
    void applyInputCardTypes(const char* types);
    // The output card list the device last reported, on the tiles the wall
    // has now: each output's name takes its card's suffix, an absent card's
    // outputs turn grey; announced as a new list.
    static void labelOutputCards();

    void heartbeatReply() override {}
    void switchReport(int input, int output) override { applySwitchReport(input, output); }
    void inputCardTypes(const char* types) override { applyInputCardTypes(types); }
    void outputCardTypes(const char* types) override { applyOutputCardTypes(types); }
};

#endif
