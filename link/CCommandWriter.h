#ifndef CCOMMANDWRITER_H
#define CCOMMANDWRITER_H

#include "link/CMacCode.h"

#include <QList>

// Appends a command's bytes to a builder's buffer and refuses the whole
// command when it would not fit kCommandBufferSize: length() is then 0 and
// nothing has been written to the buffer.
class CCommandWriter
{
public:
    explicit CCommandWriter(unsigned char* buf) : m_buf(buf) {}

    CCommandWriter& text(const char* s);
    CCommandWriter& bytes(const unsigned char* data, int len);
    CCommandWriter& byte(unsigned char c);
    CCommandWriter& number(unsigned int value);
    // Numbers separated by ",", none before the first or after the last.
    CCommandWriter& numberList(const QList<int>& values);
    // Two decimal digits of a value 0 to 99.
    CCommandWriter& twoDigits(unsigned int value);
    // One character "0" + value for a value 0 to 9.
    CCommandWriter& digitChar(unsigned int value);
    void fail() { m_failed = true; }

    // Copies the command into the buffer; returns its length or 0.
    int finish();

private:
    unsigned char* m_buf;
    unsigned char m_tmp[kCommandBufferSize];
    int m_len = 0;
    bool m_failed = false;
};

#endif
