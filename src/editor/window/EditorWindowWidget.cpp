// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/window/EditorWindowWidget.h"

#include "editor/toolbar/EditorToolbar.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProxyStyle>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

// A menu bar that Alt alone does not open.
class NoAltNavigationStyle : public QProxyStyle {
public:
    // Returning 0 for this hint stops a press and release of Alt alone from moving focus to the
    // menu bar. Every other hint goes to the wrapped style.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_MenuBar_AltKeyNavigation)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The colours are fixed and ignore the desktop theme. Disabled text, window text and button text
// all use the same mid grey.
QPalette lightPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0xec, 0xec, 0xec));
    p.setColor(QPalette::WindowText, QColor(0x30, 0x30, 0x30));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xf5, 0xf5, 0xf5));
    p.setColor(QPalette::Text, QColor(0x20, 0x20, 0x20));
    p.setColor(QPalette::Button, QColor(0xf0, 0xf0, 0xf0));
    p.setColor(QPalette::ButtonText, QColor(0x20, 0x20, 0x20));
    p.setColor(QPalette::Highlight, QColor(0x1a, 0x73, 0xe8));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xe1));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xa0, 0xa0, 0xa0));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0xa0, 0xa0, 0xa0));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0xa0, 0xa0, 0xa0));
    return p;
}

} // namespace

EditorWindowWidget::EditorWindowWidget(QWidget* parent) : QMainWindow(parent)
{
    // With auto-fill on, the window paints its own Window colour, so the palette's background
    // shows, not the theme's.
    setPalette(lightPalette());
    setAutoFillBackground(true);

    // The header is a vertical stack with a 4-point top margin and no spacing. It holds only the
    // title for now; setApplicationMenuBar inserts the menu bar above it.
    auto* header = new QWidget(this);
    m_header = new QVBoxLayout(header);
    m_header->setContentsMargins(0, 4, 0, 0);
    m_header->setSpacing(0);
    m_titleLabel = new QLabel(header);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    // Plain text shows a title containing markup characters exactly as typed.
    m_titleLabel->setTextFormat(Qt::PlainText);
    QFont titleFont = m_titleLabel->font();
    titleFont.setWeight(QFont::DemiBold);
    m_titleLabel->setFont(titleFont);
    m_header->addWidget(m_titleLabel);
    // As the menu widget, the header sits above the toolbar area.
    setMenuWidget(header);

    m_toolbar = new EditorToolbar(this);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
}

EditorWindowWidget::~EditorWindowWidget() = default;

void EditorWindowWidget::setTitle(const QString& title)
{
    m_titleLabel->setText(title);
    setWindowTitle(title);
}

void EditorWindowWidget::setContentView(QWidget* content)
{
    m_content = content;
    // setCentralWidget takes ownership of the content. m_content is a QPointer, so it reads null
    // once the content is deleted.
    setCentralWidget(content);
}

void EditorWindowWidget::setApplicationMenuBar(QMenuBar* menuBar)
{
    if (menuBar == nullptr)
        return;
    // QWidget::setStyle does not take ownership, so the style is parented to the menu bar and
    // deleted with it.
    auto* style = new NoAltNavigationStyle();
    style->setParent(menuBar);
    menuBar->setStyle(style);
    // Index 0 puts the menu bar above the title label.
    m_header->insertWidget(0, menuBar);
}

void EditorWindowWidget::closeWithoutAsking()
{
    // The flag is set before close(), so closeEvent accepts instead of calling the handler. It is
    // never reset.
    m_closing = true;
    close();
}

void EditorWindowWidget::closeEvent(QCloseEvent* event)
{
    // A forced close, or a window without a handler, closes the normal way.
    if (m_closing || !m_closeHandler) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The owner decides (the document may ask the user first) and closes for good.
    event->ignore();
    m_closeHandler();
}

} // namespace scrivlet
