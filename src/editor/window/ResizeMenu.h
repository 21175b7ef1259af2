// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMenu>
#include <QPointer>

class QSlider;

namespace scrivlet {

// The resize menu of the toolbar's resize control: "25%", "50%", "75%" and "100%", then a slider
// from 10 to 100 percent. The entry of the picture's present scale is ticked; the slider picks any
// percentage, rounded up to a whole one (33.2 gives 34), and ticks the entry of that percentage
// if there is one.
class ResizeMenu : public QMenu {
    Q_OBJECT
public:
    static constexpr int sliderTag = 999;

    explicit ResizeMenu(QWidget* parent = nullptr);
    ~ResizeMenu() override;

    // Ticks the entry of `percent` (as a whole number) and puts the slider there; called each
    // time the menu opens.
    void showScale(double percent);
    // Ticks the entry whose percentage is `percent`, none when no entry has it.
    void checkEntry(int percent);
    // The percentages of the ticked entries.
    QList<int> checkedEntries() const;
    QSlider* slider() const { return m_slider; }
    // The slider's position in percent (it moves in tenths).
    double sliderValue() const;
    void setSliderValue(double percent);

    // The whole percentage the slider stands for: its value rounded up.
    static int tagForSliderValue(double percent);

signals:
    // An entry was chosen, or the slider moved (fromSlider).
    void scaleChosen(int percent, bool fromSlider);

private:
    QSlider* m_slider = nullptr;
    bool m_settingSlider = false;
};

} // namespace scrivlet
