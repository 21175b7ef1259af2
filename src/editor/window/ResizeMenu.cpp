// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/window/ResizeMenu.h"

#include "editor/ui/MenuFont.h"

#include <QSlider>
#include <QWidgetAction>

#include <cmath>

namespace scrivlet {

namespace {

// The slider moves in tenths of a percent.
constexpr int sliderSteps = 10;

} // namespace

ResizeMenu::ResizeMenu(QWidget* parent) : QMenu(parent)
{
    // The menu font is set only when MenuFont supplies one; otherwise the default stays.
    if (const auto font = MenuFont::font())
        setFont(*font);
    for (int percent : {25, 50, 75, 100}) {
        QAction* item = addAction(QStringLiteral("%1%").arg(percent));
        item->setCheckable(true);
        // The percentage kept in data is what checkEntry and checkedEntries read back.
        item->setData(percent);
        connect(item, &QAction::triggered, this,
                [this, percent] { emit scaleChosen(percent, false); });
    }
    addSeparator();
    auto* holder = new QWidget(this);
    // The slider is inset 10 points on each side of the 120-point holder.
    holder->setFixedSize(120, 22);
    m_slider = new QSlider(Qt::Horizontal, holder);
    m_slider->setGeometry(10, 1, 100, 21);
    // The range is 100 to 1000 in tenths, so a slider value of 332 stands for 33.2 percent.
    m_slider->setRange(10 * sliderSteps, 100 * sliderSteps);
    connect(m_slider, &QSlider::valueChanged, this, [this] {
        // Moves made by showScale are not reported as a user choice.
        if (m_settingSlider)
            return;
        // For example, a value of 332 gives 33.2, which emits 34 and unticks every entry. A value
        // of 500 gives 50 and ticks "50%".
        const int percent = tagForSliderValue(sliderValue());
        emit scaleChosen(percent, true);
        checkEntry(percent);
    });
    auto* sliderItem = new QWidgetAction(this);
    sliderItem->setDefaultWidget(holder);
    // The slider item is not checkable, so checkEntry and checkedEntries skip it. The tag marks it
    // apart from the entries.
    sliderItem->setData(sliderTag);
    addAction(sliderItem);
}

ResizeMenu::~ResizeMenu() = default;

int ResizeMenu::tagForSliderValue(double percent)
{
    // A hair of float noise must not round a whole percentage up to the next.
    return int(std::ceil(percent - 1e-9));
}

double ResizeMenu::sliderValue() const
{
    return double(m_slider->value()) / sliderSteps;
}

void ResizeMenu::setSliderValue(double percent)
{
    // Values are rounded half away from zero, so 33.25 becomes slider value 333.
    m_slider->setValue(int(std::lround(percent * sliderSteps)));
}

void ResizeMenu::checkEntry(int percent)
{
    for (QAction* item : actions()) {
        // Only the four checkable entries are touched, leaving at most one ticked.
        if (item->isCheckable())
            item->setChecked(item->data().toInt() == percent);
    }
}

QList<int> ResizeMenu::checkedEntries() const
{
    QList<int> checked;
    for (const QAction* item : actions()) {
        if (item->isCheckable() && item->isChecked())
            checked << item->data().toInt();
    }
    return checked;
}

void ResizeMenu::showScale(double percent)
{
    // The int() conversion truncates, so 50.7 ticks "50%" and 33.9 ticks nothing.
    checkEntry(int(percent));
    // The flag surrounds the move so the valueChanged handler returns early and emits nothing.
    m_settingSlider = true;
    setSliderValue(percent);
    m_settingSlider = false;
}

} // namespace scrivlet
