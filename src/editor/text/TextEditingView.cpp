// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/text/TextEditingView.h"

#include "model/ModelConstants.h"
#include "model/marks/Text.h"
#include "model/text/TextLayout.h"
#include "model/text/TextLimits.h"
#include "platform/framework/responder/ResponderChain.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QGraphicsDropShadowEffect>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextFrame>

#include <algorithm>
#include <cmath>

namespace scrivlet {

namespace {

constexpr double selectionAlpha = 0.8;
const QString undoAction = QStringLiteral("undo");
const QString redoAction = QStringLiteral("redo");

} // namespace

TextEditingView* TextEditingView::create(const std::shared_ptr<Text>& mark, QWidget* canvas,
                                         qsizetype maxSize)
{
    if (!mark || !canvas)
        return nullptr;
    const Rect frame = mark->startEditing(canvas->width());
    return new TextEditingView(mark, canvas, frame, maxSize);
}

TextEditingView::TextEditingView(const std::shared_ptr<Text>& mark, QWidget* canvas,
                                 const Rect& frame, qsizetype maxSize)
    : QTextEdit(canvas), m_mark(mark), m_maxSize(maxSize)
{
    setFrameStyle(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAcceptRichText(false);
    setUndoRedoEnabled(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    QColor highlight = pal.color(QPalette::Highlight);
    highlight.setAlphaF(selectionAlpha);
    pal.setColor(QPalette::Highlight, highlight);
    setPalette(pal);

    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setLineWrapColumnOrWidth(int(std::ceil(mark->textContainerWidth().value_or(frame.width()))));

    setPlainText(mark->contents());
    m_accepted = mark->contents();
    // The same padding at both ends of a line as the mark lays out with, and no other margin,
    // so the field's lines break where the mark's will and its glyphs sit where the mark draws
    // them. Set after the text: setting a text clears the document, root frame format and all.
    document()->setDocumentMargin(0);
    QTextFrameFormat root = document()->rootFrame()->frameFormat();
    root.setLeftMargin(TextLayout::linePadding);
    root.setRightMargin(TextLayout::linePadding);
    document()->rootFrame()->setFrameFormat(root);
    applyAttributes();
    // The field's history holds the typing only: its first styling is no step to take back.
    document()->clearUndoRedoStacks();
    selectAll();
    // Fitting ran before the field existed; it takes the frame the first edit worked out.
    setGeometry(widgetRect(frame));
    m_minimumWidth = width();

    connect(document(), &QTextDocument::contentsChanged, this, &TextEditingView::textDidChange);
    // The menu's Undo and Redo, and the keys bound to them, follow the typing's history.
    for (auto changed : {&QTextEdit::undoAvailable, &QTextEdit::redoAvailable})
        connect(this, changed, this, [] { ResponderChain::shared().revalidate(); });
    for (const QString& key : {keys::color, keys::fontSize, keys::fontName, keys::isBold,
                               keys::isItalic, keys::isUnderlined, keys::hasOutline})
        m_observations.push_back(mark->observe(key, [this](const Change&) { applyAttributes(); }));
    // Moves that are not fittings (a drag, an undo) take the field along with the box.
    m_observations.push_back(mark->observe(keys::handles, [this](const Change&) {
        if (auto m = m_mark.lock(); m && !m->isChangingHandlesToMatchContents())
            setGeometry(widgetRect(m->bounds()));
    }));
}

QRect TextEditingView::widgetRect(const Rect& r) const
{
    const QWidget* canvas = parentWidget();
    const double height = canvas ? canvas->height() : 0;
    return QRect(int(std::floor(r.minX())), int(std::floor(height - r.maxY())),
                 int(std::ceil(r.width())), int(std::ceil(r.height())));
}

void TextEditingView::applyAttributes()
{
    const auto mark = m_mark.lock();
    if (!mark)
        return;
    // The mark's sizes are canvas points; a widget resolves fonts at its screen's resolution.
    QFont f = mark->font();
    f.setPointSizeF(mark->fontSize() * 72.0 / std::max(logicalDpiY(), 1));
    const bool blocked = document()->blockSignals(true);
    document()->setDefaultFont(f);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setFont(f);
    format.setForeground(mark->color().toQt());
    all.mergeCharFormat(format);
    QTextCharFormat typing = currentCharFormat();
    typing.merge(format);
    setCurrentCharFormat(typing);
    document()->blockSignals(blocked);

    // Light text without an outline would vanish on a light picture; like the drawn mark it
    // gets a soft dark shadow while it is edited.
    if (!mark->hasOutline() && mark->color().isLight()) {
        if (!graphicsEffect()) {
            auto* shadow = new QGraphicsDropShadowEffect(this);
            shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.7f));
            shadow->setBlurRadius(2);
            shadow->setOffset(0, 0.5); // half a point down on screen
            setGraphicsEffect(shadow);
        }
    } else if (graphicsEffect()) {
        setGraphicsEffect(nullptr);
    }
}

void TextEditingView::textDidChange()
{
    const auto mark = m_mark.lock();
    if (!mark)
        return;
    const QString typed = toPlainText();
    if (keepWithinLimits(typed))
        return;
    m_accepted = typed;
    mark->setContents(typed);
    mark->setSizeToMatchContents();
    followMark();
}

bool TextEditingView::keepWithinLimits(const QString& typed)
{
    if (TextLimits::excess(typed, m_maxSize).isEmpty())
        return false;
    // The edit: what lies between the start and the end the two texts share.
    const QString& before = m_accepted;
    const qsizetype shorter = std::min(before.size(), typed.size());
    qsizetype start = 0;
    while (start < shorter && before[start] == typed[start])
        ++start;
    qsizetype end = 0;
    while (end < shorter - start &&
           before[before.size() - 1 - end] == typed[typed.size() - 1 - end])
        ++end;
    const qsizetype added = typed.size() - start - end;
    qsizetype kept = TextLimits::keptOfInsertion(typed, start, added, m_maxSize);
    // A text that was beyond the limits already (its document holds more text than it may, from
    // marks pasted in) may still shrink.
    const bool revert = kept < 0 && TextLimits::excess(before, m_maxSize).isEmpty();
    kept = std::max<qsizetype>(kept, 0);
    if (!revert && kept == added)
        return false;

    QTextCursor cursor(document());
    // Part of the edit, so one undo takes back both.
    cursor.joinPreviousEditBlock();
    cursor.setPosition(int(start + (revert ? 0 : kept)));
    cursor.setPosition(int(start + added), QTextCursor::KeepAnchor);
    if (revert)
        cursor.insertText(before.mid(start, before.size() - start - end));
    else
        cursor.removeSelectedText();
    cursor.endEditBlock();
    return true;
}

void TextEditingView::followMark()
{
    const auto mark = m_mark.lock();
    if (!mark)
        return;
    // The top stays; the field takes the box's height and never gets narrower than it began.
    const QRect box = widgetRect(mark->bounds());
    setGeometry(QRect(QPoint(geometry().left(), geometry().top()),
                      QSize(std::max(box.width(), m_minimumWidth), box.height())));
}

bool TextEditingView::finalize()
{
    const auto mark = m_mark.lock();
    if (!mark)
        return false;
    document()->documentLayout(); // lays out whatever is pending
    mark->setContents(toPlainText());
    return mark->finishEditing();
}

bool TextEditingView::respondsToAction(const QString& action) const
{
    return action == undoAction || action == redoAction;
}

bool TextEditingView::validateAction(const QString& action, QObject* sender) const
{
    const bool undo = action == undoAction;
    // The typing's steps have no names.
    if (auto* item = qobject_cast<QAction*>(sender))
        item->setText(undo ? QStringLiteral("Undo") : QStringLiteral("Redo"));
    return undo ? document()->isUndoAvailable() : document()->isRedoAvailable();
}

void TextEditingView::performAction(const QString& action, QObject*)
{
    if (action == undoAction)
        undo();
    else if (action == redoAction)
        redo();
}

bool TextEditingView::canInsertFromMimeData(const QMimeData* source) const
{
    return source && source->hasText();
}

void TextEditingView::insertFromMimeData(const QMimeData* source)
{
    // Plain text only: another program's fonts and colours would break the one set of
    // attributes a mark has.
    if (source && source->hasText())
        textCursor().insertText(source->text(), currentCharFormat());
}

} // namespace scrivlet
