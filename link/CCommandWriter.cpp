/*
 * Collects a command piece by piece in m_tmp and copies it to m_buf only if no piece was refused.
 * The pieces go through bytes(), which checks the room; a refusal sets m_failed, and later calls
 * then add nothing. finish() comes last and returns the length, or 0 for a refused command.
 */
#include "link/CCommandWriter.h"

#include <QDebug>

#include <cstring>

CCommandWriter& CCommandWriter::bytes(const unsigned char* data, int len)
{
    if (m_failed)
        return *this;
    // Subtracting avoids the integer overflow that m_len + len could hit.
    if (len < 0 || len > kCommandBufferSize - m_len) {
        m_failed = true;
        return *this;
    }
    if (len > 0)
        std::memcpy(m_tmp + m_len, data, size_t(len));
    m_len += len;
    return *this;
}

CCommandWriter& CCommandWriter::text(const char* s)
{
    return bytes(reinterpret_cast<const unsigned char*>(s), int(std::strlen(s)));
}

CCommandWriter& CCommandWriter::byte(unsigned char c)
{
    return bytes(&c, 1);
}

CCommandWriter& CCommandWriter::number(unsigned int value)
{
    // Ten digits hold 4294967295; 305 is collected as 5, 0, 3, then reversed.
    unsigned char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<unsigned char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    unsigned char out[10];
    for (int i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    return bytes(out, n);
}

CCommandWriter& CCommandWriter::numberList(const QList<int>& values)
{
    // An empty list adds nothing and is no failure.
    for (int i = 0; i < values.size() && !m_failed; ++i) {
        if (values[i] < 0) {
            m_failed = true;
            break;
        }
        if (i > 0)
            byte(',');
        number(unsigned(values[i]));
    }
    return *this;
}

CCommandWriter& CCommandWriter::twoDigits(unsigned int value)
{
    if (value > 99) {
        m_failed = true;
        return *this;
    }
    // 7 is written as 07.
    byte(static_cast<unsigned char>('0' + value / 10));
    return byte(static_cast<unsigned char>('0' + value % 10));
}

CCommandWriter& CCommandWriter::digitChar(unsigned int value)
{
    if (value > 9) {
        m_failed = true;
        return *this;
    }
    return byte(static_cast<unsigned char>('0' + value));
}

int CCommandWriter::finish()
{
    if (!m_buf)
        return 0;
    if (m_failed) {
        qDebug() << "command refused: it does not fit the command buffer or has an argument out of range";
        return 0;
    }
    // No terminating zero is added, so the returned length marks the end.
    std::memcpy(m_buf, m_tmp, size_t(m_len));
    return m_len;
}
