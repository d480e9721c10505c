#include "panels/CReceivedTextView.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The characters that QTextCursor::insertText turns into a block break.
bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator
        || c == QChar(0xfdd0) || c == QChar(0xfdd1);
}

} // namespace

CReceivedTextView::CReceivedTextView(QWidget* parent)
    : QPlainTextEdit(parent)
{
    m_frame.setSingleShot(true);
    m_frame.setInterval(kFrameMs);
    connect(&m_frame, &QTimer::timeout, this, &CReceivedTextView::flushPending);
}

void CReceivedTextView::appendChunk(const QString& text)
{
    if (text.isEmpty())
        return;
    takeQueued();
    // Held back, bounded: a shown box puts it in at its next frame, a hidden
    // one when shown; a long burst on a shown box goes in in short edits, so
    // that no edit stalls the loop.
    hold(text);
    if (!isVisible())
        return;
    if (m_heldLength >= kMaxPending)
        flushPending();
    else if (!m_frame.isActive())
        m_frame.start();
}

void CReceivedTextView::appendReceived(const char* data, int len)
{
    if (!data || len <= 0)
        return;
    if (!isVisible()) {
        appendChunk(QString::fromUtf8(data, len));
        return;
    }
    m_queued.emplace_back(data, len);
    m_queuedBytes += len;
    // Only the newest bytes of a frame are shown: the older ones go, whole
    // chunks first, then the front of the oldest kept one up to a character
    // boundary.
    while (m_queuedBytes > kFrameBytes) {
        QByteArray& front = m_queued.front();
        const int excess = m_queuedBytes - kFrameBytes;
        int cut = front.size();
        if (cut > excess) {
            cut = excess;
            for (int k = 0; k < 3 && cut < front.size() && (uchar(front.at(cut)) & 0xC0) == 0x80; ++k)
                ++cut;
        }
        m_notShown += cut;
        m_queuedBytes -= cut;
        if (cut == front.size())
            m_queued.pop_front();
        else
            front.remove(0, cut);
    }
    if (!m_frame.isActive())
        m_frame.start();
}

QString CReceivedTextView::queuedText() const
{
    QString text;
    if (m_notShown > 0) {
        if (!m_bLineStart)
            text += QLatin1Char('\n');
        text += QStringLiteral("[... %1 bytes not shown]\n").arg(m_notShown);
    }
    for (const QByteArray& chunk : m_queued)
        text += QString::fromUtf8(chunk);
    return text;
}

void CReceivedTextView::takeQueued()
{
    if (m_queued.empty() && m_notShown == 0)
        return;
    const QString text = queuedText();
    m_queued.clear();
    m_queuedBytes = 0;
    m_notShownTotal += m_notShown;
    m_notShown = 0;
    hold(text);
}

void CReceivedTextView::hold(const QString& text)
{
    if (!text.isEmpty())
        m_bLineStart = isLineEnd(text.at(text.size() - 1));
    // Split as insert() splits, so that the held blocks count the document
    // blocks they will make.
    if (m_held.empty() || m_held.back().lineEnd)
        openHeldBlock();
    const int size = text.size();
    int pos = 0;
    int end = 0;  // end of the run without a line end that pos is in
    while (pos < size) {
        HeldBlock* open = &m_held.back();
        const QChar c = text.at(pos);
        if (isLineEnd(c)) {
            const int len = (c == QLatin1Char('\r') && pos + 1 < size && text.at(pos + 1) == QLatin1Char('\n')) ? 2 : 1;
            open->lineEnd = true;
            ++m_heldLength;
            openHeldBlock();
            pos += len;
            continue;
        }
        if (end <= pos) {
            end = pos;
            while (end < size && !isLineEnd(text.at(end)))
                ++end;
        }
        int take = qMin(end - pos, kBlockLength - open->text.size());
        if (take > 0 && pos + take < end && text.at(pos + take - 1).isHighSurrogate())
            --take;
        if (take <= 0) {
            openHeldBlock();
            continue;
        }
        if (open->text.isEmpty())
            open->text.reserve(kBlockLength);
        open->text.append(text.constData() + pos, take);
        pos += take;
        m_heldLength += take;
    }
}

