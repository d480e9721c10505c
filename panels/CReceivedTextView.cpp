#include "panels/CReceivedTextView.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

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
    // The device's replies are plain text: no shaping where the script needs
    // none, so that a long line lays out in a fraction of the time.
    QFont plain = font();
    plain.setStyleStrategy(QFont::StyleStrategy(plain.styleStrategy() | QFont::PreferNoShaping));
    setFont(plain);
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
    const bool dropped = m_notShown > 0;
    m_notShownTotal += m_notShown;
    m_notShown = 0;
    hold(text);
    if (dropped)
        emit notShownChanged(m_notShownTotal);
}

void CReceivedTextView::hold(const QString& text)
{
    // Split as insertText splits, so that the held lines count the document
    // blocks they will make.
    if (m_held.empty() || m_held.back().lineEnd)
        openHeldBlock();
    const int size = text.size();
    int pos = 0;
    while (pos < size) {
        int end = pos;
        while (end < size && !isLineEnd(text.at(end)))
            ++end;
        HeldBlock& open = m_held.back();
        open.text.append(text.constData() + pos, end - pos);
        m_heldLength += end - pos;
        // A long run keeps its newest characters; cut in halves, so that a
        // run fed in small chunks moves each character a few times at most.
        if (open.text.size() > 2 * kLineLength)
            trimFront(open, open.text.size() - kLineLength);
        if (end == size)
            break;
        const QChar c = text.at(end);
        // "\r\n" is one line end, as insertText makes it.
        pos = end + ((c == QLatin1Char('\r') && end + 1 < size && text.at(end + 1) == QLatin1Char('\n')) ? 2 : 1);
        open.lineEnd = true;
        ++m_heldLength;
        openHeldBlock();
    }
    while (m_held.size() > 1 && m_heldLength > kMaxCharacters)
        dropOldestHeld();
}

void CReceivedTextView::trimFront(HeldBlock& block, int count)
{
    // Never part a surrogate pair.
    if (count < block.text.size() && block.text.at(count).isLowSurrogate())
        ++count;
    block.text.remove(0, count);
    m_heldLength -= count;
    // The document's last line is older than what this line left out.
    if (&block == &m_held.front())
        m_bLastLineStale = true;
}

void CReceivedTextView::dropOldestHeld()
{
    m_heldLength -= m_held.front().text.size() + (m_held.front().lineEnd ? 1 : 0);
    m_held.pop_front();
    m_documentStale = true;
}

void CReceivedTextView::openHeldBlock()
{
    m_held.emplace_back();
    // The document keeps its newest lines only; so do the held ones.
    const int cap = maximumBlockCount();
    while (cap > 0 && int(m_held.size()) > cap)
        dropOldestHeld();
}

void CReceivedTextView::dropHeld()
{
    m_held.clear();
    m_heldLength = 0;
    m_documentStale = false;
    m_bLastLineStale = false;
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
    const bool lastLineStale = m_bLastLineStale;
    dropHeld();
    if (stale)
        clear();
    insert(text, lastLineStale && !stale);
}

void CReceivedTextView::clearReceived()
{
    m_frame.stop();
    dropHeld();
    m_queued.clear();
    m_queuedBytes = 0;
    const bool said = notShownBytes() > 0;
    m_notShown = 0;
    m_notShownTotal = 0;
    clear();
    if (said)
        emit notShownChanged(0);
}

void CReceivedTextView::showEvent(QShowEvent* event)
{
    QPlainTextEdit::showEvent(event);
    flushPending();
    if (textCursor().atEnd())
        ensureCursorVisible();
}

void CReceivedTextView::insert(const QString& text, bool replaceLastLine)
{
    QTextDocument* doc = document();
    const int joinedAt = doc->lastBlock().position();
    QTextCursor cursor(doc);
    // One edit: one layout and one textChanged per flush. Inside it the
    // cursor moves without laying out the line it leaves.
    cursor.beginEditBlock();
    cursor.setPosition(doc->characterCount() - 1);
    if (replaceLastLine) {
        cursor.setPosition(joinedAt, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.insertText(text);
    // The last line is laid out again at each flush and then asked for its
    // end, where the cursor goes, and painted: its layout keeps its glyphs
    // instead of finding them again for each. A line that is the last no
    // more keeps only what any line keeps. Nothing is laid out before the
    // edit ends, so setting this here holds for this flush too.
    const QTextBlock joined = doc->findBlock(joinedAt);
    if (joined != doc->lastBlock())
        joined.layout()->setCacheEnabled(false);
    doc->lastBlock().layout()->setCacheEnabled(true);
    trimDocument(joinedAt);
    cursor.endEditBlock();
}

void CReceivedTextView::trimDocument(int joinedAt)
{
    QTextDocument* doc = document();
    // Each held line is within kLineLength; only the document's last line,
    // joined with the first held one, may have grown past it.
    const QTextBlock joined = doc->findBlock(joinedAt);
    const int length = joined.length() - 1;
    if (length > kLineLength) {
        int count = length - kLineLength;
        if (joined.text().at(count).isLowSurrogate())
            ++count;
        QTextCursor cut(joined);
        cut.setPosition(joined.position() + count, QTextCursor::KeepAnchor);
        cut.removeSelectedText();
    }
    // The oldest lines go while the document holds too much.
    const int excess = doc->characterCount() - 1 - kMaxCharacters;
    if (excess > 0) {
        const QTextBlock last = doc->findBlock(excess - 1);
        if (last.next().isValid()) {
            QTextCursor cut(doc);
            cut.setPosition(last.next().position(), QTextCursor::KeepAnchor);
            cut.removeSelectedText();
        }
    }
}

QString CReceivedTextView::receivedText() const
{
    QString out;
    if (!m_documentStale) {
        for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
            if (!block.next().isValid()) {
                if (!m_bLastLineStale)
                    out += block.text();
                break;
            }
            out += block.text();
            out += QLatin1Char('\n');
        }
    }
    for (const HeldBlock& block : m_held) {
        out += block.text;
        if (block.lineEnd)
            out += QLatin1Char('\n');
    }
    return out + queuedText();
}