void CReceivedTextView::openHeldBlock()
{
    m_held.emplace_back();
    // The document keeps its newest blocks only; so do the held ones.
    const int cap = maximumBlockCount();
    while (cap > 0 && int(m_held.size()) > cap) {
        m_heldLength -= m_held.front().text.size() + (m_held.front().lineEnd ? 1 : 0);
        m_held.pop_front();
        m_documentStale = true;
    }
}

void CReceivedTextView::dropHeld()
{
    m_held.clear();
    m_heldLength = 0;
    m_documentStale = false;
}

void CReceivedTextView::flushPending()
{
    m_frame.stop();
    takeQueued();
    if (m_held.empty())
        return;
    QString text;
    text.reserve(m_heldLength);
    for (const HeldBlock& block : m_held) {
        text += block.text;
        if (block.lineEnd)
            text += QLatin1Char('\n');
    }
    const bool stale = m_documentStale;
    dropHeld();
    if (stale)
        clear();
    insert(text);
}

void CReceivedTextView::clearReceived()
{
    m_frame.stop();
    dropHeld();
    m_queued.clear();
    m_queuedBytes = 0;
    m_notShown = 0;
    m_notShownTotal = 0;
    m_bLineStart = true;
    clear();
}

void CReceivedTextView::showEvent(QShowEvent* event)
{
    QPlainTextEdit::showEvent(event);
    flushPending();
    if (textCursor().atEnd())
        ensureCursorVisible();
}

void CReceivedTextView::insert(const QString& text)
{
    QTextDocument* doc = document();
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    // One edit: one layout and one textChanged per flush.
    cursor.beginEditBlock();
    int used = doc->lastBlock().length() - 1;
    const int size = text.size();
    int pos = 0;
    int end = 0;  // end of the run without a line end that pos is in
    while (pos < size) {
        const QChar c = text.at(pos);
        if (isLineEnd(c)) {
            // "\r\n" is one line end, as insertText makes it.
            const int len = (c == QLatin1Char('\r') && pos + 1 < size && text.at(pos + 1) == QLatin1Char('\n')) ? 2 : 1;
            breakBlock(cursor, false);
            pos += len;
            used = 0;
            continue;
        }
        if (end <= pos) {
            end = pos;
            while (end < size && !isLineEnd(text.at(end)))
                ++end;
        }
        int take = qMin(end - pos, kBlockLength - used);
        // Never part a surrogate pair.
        if (take > 0 && pos + take < end && text.at(pos + take - 1).isHighSurrogate())
            --take;
        if (take <= 0) {
            breakBlock(cursor, true);
            used = 0;
            continue;
        }
        cursor.insertText(text.mid(pos, take));
        pos += take;
        used += take;
    }
    cursor.endEditBlock();
}

void CReceivedTextView::breakBlock(QTextCursor& cursor, bool soft)
{
    cursor.insertBlock();
    cursor.block().previous().setUserState(soft ? kSoftEnd : 0);
    cursor.block().setUserState(0);
}

QString CReceivedTextView::receivedText() const
{
    QString out;
    if (!m_documentStale)
        out = receivedText(0, document()->characterCount() - 1);
    for (const HeldBlock& block : m_held) {
        out += block.text;
        if (block.lineEnd)
            out += QLatin1Char('\n');
    }
    return out + queuedText();
}

QString CReceivedTextView::receivedText(int from, int to) const
{
    QString out;
    if (from >= to)
        return out;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        const int start = block.position();
        const int breakAt = start + block.length() - 1;
        const int a = qMax(from, start);
        const int b = qMin(to, breakAt);
        if (b > a)
            out += block.text().mid(a - start, b - a);
        if (breakAt >= from && breakAt < to && block.userState() != kSoftEnd)
            out += QLatin1Char('\n');
    }
    return out;
}

QMimeData* CReceivedTextView::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(receivedText(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}
